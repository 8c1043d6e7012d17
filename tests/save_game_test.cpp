// Saving and loading the demo game played headless: a game saved at a point, played on and loaded
// is where it was; a damaged slot is refused with nothing changed; a failed save says so; the
// save/load list's rows, sorting, comments, deleting and choosing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

using testing::DemoFolder;

// Notes each message box and banner instead of showing them; saves carry `date`.
struct WatchingHost : HeadlessHost {
  std::vector<std::string> messages;
  DateTime date{2001, 1, 1, 0, 0, 0};
  DateTime LocalDateTime() override { return date; }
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
    ASSERT_TRUE(std::filesystem::exists(DemoFolder() / "gz_data.gmz")) << DemoFolder();
    host_.SetEchoMessages(false);
    form_ = std::make_unique<BannerForm>(host_, DemoFolder());
    form_->SaveDirOverride = saves_.path();
    host_.Attach(form_.get());
    form_->FormCreate();
    ASSERT_FALSE(form_->GameDataMissing());
  }
  void TearDown() override { form_.reset(); }

  void Send(const std::string& input) {
    testing::SendInput(host_, input);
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

  testing::TempFolder saves_;
  WatchingHost host_;
  std::unique_ptr<BannerForm> form_;
};

TEST_F(SaveGameTest, APlainPageAWaitingChoiceAndABacktoPointComeBackAsTheyWereSaved) {
  struct Point {
    const char* name;
    std::function<bool(const TForm1&)> reached;
  };
  // The menu after `backto` resumes by running the lines after that point again: its page must
  // not get their text a second time.
  const Point points[] = {
      {"a page wait", [](const TForm1& f) { return f.State.WaitState != 0 && f.State.ChoiceKind == 0; }},
      {"the menu after backto", [](const TForm1& f) { return f.State.ChoiceKind == 1 && f.Banks.S(10) != 0; }},
      {"the click map in a called script",
       [](const TForm1& f) { return f.State.ChoiceKind == 4 && f.Script.CallDepth == 1; }},
  };
  int slot = 1;
  for (const Point& p : points) {
    SCOPED_TRACE(p.name);
    ASSERT_TRUE(ClickUntil([&] { return p.reached(*form_); })) << "never reached";
    const std::string saved = Dump();
    Send("save " + std::to_string(slot) + "\n");
    ASSERT_TRUE(form_->Saves.Folder.SlotExists(slot)) << form_->SaveProblem();
    // Play on: take the first case of a choice, click through pages.
    if (form_->State.ChoiceKind == 1) form_->ConfirmChoiceCase(1);
    for (int i = 0; i < 3; ++i) Send("click 5 5\n");
    Send("load " + std::to_string(slot) + "\nuntil-wait 5000\n");
    ExpectSameDump(saved, Dump());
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
  auto word = [](std::vector<uint8_t>& b, int index, int32_t v) {
    for (int i = 0; i < 4; ++i) b[17570 + 4 * index + i] = uint8_t(uint32_t(v) >> (8 * i));
  };
  // One return, into `script` at `position`.
  auto returnInto = [&](std::vector<uint8_t>& b, const char* script, int32_t position) {
    word(b, RecordWord::CallDepth, 1);
    word(b, RecordWord::CallStack, position);
    std::memset(&b[33874], 0, 30);
    std::memcpy(&b[33874], script, std::strlen(script));
  };
  const Damage damages[] = {
      {"cut short", [](auto& b) { b.resize(b.size() / 2); }},
      {"call depth out of range", [](auto& b) { b[17570] = 77; }},
      {"read position past the script", [](auto& b) { b[17570 + 4 * 26 + 3] = 0x10; }},
      {"a script that is not there", [](auto& b) { std::memcpy(&b[33874 + 299], "NOSUCH\0", 7); }},
      // Each of these would freeze or silently end play after the load.
      {"the staff roll's screen mode", [&](auto& b) { word(b, RecordWord::ScreenMode, 3); }},
      {"a timed wait of years", [&](auto& b) { word(b, RecordWord::WaitTicks, INT32_MAX); }},
      {"a character delay that overflows", [&](auto& b) { word(b, RecordWord::CharDelay, INT32_MIN); }},
      {"a return past the end of its script", [&](auto& b) { returnInto(b, "main", 200000); }},
      {"a return into a script that is not there", [&](auto& b) { returnInto(b, "NOSUCH", 0); }},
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
    EXPECT_FALSE(form_->LoadGame(5, true));
    EXPECT_FALSE(form_->SaveProblem().empty());
    EXPECT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(Dump(), before);
  }
}

// The list's commands act as the player, who cannot save while a load is still under way: a save
// given right after a load waits for it and then holds the loaded game, not a half-restored one.
TEST_F(SaveGameTest, ASaveRightAfterALoadWaitsForItAndHoldsTheLoadedGame) {
  ASSERT_TRUE(ClickUntil([&] { return form_->State.WaitState != 0 && form_->State.ChoiceKind == 0; }));
  Send("save 1\n");
  for (int i = 0; i < 3; ++i) Send("click 5 5\n");
  Send("load 1\nwait 100\nsave 2\n");
  std::vector<SlotContents> slots(2);  // large: on the heap
  for (int i = 0; i < 2; ++i) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SaveFolder::ReadFile(form_->Saves.Folder.SlotPath(i + 1), kSlotFileSize, &bytes));
    ASSERT_TRUE(DecodeSlot(bytes, &slots[i], &error)) << error;
  }
  EXPECT_EQ(slots[1].Record, slots[0].Record);
  EXPECT_EQ(slots[1].V, slots[0].V);
  EXPECT_EQ(slots[1].S, slots[0].S);
  EXPECT_EQ(slots[1].PageText, slots[0].PageText);
  EXPECT_EQ(slots[1].LoadedScriptName, slots[0].LoadedScriptName);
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

// The player quick-saves at the demo's menu, takes a case, plays on, quick-loads (the right-click
// menu's "クイックロード", answered yes) and is at the same menu again, free to take the other case.
TEST_F(SaveGameTest, TheDemoQuickSavesAtItsMenuAndQuickLoadsBackToIt) {
  ASSERT_TRUE(ClickUntil([&] { return form_->State.ChoiceKind == 1; }));
  const std::string atMenu = Dump();
  Send("key q\n");
  SlotSummary summary;
  ASSERT_TRUE(form_->Saves.Folder.ReadSummary(kQuickSaveSlot, &summary));
  EXPECT_EQ(summary.Comment, "Quick Save");
  form_->ConfirmChoiceCase(1);
  ASSERT_TRUE(ClickUntil([&] { return form_->State.WaitState != 0 && form_->State.ChoiceKind == 0; }));
  ASSERT_EQ(form_->Banks.V(1), 1);

  Send("rclick 300 300\nmenu N5\nanswer yes\nuntil-wait 5000\n");
  ExpectSameDump(atMenu, Dump());
  form_->ConfirmChoiceCase(2);
  host_.Run(100);
  EXPECT_EQ(form_->Banks.V(1), 2);  // the other case's branch
}

// ---- The save/load list.

constexpr const char* kEmptyRow = " \x96\xA2\x93\x6F\x98\x5E";  // " 未登録"

std::vector<int> SlotOrder(const TForm9& d, size_t count) {
  std::vector<int> slots;
  for (size_t i = 0; i < count && i < d.Rows().size(); ++i) slots.push_back(d.Rows()[i].slot);
  return slots;
}

TEST_F(SaveGameTest, TheListShowsEverySlotWithItsDateDescriptionAndComment) {
  ASSERT_TRUE(ClickUntil([&] { return form_->State.WaitState != 0 && form_->State.ChoiceKind == 0; }));
  host_.date = {2003, 4, 5, 6, 7, 8};
  form_->Script.NameSlots[9] = "Title";
  ASSERT_TRUE(form_->SaveGame(3, true));
  ASSERT_TRUE(form_->WriteComment(3, "note"));
  TForm9& list = form_->SaveList;
  list.Open(true);
  EXPECT_EQ(list.Rows().size(), 98u);  // the quick-save slot cannot be saved to from the list
  EXPECT_EQ(list.RowOfSlot(99), -1);
  list.Open(false);
  ASSERT_EQ(list.Rows().size(), 99u);
  const TForm9::Row& saved = list.Rows()[list.RowOfSlot(3)];
  EXPECT_EQ(saved.columns, (std::array<std::string, 4>{"03", "2003/04/05 06:07:08", " Title", "note"}));
  EXPECT_FALSE(saved.Empty());
  const TForm9::Row& empty = list.Rows()[list.RowOfSlot(99)];
  EXPECT_EQ(empty.columns, (std::array<std::string, 4>{"99", kEmptyRow, " ", " "}));
  EXPECT_TRUE(empty.Empty());
  EXPECT_STREQ(list.Heading(), "\x83\x8D\x81\x5B\x83\x68");  // ロード
}

TEST_F(SaveGameTest, ColumnClicksSortAndReverseAndEveryOpeningListsTheSlotsInOrder) {
  ASSERT_TRUE(ClickUntil([&] { return form_->State.WaitState != 0 && form_->State.ChoiceKind == 0; }));
  const std::pair<int, int> saves[] = {{2, 3}, {5, 1}, {7, 2}};  // slot, day of the month
  for (auto [slot, day] : saves) {
    host_.date = {2002, 1, day, 12, 0, 0};
    ASSERT_TRUE(form_->SaveGame(slot, true));
  }
  TForm9& list = form_->SaveList;
  list.Open(true);
  EXPECT_EQ(list.SelectedRow(), 0);
  EXPECT_EQ(SlotOrder(list, 3), (std::vector<int>{1, 2, 3}));  // slot order
  list.Select(list.RowOfSlot(7));

  struct Click {
    int column;
    std::vector<int> firstSlots, lastSlots;
  };
  const Click clicks[] = {
      {TForm9::DateColumn, {1, 3, 4}, {5, 7, 2}},     // ascending: empty rows sort first
      {TForm9::DateColumn, {2, 7, 5}, {96, 97, 98}},  // the same column again: newest first
      {TForm9::DateColumn, {1, 3, 4}, {5, 7, 2}},     // and ascending again
      {TForm9::SlotColumn, {1, 2, 3}, {96, 97, 98}},  // another column: ascending
      {TForm9::SlotColumn, {98, 97, 96}, {3, 2, 1}},
  };
  for (const Click& c : clicks) {
    list.ClickColumn(c.column);
    EXPECT_EQ(SlotOrder(list, 3), c.firstSlots) << "column " << c.column;
    std::vector<int> last;
    for (size_t i = list.Rows().size() - 3; i < list.Rows().size(); ++i) last.push_back(list.Rows()[i].slot);
    EXPECT_EQ(last, c.lastSlots) << "column " << c.column;
    EXPECT_EQ(list.Rows()[list.SelectedRow()].slot, 7);  // the selection moves with its row
  }
  // Opened again, the list is in slot order on the remembered row; the remembered column and
  // direction serve the next click, so the column clicked last sorts the other way.
  list.ClickColumn(TForm9::DateColumn);  // ascending
  const int row = list.SelectedRow();
  list.Close();
  list.Open(true);
  EXPECT_EQ(SlotOrder(list, 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.SelectedRow(), row);
  list.ClickColumn(TForm9::DateColumn);
  EXPECT_EQ(SlotOrder(list, 3), (std::vector<int>{2, 7, 5}));  // newest first
  // The load list has one row more; a remembered last row of it is the save list's last row.
  list.Open(false);
  list.Select(98);
  list.Open(true);
  EXPECT_EQ(list.SelectedRow(), 97);
}

TEST_F(SaveGameTest, TheListRegistersCommentsDeletesSlotsAndShowsTheSelectedPicture) {
  ASSERT_TRUE(ClickUntil([&] { return form_->State.WaitState != 0 && form_->State.ChoiceKind == 0; }));
  ASSERT_TRUE(form_->SaveGame(4, true));
  TForm9& list = form_->SaveList;
  list.Open(false);
  list.Select(list.RowOfSlot(4));
  EXPECT_TRUE(list.CommentEnabled());
  // The picture beside the list is the slot's thumbnail.
  std::vector<uint8_t> file;
  ASSERT_TRUE(SaveFolder::ReadFile(form_->Saves.Folder.SlotPath(4), kSlotFileSize, &file));
  ASSERT_EQ(list.Thumbnail().width, 160);
  ASSERT_EQ(list.Thumbnail().height, 120);
  EXPECT_TRUE(std::equal(list.Thumbnail().pixels.begin(), list.Thumbnail().pixels.end(),
                         file.begin() + SlotOffset::Thumbnail));
  EXPECT_NE(std::count(list.Thumbnail().pixels.begin(), list.Thumbnail().pixels.end(), 0),
            static_cast<long>(list.Thumbnail().pixels.size()));

  // Twenty full-width characters: the first fifteen (30 bytes) are kept, in the box and the file.
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "\x82\xA0";  // あ
  list.SetCommentText(twenty);
  list.RegisterComment();
  EXPECT_EQ(list.CommentText(), twenty.substr(0, 30));
  EXPECT_EQ(list.Rows()[list.SelectedRow()].columns[TForm9::CommentColumn], twenty.substr(0, 30));
  SlotSummary summary;
  ASSERT_TRUE(form_->Saves.Folder.ReadSummary(4, &summary));
  EXPECT_EQ(summary.Comment, twenty.substr(0, 30));
  // A half character at the cut is dropped.
  list.SetCommentText("x" + twenty);
  list.RegisterComment();
  EXPECT_EQ(list.CommentText(), "x" + twenty.substr(0, 28));

  // Deleting: the file goes, the row reads empty, and the comment button no longer writes.
  list.DeleteSelected();
  EXPECT_FALSE(form_->Saves.Folder.SlotExists(4));
  EXPECT_EQ(list.Rows()[list.SelectedRow()].columns,
            (std::array<std::string, 4>{"04", kEmptyRow, "", ""}));
  EXPECT_EQ(list.Thumbnail().width, 0);
  list.SetCommentText("after");
  list.RegisterComment();
  EXPECT_FALSE(form_->Saves.Folder.SlotExists(4));
  list.Select(list.SelectedRow());
  EXPECT_FALSE(list.CommentEnabled());
  EXPECT_EQ(list.CommentText(), "");
}

TEST_F(SaveGameTest, ChoosingASlotSavesWithTheBoxsCommentOrLoadsAndAnEmptySlotLoadsNothing) {
  ASSERT_TRUE(ClickUntil([&] { return form_->State.WaitState != 0 && form_->State.ChoiceKind == 0; }));
  const std::string saved = Dump();
  const int32_t savedAt = form_->Script.ReadPos;
  TForm9& list = form_->SaveList;
  list.Open(true);
  list.Select(list.RowOfSlot(10));
  list.SetCommentText("mine");
  bool hidden = false;
  EXPECT_TRUE(list.Choose([&] { hidden = true; }));
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(list.IsOpen());
  SlotSummary summary;
  ASSERT_TRUE(form_->Saves.Folder.ReadSummary(10, &summary));
  EXPECT_EQ(summary.Comment, "mine");

  for (int i = 0; i < 3; ++i) Send("click 5 5\n");
  ASSERT_NE(Dump(), saved);
  list.Open(false);
  list.Select(list.RowOfSlot(11));  // empty: nothing happens and the list stays open
  EXPECT_FALSE(list.Choose());
  EXPECT_TRUE(list.IsOpen());
  list.Select(list.RowOfSlot(10));
  EXPECT_TRUE(list.Choose());
  EXPECT_FALSE(list.IsOpen());
  EXPECT_EQ(form_->Script.ReadPos, savedAt);
}

// Headless, a list the game opens takes its answer from the next input command.
TEST_F(SaveGameTest, AListOpenedByTheGameTakesTheNextSaveOrLoadCommandOrCloses) {
  ASSERT_TRUE(ClickUntil([&] { return form_->State.WaitState != 0 && form_->State.ChoiceKind == 0; }));
  Send("key s\nsave 4\n");
  EXPECT_TRUE(form_->Saves.Folder.SlotExists(4));
  EXPECT_EQ(form_->State.ScriptRunning, 1);
  // Anything else closes the list, and that command runs as usual afterwards.
  Send("key s\nload 4\n");
  EXPECT_EQ(form_->Saves.Folder.ExistingSlots(), std::vector<int>{4});
}

}  // namespace
}  // namespace glomix
