// The choice flowchart, the map screen, the plug board, the text scroll and the staff roll on the
// headless host: their tables read from game data, driven with the mouse, timed on the virtual
// clock. Golden frame hashes live in tests/golden/extras_screens.txt; to rewrite them after a
// deliberate change run
//   GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='ExtrasScreens*'
// and add GLOMIX_GOLDEN_PNG_DIR=/some/folder to look at the frames.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "extras/credits.h"
#include "extras/flowchart.h"
#include "app/state_dump.h"
#include "extras/map_screen.h"
#include "golden_frames.h"
#include "platform/text_encoding.h"
#include "text/glyph_renderer.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/extras_screens.txt");

ImageView View(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size())};
}
// A table as the loader leaves it: lines ended by NUL.
std::string Table(std::string text) {
  for (char& c : text) c = c == '\n' ? '\0' : c;
  return text;
}

TEST(ExtrasTables, FlowchartTreesKeepDepthsTitlesAndTargetsAndStopAtTheirEnds) {
  const std::string text = Table(
      "Opening,1,PRO\n"
      "            Deep,2,X\n"        // twelve blanks: depth 9, three stay in the title
      " Branch:3,SCENE:LABEL,extra\n"  // a colon may end the title; the target keeps its colon
      "\n"
      "end\n"
      "Second,4,TWO\n"
      "Bad,x,Y\n"                      // a number that does not read is kept as 0
      "ALLEND\n"
      "Never,5,Z\n");
  const FlowchartTrees trees = ParseFlowchartTrees(View(text));
  ASSERT_EQ(trees[0].size(), 3u);
  EXPECT_EQ(trees[0][1].depth, 9);
  EXPECT_EQ(trees[0][1].title, "   Deep");
  EXPECT_EQ(trees[0][2].depth, 1);
  EXPECT_EQ(trees[0][2].title, "Branch");
  EXPECT_EQ(trees[0][2].number, 3);
  EXPECT_EQ(trees[0][2].target, "SCENE:LABEL");
  ASSERT_EQ(trees[1].size(), 2u);
  EXPECT_EQ(trees[1][1].number, 0);
  EXPECT_TRUE(trees[2].empty());
  // A text without an end keeps every tree to 500 entries and never reads past the text.
  std::string many;
  for (int i = 0; i < 1300; ++i) many += "E,1,T\n";
  const FlowchartTrees big = ParseFlowchartTrees(View(Table(many.substr(0, many.size() - 1))));
  EXPECT_EQ(big[0].size(), 500u);
  EXPECT_EQ(big[1].size(), 500u);
  EXPECT_EQ(big[2].size(), 300u);
}

TEST(ExtrasTables, MapLocationsOutsideTheTableOrWithBadNumbersAreLeftOut) {
  const std::string text = Table(
      "1,300,100,120,place1\n"
      "2,301,300,120,Place2:Spot,more\n"
      "12,302,0,0,FAR\n"       // past the ten locations
      "-1,302,0,0,NEG\n"
      "3,30x,0,0,BADVALUE\n"
      "\n"
      ":END\n"
      "4,303,0,0,AFTER\n");
  const MapLocations locations = ParseMapControl(View(text));
  EXPECT_EQ(locations[1].shownBy, 300);
  EXPECT_EQ(locations[1].x, 100);
  EXPECT_EQ(locations[1].y, 120);
  EXPECT_EQ(locations[1].target, "PLACE1");
  EXPECT_EQ(locations[2].target, "PLACE2:SPOT");
  EXPECT_EQ(locations[3].shownBy, -1);
  EXPECT_EQ(locations[4].shownBy, -1);
}

TEST(ExtrasTables, StaffRollLinesWindowsPlacementsAndPictures) {
  const std::vector<StaffRollLine> lines = ParseStaffRollScript(View(Table("*put 1\r\n@CENTER\nText line\n\n*VERYLONGCOMMANDWORD x")));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0].command);
  EXPECT_EQ(lines[0].word, "PUT");
  EXPECT_EQ(lines[0].text, "1");
  EXPECT_EQ(lines[1].word, "CENTER");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_FALSE(lines[2].command);
  EXPECT_EQ(lines[2].text, "Text line");
  EXPECT_EQ(lines[3].text, "");
  EXPECT_EQ(lines[4].word, "VERYLONGCO");

  struct WindowCase { const char* argument; bool read; Rect window; };
  for (const WindowCase& c : {WindowCase{"10,20,110,220", true, {10, 20, 100, 200}},
                              WindowCase{"-50,500,900,700", true, {0, 500, 800, 100}},  // clipped to the stage
                              WindowCase{"300,300,100,100", true, {0, 0, 0, 0}},        // nothing left
                              WindowCase{"-5,0,2147483647,10", true, {0, 0, 800, 10}},  // no overflow
                              WindowCase{"1,2,3", false, {7, 7, 7, 7}}}) {
    Rect window{7, 7, 7, 7};
    EXPECT_EQ(ParseRollWindow(c.argument, &window), c.read) << c.argument;
    EXPECT_EQ(window.x, c.window.x) << c.argument;
    EXPECT_EQ(window.y, c.window.y) << c.argument;
    EXPECT_EQ(window.w, c.window.w) << c.argument;
    EXPECT_EQ(window.h, c.window.h) << c.argument;
  }
  struct PlacementCase { const char* letters; int horizontal; bool vertical; };
  for (const PlacementCase& c : {PlacementCase{"", 0, false}, PlacementCase{"Y", 0, true},
                                 PlacementCase{"xr", 2, false}, PlacementCase{"RX Y", 1, true}}) {
    const RollPlacement p = ParseRollPlacement(c.letters);
    EXPECT_EQ(p.horizontal, c.horizontal) << c.letters;
    EXPECT_EQ(p.vertical, c.vertical) << c.letters;
  }
  std::string name;
  int effect = 0;
  ParseRollPicture("bg01,2", &name, &effect);
  EXPECT_EQ(name, "BG01");
  EXPECT_EQ(effect, 2);
  ParseRollPicture("bg02 x", &name, &effect);
  EXPECT_EQ(name, "BG02");
  EXPECT_EQ(effect, 1);
}

// A headless host that keeps the window as it stood at the first present at or after `shotAt`.
class FrameAtHost : public HeadlessHost {
 public:
  uint32_t shotAt = UINT32_MAX;
  Surface shot;
  std::function<void(const Rect&)> presented;  // told of every present, after it
  void Present(const Surface& stage, const Rect& area) override {
    HeadlessHost::Present(stage, area);
    if (shot.width == 0 && Now() >= shotAt) shot = WindowImage();
    if (presented) presented(area);
  }
};

// A pixel of an opaque masked sprite as drawn: the mask blend gives colour * 255 >> 8.
Pixel Drawn(uint8_t b, uint8_t g, uint8_t r) {
  return {uint8_t(b * 255 >> 8), uint8_t(g * 255 >> 8), uint8_t(r * 255 >> 8)};
}

Surface Bands(uint8_t tint) {
  Surface s(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      p[0] = uint8_t(tint + x / 10), p[1] = uint8_t(40 + y / 5), p[2] = uint8_t(tint / 2 + (x ^ y) % 32);
    }
  }
  return s;
}

// The flowchart's and the map's called scripts type a line each, so where play went shows on the
// page; the main script types after its screen returns.
// Tree 1 has seven chapters and its first seven branches: more rows than the frame holds.
const char kSeltree[] =
    "Chapter A,1,SCENE1\n Branch A1,2,SCENE1:L1\n  Deeper,3,SCENE1\n Branch A2,4,SCENE2\nChapter B,5,SCENE2\nEND\n"
    "Top 1,1,SCENE1\n Sub 1,1,SCENE1\n Sub 2,2,SCENE1\n Sub 3,3,SCENE1\n Sub 4,4,SCENE1\n Sub 5,5,SCENE1\n"
    " Sub 6,6,SCENE2\n Sub 7,7,SCENE1\nTop 2,2,SCENE1\n Only,1,SCENE1\nTop 3,3,SCENE1\nTop 4,4,SCENE1\nTop 5,5,SCENE1\n"
    "Top 6,6,SCENE1:L1\nTop 7,7,SCENE1\nEND\nALLEND\n";
const char kMapctrl[] = "1,300,100,120,SCENE1\n2,301,300,120,SCENE2\n3,302,500,120,SCENE1:L1\n:END\n";

class ExtrasScreensTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  void Start(const std::string& main, Scripts extra = {}) {
    Scripts scripts = {{"main", main},
                       {"seltree", kSeltree},
                       {"mapctrl", kMapctrl},
                       {"SCENE1", "One.\\\n:L1\nOne at L1.\\\n"},
                       {"SCENE2", "Two.\\\n"}};
    for (auto& s : extra) scripts.push_back(s);
    WriteScriptArchive(folder.path() / "gz_data.gmz", scripts);
    WritePictureArchive(folder.path() / "gz_gra.gmz",
                        {{"BG01", Bands(30)},
                         {"BG02", Bands(140)},
                         {"tree_base", OpaqueStacked(800, 296, 60, 30, 20)},
                         {"treelv1", OpaqueStacked(200, 40, 0, 90, 160)},
                         {"tree1a", OpaqueStacked(280, 44, 90, 90, 90)},
                         {"tree1b", OpaqueStacked(280, 44, 40, 160, 220)},
                         {"tree2a", OpaqueStacked(330, 44, 110, 80, 60)},
                         {"tree2b", OpaqueStacked(330, 44, 60, 200, 120)},
                         {"tree3a", OpaqueStacked(330, 44, 80, 60, 110)},
                         {"tree3b", OpaqueStacked(330, 44, 120, 220, 60)},
                         {"map_base1", Bands(80)},
                         {"map_base2", Bands(200)},
                         {"mpi11", OpaqueSideBySide(72, 72, 0, 0, 200)},
                         {"mpi12", OpaqueSideBySide(72, 72, 0, 200, 255)},
                         {"mpi21", OpaqueSideBySide(72, 72, 0, 200, 0)},
                         {"mpi22", OpaqueSideBySide(72, 72, 100, 255, 100)},
                         {"mpi31", OpaqueSideBySide(72, 72, 200, 0, 0)},
                         {"mpi32", OpaqueSideBySide(72, 72, 255, 100, 100)},
                         {"map_act", OpaqueSideBySide(20, 20, 255, 255, 255)},
                         {"day01", OpaqueStacked(60, 30, 10, 10, 250)},
                         {"day02", OpaqueStacked(60, 30, 250, 10, 10)},
                         {"plug_0", Solid(800, 600, 50, 50, 50)},
                         {"plug_1", Solid(800, 600, 150, 150, 150)},
                         {"plug_2", Solid(800, 600, 0, 220, 220)},
                         {"plug_exp", Solid(616, 28 * 23, 0, 0, 120)}});
    StartEngine(host, form);
  }
  static InputCommand Mouse(InputCommand::Kind kind, int x, int y) {
    InputCommand c;
    c.kind = kind, c.a = x, c.b = y, c.hasPosition = true;
    return c;
  }
  void Send(std::vector<InputCommand> commands, uint32_t ms = 60) {
    host.SetInput(std::move(commands));
    host.Run(ms);
  }
  std::string Page() { return PageTextUtf8(form.TextWindow, false); }

  TempFolder settings, folder;
  FrameAtHost host;
  TForm1 form{host, folder.path()};
  GoldenFrames golden{kGoldenFile, "# name, FNV-1a 64 of the window's BGR bytes. Rewritten by the ExtrasScreens tests with\n"
                                   "# GLOMIX_UPDATE_GOLDEN=1.\n"};
};

TEST_F(ExtrasScreensTest, FlowchartShowsChildrenOfTheHoveredEntryAndCallsTheChosenTarget) {
  Start("*bg BG01\n*seltree 0\nBack in main.\\\n");
  host.Run(1500);
  ASSERT_EQ(form.State.ChoiceKind, 6);
  EXPECT_EQ(form.FlowchartScreen.OpenTree(), 0);
  EXPECT_EQ(form.FlowchartScreen.LeftRows(), 2);
  // The first chapter's children are its depth-1 entries; the deeper one is skipped.
  Send({Mouse(InputCommand::Move, 200, 370)});
  EXPECT_EQ(form.FlowchartScreen.Hover(), 1);
  EXPECT_EQ(form.FlowchartScreen.RightRows(), 2);
  EXPECT_EQ(form.FlowchartScreen.SelectedTarget(), "SCENE1");
  // Below the children, on the way to the right column, they stay.
  Send({Mouse(InputCommand::Move, 500, 500)});
  EXPECT_EQ(form.FlowchartScreen.Hover(), 1);
  EXPECT_EQ(form.FlowchartScreen.RightRows(), 2);
  Send({Mouse(InputCommand::Move, 500, 352 + 46 + 20)});
  EXPECT_EQ(form.FlowchartScreen.Hover(), 7);
  EXPECT_EQ(form.FlowchartScreen.SelectedTarget(), "SCENE2");
  golden.Add("flowchart_hover_right_row", host.WindowImage());
  // A main entry followed by no sub-entry shows nothing on the right.
  Send({Mouse(InputCommand::Move, 200, 352 + 46 + 20)});
  EXPECT_EQ(form.FlowchartScreen.Hover(), 2);
  EXPECT_EQ(form.FlowchartScreen.RightRows(), 0);
  Send({Mouse(InputCommand::Move, 200, 370), Mouse(InputCommand::Move, 500, 352 + 20)});
  ASSERT_EQ(form.FlowchartScreen.SelectedTarget(), "SCENE1:L1");

  Send({Mouse(InputCommand::Click, 500, 352 + 20)}, 2000);
  EXPECT_EQ(form.State.ChoiceKind, 0);
  EXPECT_EQ(form.Script.CallDepth, 1);
  EXPECT_EQ(form.Script.CallStack[0].ScriptName, "main");
  EXPECT_EQ(form.Script.CurrentScriptName, "SCENE1");
  EXPECT_NE(Page().find("One at L1."), std::string::npos);
  // The called script's end returns to the line after `seltree`.
  Send({Mouse(InputCommand::Click, 400, 200)}, 1500);
  EXPECT_EQ(form.Script.CallDepth, 0);
  EXPECT_NE(Page().find("Back in main."), std::string::npos);
  golden.Check();
}

// The sixth row of each column begins at y 582: its picture would leave the stage and is not drawn,
// but its title shows above the bottom edge, and there it lights and chooses as the rows above do.
// A seventh lies below the stage.
TEST_F(ExtrasScreensTest, FlowchartSixthRowsAtTheStagesBottomEdgeAnswerThePointer) {
  Start("*seltree 1\nBack in main.\\\n");
  host.Run(1500);
  ASSERT_EQ(form.State.ChoiceKind, 6);
  ASSERT_EQ(form.FlowchartScreen.LeftRows(), 7);
  // Whether the window's strip of the sixth row (x from `left`, 330 wide) shows `look`.
  auto sixthRowShows = [&](const Surface& look, int left) {
    for (int y = 582; y < 600; ++y) {
      if (std::memcmp(host.WindowImage().Row(y) + left * 3, look.Row(y) + left * 3, 280 * 3) != 0) return false;
    }
    return true;
  };
  ASSERT_FALSE(sixthRowShows(form.SceneSurface, 100));  // its lit title differs from the normal one
  Send({Mouse(InputCommand::Move, 230, 595)});
  EXPECT_EQ(form.FlowchartScreen.Hover(), 11);
  EXPECT_EQ(form.FlowchartScreen.SelectedTarget(), "SCENE1:L1");
  EXPECT_TRUE(sixthRowShows(form.SceneSurface, 100));
  // Leaving it for the first chapter puts its normal look back and shows seven branches.
  Send({Mouse(InputCommand::Move, 230, 370)});
  EXPECT_EQ(form.FlowchartScreen.Hover(), 1);
  EXPECT_TRUE(sixthRowShows(form.StageSurface, 100));
  ASSERT_EQ(form.FlowchartScreen.RightRows(), 7);
  ASSERT_FALSE(sixthRowShows(form.BackgroundSurface, 380));  // the sixth branch's title
  Send({Mouse(InputCommand::Move, 560, 595)});
  EXPECT_EQ(form.FlowchartScreen.Hover(), 12);
  EXPECT_EQ(form.FlowchartScreen.SelectedTarget(), "SCENE2");
  EXPECT_TRUE(sixthRowShows(form.SceneSurface, 380));
  EXPECT_NE(DumpStateJson(form).find("\"flowchartHover\":12"), std::string::npos);
  // A chapter of one branch clears the rest of the right column, its sixth row too.
  Send({Mouse(InputCommand::Move, 230, 370 + 46)});
  EXPECT_EQ(form.FlowchartScreen.Hover(), 2);
  EXPECT_EQ(form.FlowchartScreen.RightRows(), 1);
  EXPECT_TRUE(sixthRowShows(form.BackgroundSurface, 380));

  Send({Mouse(InputCommand::Move, 230, 370), Mouse(InputCommand::Move, 560, 595), Mouse(InputCommand::Click, 560, 595)},
       2000);
  EXPECT_EQ(form.State.ChoiceKind, 0);
  EXPECT_EQ(form.Script.CurrentScriptName, "SCENE2");
  EXPECT_NE(Page().find("Two."), std::string::npos);
}

TEST_F(ExtrasScreensTest, FlowchartOutOfRangeTreesShowNothingAndAFullCallStackKeepsItsNineFrames) {
  Start("*seltree 12\n*seltree 5\nStill playing.\\\n*seltree 0\nAfter.\\\n");
  host.Run(800);
  EXPECT_EQ(form.FlowchartScreen.OpenTree(), -1);
  EXPECT_NE(Page().find("Still playing."), std::string::npos);
  Send({Mouse(InputCommand::Click, 400, 200)}, 1500);
  ASSERT_EQ(form.State.ChoiceKind, 6);

  form.Script.CallDepth = kCallStackSize;
  for (int i = 0; i < kCallStackSize; ++i) form.Script.CallStack[i] = {"FRAME" + std::to_string(i), i};
  Send({Mouse(InputCommand::Move, 200, 370), Mouse(InputCommand::Click, 200, 370)}, 2000);
  EXPECT_EQ(form.State.ChoiceKind, 0);
  EXPECT_EQ(form.Script.CallDepth, kCallStackSize);
  EXPECT_EQ(form.Script.CallStack[kCallStackSize - 1].ScriptName, "FRAME8");
  EXPECT_EQ(form.Script.CurrentScriptName, "main");
  EXPECT_NE(Page().find("After."), std::string::npos);
}

TEST_F(ExtrasScreensTest, MapShowsLocationsByTheirValuesLightsTheHoveredOneAndCallsIt) {
  Start("!S300=1\n!S302=1\n!S142=1\n!S004=1\n!S110=2\n*bg BG01\n*map\nBack in main.\\\n");
  // A pointer resting on the first icon lights it once the map is shown.
  Send({Mouse(InputCommand::Move, 130, 150)}, 2000);
  ASSERT_EQ(form.State.ScreenMode, Screen::Map);
  EXPECT_TRUE(form.MapView.Shown(form, 1));
  EXPECT_FALSE(form.MapView.Shown(form, 2));
  EXPECT_TRUE(form.MapView.Shown(form, 3));
  EXPECT_EQ(form.MapView.Hover(), 1);
  const Surface& window = host.WindowImage();
  EXPECT_EQ(At(window, 130, 150), Drawn(0, 200, 255));     // lit icon 1
  EXPECT_EQ(At(window, 520, 150), Drawn(200, 0, 0));       // icon 3 in its normal look
  EXPECT_EQ(At(window, 320, 150), At(Bands(80), 320, 150));  // hidden location 2: the map itself
  EXPECT_EQ(At(window, 20, 20), Drawn(250, 10, 10));       // the day picture of day 2
  // S142 = 1: three action markers.
  EXPECT_EQ(At(window, 664 + 26 * 2 + 5, 535), Drawn(255, 255, 255));
  EXPECT_NE(At(window, 664 + 26 * 3 + 5, 535), Drawn(255, 255, 255));
  golden.Add("map_location_1_lit", window);
  // None used, or fewer than none down to the fewest a number holds: four markers.
  for (const int32_t used : {0, -5, INT32_MIN}) {
    form.Banks.S(142) = used;
    form.MapView.Open(form);
    EXPECT_EQ(At(window, 664 + 26 * 3 + 5, 535), Drawn(255, 255, 255)) << used;
  }
  // A hidden location is not hit.
  Send({Mouse(InputCommand::Move, 330, 150)});
  EXPECT_EQ(form.MapView.Hover(), 0);
  Send({Mouse(InputCommand::Click, 330, 150)});
  EXPECT_EQ(form.State.ScreenMode, Screen::Map);

  Send({Mouse(InputCommand::Move, 530, 150), Mouse(InputCommand::Click, 530, 150)}, 1500);
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  EXPECT_EQ(form.Script.CallDepth, 1);
  EXPECT_NE(Page().find("One at L1."), std::string::npos);
  // In play the day stays in the corner of the scene while S004 is set, and goes with it.
  form.SetBackground("BG02");
  form.ComposeScene();
  form.ComposeScreen();
  EXPECT_EQ(At(form.StageSurface, 20, 20), Drawn(250, 10, 10));
  form.Banks.S(4) = 0;
  form.ComposeScreen();
  EXPECT_NE(At(form.StageSurface, 20, 20), Drawn(250, 10, 10));
  golden.Check();
}

TEST_F(ExtrasScreensTest, MapSavedGameSaysSoAndResumesAtTheMapLine) {
  Start("!S300=1\n*bg BG01\n*map\n");
  host.Run(1500);
  ASSERT_EQ(form.State.ScreenMode, Screen::Map);
  ASSERT_TRUE(form.SaveGame(3, true));
  const int32_t mapLine = form.Script.LineStart;
  form.Script.ReadPos = 0;
  ASSERT_TRUE(form.LoadGame(3, true));
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  EXPECT_EQ(form.Script.ReadPos, mapLine);
  SlotSummary slot;
  ASSERT_TRUE(form.Saves.Folder.ReadSummary(3, &slot));
  EXPECT_NE(slot.Description.find("(Map)"), std::string::npos);
}

TEST_F(ExtrasScreensTest, PlugBoardLightsShownItemsAndClosesOnItsCloseRegionOrAnyRightPress) {
  Start("!S119=1\n*bg BG01\nWaiting.\\\n");
  host.Run(1000);
  const Surface before = form.StageSurface;
  form.PlugBoardScreen.Open(form);
  ASSERT_EQ(form.State.ScreenMode, Screen::PlugBoard);
  EXPECT_EQ(form.State.MenuLock, 1);
  Send({Mouse(InputCommand::Move, 100, 40)});
  EXPECT_EQ(form.PlugBoardScreen.Hover(), 1);
  EXPECT_EQ(At(host.WindowImage(), 100, 40), (Pixel{0, 220, 220}));
  EXPECT_EQ(At(host.WindowImage(), 20, 560), (Pixel{0, 0, 120}));  // its explanation
  golden.Add("plug_board_item_1", host.WindowImage());
  Send({Mouse(InputCommand::Move, 100, 80)});  // item 2 is not shown
  EXPECT_EQ(form.PlugBoardScreen.Hover(), 0);
  EXPECT_EQ(At(host.WindowImage(), 20, 560), (Pixel{50, 50, 50}));
  Send({Mouse(InputCommand::Click, 100, 40)});
  EXPECT_EQ(form.State.ScreenMode, Screen::PlugBoard);
  Send({Mouse(InputCommand::Click, 700, 560)}, 1000);
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  EXPECT_EQ(form.State.MenuLock, 0);
  EXPECT_EQ(form.StageSurface.pixels, before.pixels);

  form.PlugBoardScreen.Open(form);
  Send({Mouse(InputCommand::RightClick, 100, 300)}, 1000);
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  golden.Check();
}

// F3 stands for quick button 11 (the bar draws no place for it): the runner's key opens the board,
// the state dump shows it open and the item under the pointer; where saving is not allowed
// (S000 = 2) the key does nothing.
TEST_F(ExtrasScreensTest, F3OpensThePlugBoardAndTheStateDumpShowsItAndItsHover) {
  Start("!S000=0\n!S119=1\n*bg BG01\nWaiting.\\\n");
  host.Run(1000);
  auto dumped = [&](const std::string& member) { return DumpStateJson(form).find(member) != std::string::npos; };
  ASSERT_TRUE(dumped("\"plugBoardOpen\":0"));
  SendInput(host, "key F3\nwait 1000\nmove 100 40\n");
  host.Run(1100);
  EXPECT_EQ(form.State.ScreenMode, Screen::PlugBoard);
  EXPECT_TRUE(dumped("\"plugBoardOpen\":1"));
  EXPECT_TRUE(dumped("\"plugBoardHover\":1"));
  SendInput(host, "click 700 560\n");
  host.Run(1000);
  EXPECT_TRUE(dumped("\"plugBoardOpen\":0"));
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);

  form.Banks.S(0) = 2;
  SendInput(host, "key F3\n");
  host.Run(1000);
  EXPECT_TRUE(dumped("\"plugBoardOpen\":0"));
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
}

TEST_F(ExtrasScreensTest, StaffRollWaitsCountFromTheirTimeBaseOnTheVirtualClock) {
  Start("", {{"ROLL1", "*WAIT 30\n*RESET\n*GRA BG01,1\n*WAIT 50\n"},
             {"ROLL2", "*RESET\n*GRA BG01,1\n*WAIT 5\n"},
             {"ROLL3", "*GRA BG02,2\n"}});
  host.Run(100);
  struct Case { const char* roll; uint32_t least, most; };
  // A WAIT before the first RESET only sets the time base; WAIT 50 ends five seconds after the
  // RESET, however long the fade between took; a WAIT already past ends at once; effect 2 fades
  // at half the speed of effect 1 (about 16 and 32 periods of 30 ms).
  for (const Case& c : {Case{"ROLL1", 5000, 5100}, Case{"ROLL2", 450, 700}, Case{"ROLL3", 900, 1100}}) {
    const uint32_t start = host.Now();
    form.StaffRollScreen.Play(form, c.roll);
    const uint32_t took = host.Now() - start;
    EXPECT_GE(took, c.least) << c.roll;
    EXPECT_LE(took, c.most) << c.roll;
    EXPECT_EQ(form.State.ScreenMode, Screen::Play) << c.roll;
  }
}

TEST_F(ExtrasScreensTest, StaffRollPutsCentredTextInItsWindowAndErasesIt) {
  Start("*roll CREDITS\nAfter the roll.\\\n",
        {{"CREDITS",
          "*GRA BG02,0\n*WIN 100,100,700,300\n*CENTER XY\nOld block\n*RESET\n"
          "Staff\nRoll\n*PUT 1\n*WAIT 30\n*ERA 1\n*WAIT 40\n*WIN -100,500,900,700\n*CENTER R\nEdge\n*PUT 0\n*WAIT 50\n"}});
  host.shotAt = 2000;  // the block stands in its window, between the fade in and the wait's end
  const uint32_t start = host.Now();
  host.Run(100);
  EXPECT_GE(host.Now() - start, 12000u);
  ASSERT_GT(host.shot.width, 0);
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  // Only the last block shows: white ink inside the window, the picture around it.
  const Surface& shot = host.shot;
  int inkInside = 0, changedOutside = 0;
  const Surface plain = Bands(140);
  for (int y = 0; y < 600; y += 2) {
    for (int x = 0; x < 800; x += 2) {
      const bool inside = x >= 100 && x < 700 && y >= 100 && y < 300;
      if (inside && At(shot, x, y) == (Pixel{255, 255, 255})) ++inkInside;
      if (!inside && !(At(shot, x, y) == At(plain, x, y))) ++changedOutside;
    }
  }
  EXPECT_GT(inkInside, 20);
  EXPECT_EQ(changedOutside, 0);
  golden.Add("staff_roll_at_2000ms", shot);
  // The last block, right-aligned in a window cut to the stage, stays on the stage.
  int inkRight = 0;
  for (int y = 500; y < 600; ++y) {
    for (int x = 600; x < 800; ++x) inkRight += At(form.StageSurface, x, y) == (Pixel{255, 255, 255});
  }
  EXPECT_GT(inkRight, 5);
  host.Run(1000);
  EXPECT_NE(Page().find("After the roll."), std::string::npos);
  golden.Check();
}

// Every frame of a text longer than a thousand lines shows the rows of the whole text drawn in one
// strip, across the bands the scroll draws it in, and the scroll ends at the text's own end.
TEST_F(ExtrasScreensTest, TextScrollOfAnyLengthShowsEveryRowOfItsText) {
  constexpr int kLines = 1100, kWidth = 420, kShownRows = 560;
  std::string lines;
  for (int i = 1; i <= kLines; ++i) lines += "Line " + std::to_string(i) + "\n";
  Start("*sroll\nAfter.\\\n", {{"sroll", lines + "}\n"}});
  form.Banks.E.Set(999, true);
  GlyphRenderer gothic;
  gothic.OpenFace("\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", form.Settings.FONTBold != 0);  // ＭＳ ゴシック
  Surface whole(kWidth, kLines * 24 + kShownRows);
  for (int i = 0; i < kLines; ++i) gothic.DrawLine("Line " + std::to_string(i + 1), 20, &whole, 0, i * 24, kWhite);
  int checked = 0, wrong = 0;
  host.presented = [&](const Rect& area) {
    if (area.x != 270 || area.y != 20 || area.w != kWidth || area.h != kShownRows) return;
    ++checked;
    const int top = form.TextScrollScreen.Position();
    for (int y = 0; y < kShownRows; ++y) {
      if (std::memcmp(host.WindowImage().Row(20 + y) + 270 * 3, whole.Row(top + y), kWidth * 3) != 0) {
        ++wrong;
        break;
      }
    }
  };
  // Twenty seconds of scrolling (past the first band's end at row 576), then a click ends it.
  InputCommand wait;
  wait.kind = InputCommand::Wait, wait.a = 20000;
  host.SetInput({wait, Mouse(InputCommand::Click, 400, 300)});
  host.Run(100);
  host.presented = nullptr;
  EXPECT_EQ(form.TextScrollScreen.LineCount(), kLines);
  EXPECT_EQ(form.TextScrollScreen.Position(), kLines * 24 - 240);
  EXPECT_GT(checked, 600);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
}

TEST_F(ExtrasScreensTest, TextScrollEndsWithItsLastTenLinesOnTopAndAClickEndsItOnlyOnceAllowed) {
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "Line " + std::to_string(i) + "\n";
  Start("*sroll\nAfter.\\\n", {{"sroll", lines + "}\nNot shown\n"}});
  form.Banks.E.Set(999, false);  // the system data of this process's earlier tests may have set it
  InputCommand wait;
  wait.kind = InputCommand::Wait, wait.a = 3000;
  host.SetInput({wait, Mouse(InputCommand::Click, 400, 300)});
  const uint32_t start = host.Now();
  host.Run(100);
  EXPECT_EQ(form.TextScrollScreen.LineCount(), 30);
  EXPECT_EQ(form.TextScrollScreen.Position(), 480);
  EXPECT_GE(host.Now() - start, 480u * 30u);
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  EXPECT_EQ(form.State.MenuLock, 0);
  // Below the last line the window shows black.
  for (int y = 20 + 240; y < 580; y += 7) EXPECT_EQ(At(host.WindowImage(), 300, y), (Pixel{})) << y;

  form.Banks.E.Set(999, true);
  host.SetInput({wait, Mouse(InputCommand::Click, 400, 300)});
  const uint32_t again = host.Now();
  form.TextScrollScreen.Play(form);
  EXPECT_EQ(form.TextScrollScreen.Position(), 480);  // the end is drawn once more after the skip
  EXPECT_LT(host.Now() - again, 3200u);
}

}  // namespace
}  // namespace glomix::testing
