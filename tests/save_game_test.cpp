// Saving and loading the demo game played headless: a game saved at a point, played on and loaded
// is where it was; a damaged slot is refused with nothing changed; a failed save says so.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/form1.h"
#include "app/state_dump.h"
#include "engine_harness.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/input_script.h"

namespace glomix {
namespace {

std::filesystem::path DemoFolder() {
  return std::filesystem::path(GLOMIX_BINARY).parent_path() / "games" / "demo";
}

// Notes each message box and banner instead of showing them.
struct WatchingHost : HeadlessHost {
  std::vector<std::string> messages;
  MessageResult ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageButtons buttons) override {
    messages.emplace_back(text);
    return HeadlessHost::ShowMessage(text, caption, icon, buttons);
  }
};

struct BannerForm : TForm1 {
  using TForm1::TForm1;
  using TForm1::QuickSave;
};

class SaveGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    ASSERT_TRUE(std::filesystem::exists(DemoFolder() / "gz_data.gmz")) << DemoFolder();
    host_.SetEchoMessages(false);
    form_ = std::make_unique<BannerForm>(host_, DemoFolder());
    form_->SaveDirOverride = saves_.path();
    host_.Attach(form_.get());
    form_->FormCreate();
    ASSERT_FALSE(form_->GameDataMissing());
  }
  void TearDown() override {
    form_.reset();
    unsetenv("XDG_CONFIG_HOME");
  }

  void Send(const std::string& input) {
    std::string error;
    auto commands = ParseInputScript(input, &error);
    ASSERT_TRUE(commands) << error;
    host_.SetInput(std::move(*commands));
    host_.Run(2000);
  }
  // Clicks on until `done` holds (at most `clicks` clicks).
  bool ClickUntil(const std::function<bool()>& done, int clicks = 200) {
    for (int i = 0; i < clicks; ++i) {
      host_.Run(100);
      if (form_->WaitingForPlayer() && done()) return true;
      if (!form_->WaitingForPlayer()) continue;
      if (form_->State.ChoiceKind == 1) form_->ConfirmChoiceCase(1);
      else Send("click 5 5\n");
    }
    return false;
  }
  // The dump without what moves on by itself (pass and tick counters, the mouse) and without the
  // list of saved slots and the player's settings (the last section), which no saved game holds.
  std::string Dump() const {
    std::istringstream in(DumpStateJson(*form_));
    std::string line, kept;
    const char* moving[] = {"\"PassCounter\"", "\"TickCounter\"", "\"LastMouse", "\"MouseMoved\"",
                            "\"HoverControl\"", "\"ClickGuard\"", "\"saves\"", "\"AutoWaitTicks\"",
                            // Not part of a saved game: characters drawn since the page began, the
                            // random generator's state.
                            "\"CharCount\"", "\"RandomSeed\""};
    while (std::getline(in, line)) {
      if (line.find("\"settings\"") != std::string::npos) break;
      bool skip = false;
      for (const char* m : moving) skip = skip || line.find(m) != std::string::npos;
      if (!skip) kept += line + "\n";
    }
    return kept;
  }
  void ExpectSameDump(const std::string& before, const std::string& after) {
    if (before == after) return;
    std::istringstream a(before), b(after);
    std::string la, lb;
    int shown = 0;
    while (std::getline(a, la) && std::getline(b, lb) && shown < 10) {
      if (la != lb) {
        ADD_FAILURE() << "saved: " << la.substr(0, 300) << "\nloaded: " << lb.substr(0, 300);
        ++shown;
      }
    }
  }

  testing::TempFolder config_, saves_;
  WatchingHost host_;
  std::unique_ptr<BannerForm> form_;
};

TEST_F(SaveGameTest, APlainPageAWaitingChoiceAndABacktoPointComeBackAsTheyWereSaved) {
  struct Point {
    const char* name;
    std::function<bool(const TForm1&)> reached;
    bool wholeDump;  // false: the page is typed again from the backto point, so compare the rest
  };
  const Point points[] = {
      {"a page wait", [](const TForm1& f) { return f.State.WaitState != 0 && f.State.ChoiceKind == 0; }, true},
      {"the menu after backto", [](const TForm1& f) { return f.State.ChoiceKind == 1 && f.Banks.S(10) != 0; }, false},
      {"the click map in a called script",
       [](const TForm1& f) { return f.State.ChoiceKind == 4 && f.Script.CallDepth == 1; }, true},
  };
  int slot = 1;
  for (const Point& p : points) {
    SCOPED_TRACE(p.name);
    ASSERT_TRUE(ClickUntil([&] { return p.reached(*form_); })) << "never reached";
    const std::string saved = Dump();
    const ScriptState script = form_->Script;
    const VariableBanks banks = form_->Banks;
    const std::vector<std::string> cases(form_->Choice.Text.begin(), form_->Choice.Text.begin() + form_->Choice.Count + 1);
    Send("save " + std::to_string(slot) + "\n");
    ASSERT_TRUE(form_->Saves.Folder.SlotExists(slot)) << form_->SaveProblem();
    // Play on: take the first case of a choice, click through pages.
    if (form_->State.ChoiceKind == 1) form_->ConfirmChoiceCase(1);
    for (int i = 0; i < 3; ++i) Send("click 5 5\n");
    Send("load " + std::to_string(slot) + "\nuntil-wait 5000\n");
    if (p.wholeDump) {
      ExpectSameDump(saved, Dump());
    } else {
      EXPECT_EQ(form_->State.ChoiceKind, 1);
      EXPECT_EQ(std::vector<std::string>(form_->Choice.Text.begin(), form_->Choice.Text.begin() + form_->Choice.Count + 1), cases);
      EXPECT_EQ(form_->Script.LoadedScriptName, script.LoadedScriptName);
      EXPECT_EQ(form_->Script.ReadPos, script.ReadPos);
      EXPECT_EQ(form_->Script.LineStart, script.LineStart);
      EXPECT_EQ(form_->Banks.S(10), banks.S(10));
      EXPECT_EQ(form_->Banks.Ints, banks.Ints);
      EXPECT_EQ(form_->Banks.F.bytes, banks.F.bytes);
    }
    ++slot;
  }
}

TEST_F(SaveGameTest, ADamagedSlotIsRefusedWithAMessageAndTheGameGoesOnUntouched) {
  ASSERT_TRUE(ClickUntil([&] { return form_->State.WaitState != 0 && form_->State.ChoiceKind == 0; }));
  Send("save 5\n");
  ASSERT_TRUE(form_->Saves.Folder.SlotExists(5));
  // Play on, so that loading would change something.
  for (int i = 0; i < 3; ++i) Send("click 5 5\n");
  const std::string before = Dump();

  struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  const Damage damages[] = {
      {"cut short", [](auto& b) { b.resize(b.size() / 2); }},
      {"call depth out of range", [](auto& b) { b[17570] = 77; }},
      {"read position past the script", [](auto& b) { b[17570 + 4 * 26 + 3] = 0x10; }},
      {"a script that is not there", [](auto& b) { std::memcpy(&b[33874 + 299], "NOSUCH\0", 7); }},
  };
  std::vector<uint8_t> good;
  ASSERT_TRUE(SaveFolder::ReadFile(form_->Saves.Folder.SlotPath(5), kSlotFileSize, &good));
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::vector<uint8_t> bytes = good;
    d.apply(bytes);
    std::ofstream(form_->Saves.Folder.SlotPath(5), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    host_.messages.clear();
    EXPECT_FALSE(form_->LoadFromList(5));
    EXPECT_FALSE(form_->SaveProblem().empty());
    EXPECT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(SaveGameTest, AFailedSaveIsReportedAndNeverShowsTheSavedBanner) {
  ASSERT_TRUE(ClickUntil([&] { return form_->State.WaitState != 0; }));
  // A file where the save folder should be: nothing can be written under it.
  std::filesystem::remove_all(saves_.path() / "save");
  saves_.Touch("save", "not a folder");
  host_.messages.clear();
  EXPECT_FALSE(form_->SaveGame(7, false));
  EXPECT_FALSE(form_->SaveProblem().empty());
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].rfind("\x83\x5A\x81\x5B\x83\x75\x82\xC5", 0), 0u);  // セーブで...
  EXPECT_EQ(form_->Settings.LastSaveSlot, 0);
}

TEST_F(SaveGameTest, QuickSaveWritesSlot99WithItsCommentAndLeavesLastSaveSlotAlone) {
  ASSERT_TRUE(ClickUntil([&] { return form_->State.WaitState != 0; }));
  form_->SaveGame(61, true);
  EXPECT_EQ(form_->Settings.LastSaveSlot, 0);
  form_->SaveGame(60, true);
  EXPECT_EQ(form_->Settings.LastSaveSlot, 60);
  form_->QuickSave();
  SlotSummary summary;
  ASSERT_TRUE(form_->Saves.Folder.ReadSummary(99, &summary));
  EXPECT_EQ(summary.Comment, "Quick Save");
  EXPECT_EQ(summary.Description.rfind("2001/01/01 00:00:00  ", 0), 0u) << summary.Description;
  EXPECT_EQ(form_->Settings.LastSaveSlot, 60);
  // The same point saved twice gives the same bytes.
  form_->SaveGame(62, true);
  std::vector<uint8_t> a, b;
  SaveFolder::ReadFile(form_->Saves.Folder.SlotPath(61), kSlotFileSize, &a);
  SaveFolder::ReadFile(form_->Saves.Folder.SlotPath(62), kSlotFileSize, &b);
  EXPECT_EQ(a, b);
  EXPECT_NE(DumpStateJson(*form_).find("\"saves\":[60,61,62,99]"), std::string::npos);
}

}  // namespace
}  // namespace glomix
