// Plays the packed demo game headless through each pair of menu case and click map area, answering
// every click wait: each menu case leads to its own ending, whose text follows what was clicked on
// the map, and both endings return to the title, which then offers its afterword.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/command_line.h"
#include "app/form1.h"
#include "app/state_dump.h"
#include "engine_harness.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/input_script.h"
#include "platform/text_encoding.h"
#include "player/quick_buttons.h"

namespace glomix {
namespace {

using testing::DemoFolder;

// Where the click map's areas lie: the left wall, and the window's panes.
constexpr int kWallX = 200, kWallY = 200, kWindowX = 590, kWindowY = 140;

struct Route {
  int menuRow;         // 1 or 2: the shown menu row to click
  int mapX, mapY;      // where to click on the click map
  const char* ending;  // the ending's script
  const char* endingTitle;
  const char* lineShown;     // the ending's line that follows the click map
  const char* lineNotShown;  // the line the other area would have given
  int v001, v002, f010;
};

class DemoPlayTest : public ::testing::TestWithParam<Route> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(DemoFolder() / "gz_data.gmz")) << DemoFolder();
    host_.SetEchoMessages(false);
    form_ = std::make_unique<Form>(host_, DemoFolder());
    host_.Attach(form_.get());
    form_->FormCreate();
    ASSERT_FALSE(form_->GameDataMissing());
  }
  void TearDown() override { form_.reset(); }

  // The engine, noting each script it runs.
  struct Form : TForm1 {
    using TForm1::TForm1;
    std::vector<std::string> scriptsRun;
    bool LoadScript(const std::string& name, int target) override {
      if (target == 1) scriptsRun.push_back(name);
      return TForm1::LoadScript(name, target);
    }
  };

  void Send(const std::string& input) {
    testing::SendInput(host_, input);
  }

  std::string Page() const { return PageTextUtf8(form_->TextWindow, form_->Banks.S(160) == 1); }
  bool AtTitleMenu() const {
    return form_->Script.LoadedScriptName == "STITLE" && form_->State.ChoiceKind == 1 && form_->WaitingForPlayer();
  }

  // Clicks a row of the menu on screen, once the guard against a click carried over from the
  // page before has run out.
  void ClickMenuRow(int row) {
    for (int i = 0; i < 20 && form_->State.ClickGuard != 0; ++i) host_.Run(50);
    const int pitch = form_->Config.SELECT_Y_PITCH;
    const int y = form_->Choice.PanelY + (row - 1) * pitch + pitch / 2;
    std::ostringstream input;
    input << "move 400 " << y << "\nclick 400 " << y << "\n";
    Send(input.str());
  }

  // Clicks through the game, taking the route's cases, until `done` holds; false when it never does.
  bool PlayUntil(const Route& route, const std::function<bool()>& done) {
    for (int step = 0; step < 3000; ++step) {
      host_.Run(100);
      if (done()) return true;
      if (!form_->WaitingForPlayer()) continue;
      if (form_->State.ChoiceKind == 1) {
        menuShown_ = true;
        shownCases_ = form_->Choice.Count;
        ClickMenuRow(route.menuRow);
      } else if (form_->State.ChoiceKind == 4) {
        mapShown_ = true;
        std::ostringstream input;
        input << "move " << route.mapX << ' ' << route.mapY << "\nclick " << route.mapX << ' ' << route.mapY << "\n";
        Send(input.str());
      } else {
        Send("click 5 5\n");
      }
    }
    return false;
  }

  testing::TempFolder config_;
  testing::ScopedEnvironmentVariable configHome_{"XDG_CONFIG_HOME", config_.path().string()};
  HeadlessHost host_;
  std::unique_ptr<Form> form_;
  bool menuShown_ = false, mapShown_ = false;
  int shownCases_ = 0;
};

TEST_P(DemoPlayTest, EachBranchReachesItsOwnEndingAndTheTitle) {
  const Route& route = GetParam();
  std::string endingPage;
  ASSERT_TRUE(PlayUntil(route, [&] {
    if (Page().find(route.endingTitle) != std::string::npos) endingPage = Page();
    return AtTitleMenu();
  })) << "stopped at: " << Page();
  EXPECT_TRUE(menuShown_);
  EXPECT_EQ(shownCases_, 2);  // the third case's condition is false
  EXPECT_TRUE(mapShown_);
  EXPECT_TRUE(form_->TextWindow.LastExportedPage.empty());  // the text export is off by default
  EXPECT_EQ(form_->Banks.V(1), route.v001);
  EXPECT_EQ(form_->Banks.V(2), route.v002);
  EXPECT_EQ(static_cast<int>(form_->Banks.F.Get(10)), route.f010);
  EXPECT_EQ(form_->Script.CallDepth, 0);
  EXPECT_EQ(form_->Banks.S(100), 1);  // the game counted one clearing
  EXPECT_TRUE(form_->Banks.E.Get(999));

  // The scripts in the story's order: the click map is a call, so main runs on after it.
  std::vector<std::string> expected = {"main", "extra", "main", route.ending, "STITLE"};
  EXPECT_EQ(form_->scriptsRun, expected);
  EXPECT_NE(endingPage.find("Thank you for playing."), std::string::npos) << endingPage;
  const std::string dump = DumpStateJson(*form_);
  EXPECT_NE(dump.find(route.lineShown), std::string::npos);
  EXPECT_EQ(dump.find(route.lineNotShown), std::string::npos);

  // A cleared game's title offers the afterword, the album and the extras between starting again
  // and quitting, and the epilogue last.
  EXPECT_EQ(form_->Choice.Count, 6);
  EXPECT_EQ(SjisToUtf8(form_->Choice.Text[2]), "あとがき");
  EXPECT_EQ(SjisToUtf8(form_->Choice.Text[3]), "アルバム");
  EXPECT_EQ(SjisToUtf8(form_->Choice.Text[4]), "おまけ");
  EXPECT_EQ(SjisToUtf8(form_->Choice.Text[5]), "おわる");
  EXPECT_EQ(SjisToUtf8(form_->Choice.Text[6]), "後日談");
}

// The adventure layout's lines end left of the quick-button bar inside the text window, and no
// page of the story or the afterword runs past a line's end (not even a hanging full-width
// character) or below the window's last line.
TEST_P(DemoPlayTest, EveryPageStaysLeftOfTheQuickButtonBar) {
  const GameConfig& config = form_->Config;
  EXPECT_LT(config.TX_OFS_X + config.MOJI_MAX_X * config.TX_PITCH_X, QuickButtons::kBarX);
  int waitsChecked = 0;
  auto checkPage = [&] {
    const bool novel = form_->Banks.S(160) == 1;
    if (novel || !form_->WaitingForPlayer() || form_->TextWindow.PageEmpty) return;
    ++waitsChecked;
    for (int line = 1; line < kPageLines; ++line) {
      const uint8_t* text = form_->TextWindow.PageText.data() + line * kPageLineBytes;
      const int firstOutside = line <= config.MOJI_MAX_Y ? config.MOJI_MAX_X : 0;
      for (int column = firstOutside; column < kPageLineBytes; ++column) {
        ASSERT_TRUE(text[column] == 0 || text[column] == ' ')
            << "line " << line << ", column " << column << " of:\n" << Page();
      }
    }
  };
  const Route& route = GetParam();
  ASSERT_TRUE(PlayUntil(route, [&] {
    checkPage();
    return AtTitleMenu();
  })) << "stopped at: " << Page();
  ClickMenuRow(2);  // あとがき
  bool afterwordShown = false;
  ASSERT_TRUE(PlayUntil(route, [&] {
    checkPage();
    afterwordShown = afterwordShown || Page().find("Made with gmz build") != std::string::npos;
    return AtTitleMenu();
  })) << "stopped at: " << Page();
  EXPECT_TRUE(afterwordShown);
  EXPECT_GT(waitsChecked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, DemoPlayTest,
    ::testing::Values(
        Route{1, kWindowX, kWindowY, "end_open", "エンド１「星の夜」", "さっき見えた星が、空に広がっています。",
              "星はまだ見ていませんね。", 1, 2, 1},
        Route{1, kWallX, kWallY, "end_open", "エンド１「星の夜」", "星はまだ見ていませんね。",
              "さっき見えた星が", 1, 1, 0},
        Route{2, kWindowX, kWindowY, "end_talk", "エンド２「続く話」", "星はまた今度見ましょう。",
              "あの壁の傷", 2, 2, 1},
        Route{2, kWallX, kWallY, "end_talk", "エンド２「続く話」", "あの壁の傷、昔ユウが付けたんですよ。",
              "星はまた今度", 2, 1, 0}));

// From the title: starting again clears the last play's variables, the afterword returns to the
// title, and quitting closes the window after the usual question.
TEST_F(DemoPlayTest, TheTitleStartsAgainReadsTheAfterwordOrQuits) {
  const Route route{1, kWindowX, kWindowY, "end_open", "", "", "", 1, 2, 1};
  ASSERT_TRUE(PlayUntil(route, [&] { return AtTitleMenu(); })) << "stopped at: " << Page();
  ClickMenuRow(1);  // はじめから
  ASSERT_TRUE(PlayUntil(route, [&] { return form_->Script.LoadedScriptName == "main" && form_->WaitingForPlayer(); }));
  EXPECT_EQ(form_->Banks.V(1), 0);
  EXPECT_EQ(static_cast<int>(form_->Banks.F.Get(10)), 0);

  ASSERT_TRUE(PlayUntil(route, [&] { return AtTitleMenu(); })) << "stopped at: " << Page();
  EXPECT_EQ(form_->Banks.S(100), 2);  // cleared twice
  ClickMenuRow(2);  // あとがき
  std::string afterword;
  ASSERT_TRUE(PlayUntil(route, [&] {
    if (Page().find("Made with gmz build") != std::string::npos) afterword = Page();
    return AtTitleMenu();
  }));
  // The clearings so far, and the route in one number: menu case 1, then map area 2.
  EXPECT_NE(afterword.find("Cleared 2 time(s) here. Last route: 12"), std::string::npos) << afterword;
  ClickMenuRow(5);  // おわる
  for (int i = 0; i < 20 && !host_.Closed(); ++i) host_.Run(100);
  EXPECT_TRUE(host_.Closed());
  ASSERT_FALSE(host_.Messages().empty());  // the close question was asked
}

// The extras from a cleared game's title: the flowchart calls the entry chosen (its sub-entry on
// the right), the map shows the places open today and calls the one chosen, and the staff roll
// plays to its end on the virtual clock before the title returns.
TEST_F(DemoPlayTest, TheExtrasShowTheFlowchartTheMapAndTheStaffRoll) {
  const Route route{1, kWindowX, kWindowY, "end_open", "", "", "", 1, 2, 1};
  ASSERT_TRUE(PlayUntil(route, [&] { return AtTitleMenu(); })) << "stopped at: " << Page();
  ClickMenuRow(4);  // おまけ
  ASSERT_TRUE(PlayUntil(route, [&] { return form_->State.ChoiceKind == 6; })) << "stopped at: " << Page();
  // The first chapter's sub-entries show beside it; the second of them is chosen, once the guard
  // against the title's click has run out.
  for (int i = 0; i < 20 && form_->State.ClickGuard != 0; ++i) host_.Run(50);
  Send("move 200 370\nmove 500 418\nclick 500 418\n");
  std::string flowchartPage, mapPage;
  ASSERT_TRUE(PlayUntil(route, [&] {
    if (Page().find("The sky above the meadow.") != std::string::npos) flowchartPage = Page();
    return form_->State.ScreenMode == Screen::Map;
  })) << "stopped at: " << Page();
  EXPECT_FALSE(flowchartPage.empty());
  EXPECT_TRUE(form_->MapView.Shown(*form_, 1));
  EXPECT_TRUE(form_->MapView.Shown(*form_, 2));
  EXPECT_FALSE(form_->MapView.Shown(*form_, 3));
  Send("move 416 286\nwait 100\nclick 416 286\n");  // the second place
  const uint32_t mapLeft = host_.Now();
  bool rollSeen = false;
  ASSERT_TRUE(PlayUntil(route, [&] {
    if (Page().find("second place on the map") != std::string::npos) mapPage = Page();
    rollSeen = rollSeen || form_->StaffRollScreen.Name() == "CREDITS";
    return AtTitleMenu();
  })) << "stopped at: " << Page();
  EXPECT_FALSE(mapPage.empty());
  EXPECT_TRUE(rollSeen);
  EXPECT_GE(host_.Now() - mapLeft, 11000u);  // the roll's waits add up to 11 seconds
  EXPECT_EQ(form_->Script.CallDepth, 0);
  EXPECT_TRUE(form_->Problems.empty()) << form_->Problems.front();
}

// The album of a cleared game, from the title: the picture gallery (every picture opened by the
// ending's `cgfull`, 100%), a full view, the scene list and the first ending replayed from it;
// then the recollection, where that ending is reached, goes into a record slot and replays on a
// double click. Every replay comes back to its screen, and the album back to the title.
TEST_F(DemoPlayTest, TheAlbumShowsTheGalleryAndTheRecollectionOfAClearedGame) {
  const Route route{1, kWindowX, kWindowY, "end_open", "", "", "", 1, 2, 1};
  ASSERT_TRUE(PlayUntil(route, [&] { return AtTitleMenu(); })) << "stopped at: " << Page();
  auto atAlbum = [&] { return form_->Script.LoadedScriptName == "album" && form_->State.ChoiceKind == 1 && form_->WaitingForPlayer(); };
  // Runs until `done`, clicking away the replayed scene's pages.
  auto runUntil = [&](const std::function<bool()>& done) {
    for (int step = 0; step < 600; ++step) {
      host_.Run(100);
      if (done()) return true;
      if (form_->State.ScreenMode == Screen::Play && form_->State.WaitState != 0) Send("click 400 300\n");
    }
    return false;
  };
  auto clickAt = [&](int x, int y) {
    Send("move " + std::to_string(x) + " " + std::to_string(y) + "\nclick " + std::to_string(x) + " " + std::to_string(y) + "\n");
    host_.Run(200);
  };
  ClickMenuRow(3);  // アルバム
  ASSERT_TRUE(runUntil(atAlbum));
  ClickMenuRow(1);  // ギャラリー
  ASSERT_TRUE(runUntil([&] { return form_->State.ScreenMode == Screen::Viewer; }));
  EXPECT_EQ(form_->Gallery.Layout().name, "VIEW_1");
  EXPECT_EQ(form_->Gallery.Percentage(), 100);
  clickAt(135, 216);  // BG01 in full view
  EXPECT_TRUE(form_->Gallery.FullView());
  Send("rclick 135 216\n");
  host_.Run(200);
  EXPECT_FALSE(form_->Gallery.FullView());
  clickAt(570, 545);  // SCENES
  ASSERT_EQ(form_->Gallery.Layout().name, "VIEW_3");
  const auto& scenes = form_->Gallery.Layout().pages[0].state;
  EXPECT_EQ(scenes[1], 3);  // the first ending was reached
  EXPECT_EQ(scenes[2], 1);
  clickAt(135, 216);
  EXPECT_EQ(form_->State.ReplayMode, 1);
  ASSERT_TRUE(runUntil([&] { return form_->State.ScreenMode == Screen::Viewer; }));
  EXPECT_EQ(form_->Gallery.Layout().name, "VIEW_3");
  clickAt(730, 545);  // EXIT
  ASSERT_TRUE(runUntil(atAlbum));

  ClickMenuRow(2);  // 回想
  ASSERT_TRUE(runUntil([&] { return form_->State.ScreenMode == Screen::Recollection; }));
  ASSERT_EQ(form_->Recollection.CellEntry(3), 2);  // 星の夜 under its heading
  EXPECT_EQ(form_->Recollection.CellEntry(4), 0);  // 続く話 not reached
  form_->PBMouseMove(30, 172);
  form_->PBMouseDown(MouseButton::Left, 30, 172);
  form_->PBMouseMove(600, 160);
  form_->PBMouseUp(MouseButton::Left, 600, 160);
  EXPECT_EQ(form_->Saves.Recollection.Slots[0], 2);
  host_.Run(400);
  Send("move 30 172\nclick 30 172\nclick 30 172\n");  // a double click
  host_.Run(50);
  EXPECT_EQ(form_->State.ReplayMode, 2);
  ASSERT_TRUE(runUntil([&] { return form_->State.ScreenMode == Screen::Recollection; }));
  EXPECT_EQ(form_->Banks.S(5), 11);
  clickAt(600, 560);  // EXIT
  ASSERT_TRUE(runUntil(atAlbum));
  ClickMenuRow(3);  // もどる
  ASSERT_TRUE(runUntil([&] { return AtTitleMenu(); }));
}

// The headless text export: each finished page, as UTF-8, then a blank line; the file grows.
TEST(DemoTextExportTest, HeadlessRunAppendsEachFinishedPage) {
  testing::TempFolder folder;
  const auto input = folder.path() / "in.txt", exported = folder.path() / "pages.txt";
  std::ofstream(input) << "until-wait 30000\nclick 5 5\nuntil-wait 30000\nclick 5 5\nuntil-wait 30000\n";
  std::ofstream(exported) << "earlier\n";
  const std::string command = "XDG_CONFIG_HOME=" + folder.path().string() + " " + glomix::testing::GlomixBinary() +
                              " --headless " + DemoFolder().string() + " --quiet --time-limit 120000 --input " +
                              input.string() + " --export-text " + exported.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(exported, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "earlier\n"
            "【Guide】\nWelcome to the Glomix demo.\nClick, press Return or turn the wheel\nto go on.\n\n"
            "【Guide】\nEverything here is drawn and played by code:\nthe pictures, the music, this voice.\n"
            "Hear the voice to its end, then the chime:\n\n");
}

TEST(DemoTextExportTest, TheFlagTakesAFileOnlyWhenHeadless) {
  struct Case {
    std::vector<std::string> args;
    bool ok, exportText;
    std::string file, gameDir;
  };
  const Case cases[] = {
      {{"game", "--export-text"}, true, true, "", "game"},
      {{"--export-text", "game"}, true, true, "", "game"},  // a window run: the next word is the game
      {{"--headless", "game", "--export-text", "out.txt"}, true, true, "out.txt", "game"},
      {{"--export-text", "out.txt", "--headless", "game"}, true, true, "out.txt", "game"},
      {{"--headless", "game", "--export-text"}, false, false, "", ""},
      {{"--headless", "game"}, true, false, "", "game"},
  };
  for (const Case& c : cases) {
    CommandLine cl;
    std::string error;
    ASSERT_EQ(ParseCommandLine(c.args, &cl, &error), c.ok) << c.args.front() << ": " << error;
    if (!c.ok) continue;
    EXPECT_EQ(cl.exportText, c.exportText);
    EXPECT_EQ(cl.exportTextFile, c.file);
    EXPECT_EQ(cl.gameDir, c.gameDir);
  }
}

}  // namespace
}  // namespace glomix
