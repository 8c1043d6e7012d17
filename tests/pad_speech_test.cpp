// The pad and self-voicing on the packed demo: the first route played with the pad alone, a save
// made from the right-click menu with it, and what the game reads aloud in order.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "app/focus.h"
#include "app/form1.h"
#include "engine_harness.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/headless_runner.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

using testing::DemoFolder;

TEST(FocusDirection, TakesTheNearestTargetThatLiesThatWay) {
  // Three rows of a menu and a button off to the right of the middle row.
  const FocusTargets targets = {{"row 1", 400, 100, ""}, {"row 2", 400, 150, ""}, {"row 3", 400, 200, ""},
                                {"button", 650, 160, ""}};
  struct Case { int from; PadDirection direction; int expected; };
  const Case cases[] = {
      {0, PadDirection::Down, 1},   // the next row, not the button just as far down but far across
      {1, PadDirection::Down, 2},
      {2, PadDirection::Down, -1},  // nothing below the last row
      {1, PadDirection::Up, 0},
      {1, PadDirection::Right, 3},
      {3, PadDirection::Left, 1},   // back to the row level with it
      {0, PadDirection::Left, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestInDirection(targets, targets[c.from].x, targets[c.from].y, c.direction, c.from), c.expected)
        << targets[c.from].name << " direction " << static_cast<int>(c.direction);
  }
}

class PadDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(DemoFolder() / "gz_data.gmz")) << DemoFolder();
    host_.SetEchoMessages(false);
    form_ = std::make_unique<TForm1>(host_, DemoFolder());
    form_->SaveDirOverride = saves_.path();
    host_.Attach(form_.get());
    form_->FormCreate();
    ASSERT_FALSE(form_->GameDataMissing());
  }

  // Runs until the script waits for the player and a click would reach the choice on screen.
  bool RunToWait() {
    for (int i = 0; i < 600; ++i) {
      host_.Run(50);
      if (form_->WaitingForPlayer() && form_->State.ClickGuard == 0) return true;
    }
    return false;
  }
  void Pad(const std::string& presses) {
    testing::SendInput(host_, presses);
    host_.Run(20);
  }
  std::string Focused() const { return form_->FocusedItem(); }

  testing::TempFolder config_, saves_;
  testing::ScopedEnvironmentVariable configHome_{"XDG_CONFIG_HOME", config_.path().string()};
  HeadlessHost host_;
  std::unique_ptr<TForm1> form_;
};

// The story's pages, its menu (first case: open the window) and click map (the window), and a
// save from the right-click menu on the way: all with the pad.
TEST_F(PadDemoTest, TheFirstRouteIsPlayedAndSavedWithThePadAlone) {
  bool menuTaken = false, mapTaken = false, saved = false;
  for (int step = 0; step < 200 && form_->Script.LoadedScriptName != "end_open"; ++step) {
    ASSERT_TRUE(RunToWait()) << "stuck in " << form_->Script.LoadedScriptName;
    const int kind = form_->State.ChoiceKind;
    if (kind == 1) {
      // Down from the pointer's corner: the first row; then the second, and back.
      Pad("pad down\n");
      ASSERT_EQ(Focused(), "choice 1");
      EXPECT_EQ(form_->Choice.Hovered, 1);  // drawn as the mouse's hover
      if (form_->Choice.Count > 1) {
        Pad("pad down\n");
        EXPECT_EQ(Focused(), "choice 2");
        EXPECT_EQ(form_->Choice.Hovered, 2);
        Pad("pad up\n");
      }
      ASSERT_EQ(Focused(), "choice 1");
      menuTaken = menuTaken || form_->Script.LoadedScriptName == "main";
      Pad("pad a\n");
      EXPECT_EQ(Focused(), "") << "the menu is gone, and its focus with it";
    } else if (kind == 4) {
      // The map's two areas, the wall on the left and the window (a colour area) on the right,
      // beside the quick buttons.
      std::vector<std::string> areas;
      for (const FocusTarget& t : form_->CollectFocusTargets()) {
        if (t.name.rfind("choice", 0) == 0) areas.push_back(t.name);
      }
      ASSERT_EQ(areas, (std::vector<std::string>{"choice 1", "choice 2"}));
      Pad("pad left\n");
      ASSERT_EQ(Focused(), "choice 1");
      EXPECT_EQ(form_->Choice.Hovered, 1);
      Pad("pad right\n");
      ASSERT_EQ(Focused(), "choice 2");
      EXPECT_EQ(form_->Choice.Hovered, 2);
      Pad("pad a\n");
      mapTaken = true;
    } else if (menuTaken && !saved) {
      // The right-click menu: up from the bottom to "セーブ", then the save list's first row.
      Pad("pad start\n");
      ASSERT_EQ(host_.OpenPopupMenu(), "PopupMenu3");
      for (int i = 0; i < 12 && Focused() != "menu N10"; ++i) Pad("pad up\n");
      ASSERT_EQ(Focused(), "menu N10");
      Pad("pad a\npad down\npad up\npad a\n");
      EXPECT_EQ(host_.OpenPopupMenu(), "");
      const std::vector<int> slots = form_->Saves.Folder.ExistingSlots();
      ASSERT_EQ(slots, std::vector<int>{1});
      saved = true;
    } else {
      Pad("pad a\n");
    }
  }
  EXPECT_TRUE(menuTaken);
  EXPECT_TRUE(mapTaken);
  EXPECT_TRUE(saved);
  EXPECT_EQ(form_->Script.LoadedScriptName, "end_open");  // the first case's ending
  EXPECT_EQ(form_->Banks.V(1), 1);
  EXPECT_EQ(form_->Banks.V(2), 2);  // the window, not the wall
}

// The mouse takes over from the pad: once it moved the pointer off the focus, nothing is focused,
// and the next move starts from where the mouse left it.
TEST_F(PadDemoTest, TheMouseAndThePadTakeTurns) {
  for (int page = 0; page < 40 && RunToWait() && form_->State.ChoiceKind == 0; ++page) Pad("pad a\n");
  ASSERT_EQ(form_->State.ChoiceKind, 1);  // the story's menu
  Pad("pad down\n");
  ASSERT_EQ(Focused(), "choice 1");
  const Rect second = {form_->Choice.PanelX, form_->Choice.PanelY + form_->Config.SELECT_Y_PITCH,
                       form_->Choice.PanelWidth, form_->Config.SELECT_Y_PITCH};
  std::ostringstream move;
  move << "move " << second.x + 10 << ' ' << second.y + second.h / 2 << "\n";
  Pad(move.str());
  EXPECT_EQ(Focused(), "");
  EXPECT_EQ(form_->Choice.Hovered, 2);
  Pad("pad up\n");  // from the second row's place up: the first row
  EXPECT_EQ(Focused(), "choice 1");
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --speech-out: each page with its speaker's name first, the yes/no panel's question, the menu's
// cases and the focused one, each utterance one line in the order they came.
TEST(SpeechOut, TheDemoIsReadInOrderWithTheSpeakersNames) {
  testing::TempFolder work;
  testing::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", (work.path() / "config").string()};
  std::string input;
  for (int page = 0; page < 3; ++page) input += "until-wait\nwait 100\npad a\n";
  input += "until-wait\nmenu N15\nwait 100\nanswer no\n";
  // On to the menu (a press there finds no focus and nothing under the pointer), then its first case.
  for (int page = 0; page < 20; ++page) input += "until-wait\nwait 100\npad a\n";
  input += "wait 600\npad down\n";
  work.Touch("input.txt", input);
  CommandLine cl;
  cl.headless = true;
  cl.quiet = true;
  cl.inputFile = (work.path() / "input.txt").string();
  cl.speechOut = (work.path() / "speech.txt").string();
  cl.saveDir = (work.path() / "saves").string();
  cl.timeLimitMs = 120000;
  ASSERT_EQ(RunHeadless(cl, DemoFolder().string()), ExitCode::Ok);

  const std::vector<std::string> lines = Lines(cl.speechOut);
  auto at = [&](const std::string& start) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  };
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  const int welcome = at("Guide: Welcome to the Glomix demo. Click, press Return or turn the wheel to go on.");
  const int aoi = at("アオイ: こんにちは。ここは部屋の中です。");
  const int question = at("タイトルへ戻りますか？");
  const int yu = at("ユウ: 夕暮れの部屋だね。");
  const int choices = at("選択肢: 窓を開ける、このまま話す");
  ASSERT_EQ(welcome, 0) << all;
  EXPECT_LT(welcome, aoi) << all;
  EXPECT_LT(aoi, question) << all;
  EXPECT_LT(question, yu) << all;
  EXPECT_LT(yu, choices) << all;
  EXPECT_EQ(lines.back(), "窓を開ける") << all;  // the focused case
}

}  // namespace
}  // namespace glomix
