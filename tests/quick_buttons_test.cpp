// The quick-button bar in the text window: its look (normal, hovered, pressed, hidden by a
// script, the auto bar's gauge), the hover rules, every function key's effect, skipping that stops
// at unread text, and the automatic advance's pace in virtual time.
//
// Golden frames live in tests/golden/quick_buttons.txt as hashes. To rewrite them after a
// deliberate change run
//   GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='QuickButtons*'
// and add GLOMIX_GOLDEN_PNG_DIR=/some/folder to look at the frames.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "gfx/png_file.h"
#include "platform/text_encoding.h"
#include "golden_frames.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/quick_buttons.txt");

// The window at (20, 420): the bar stands at (611, 423), the auto bar at (694, 420).
constexpr int kWindowX = 20, kWindowY = 420;
constexpr int kBarX = kWindowX + 591, kBarY = kWindowY + 3, kAutoX = kWindowX + 674;

const char kConfig[] =
    "TITLE:Bar\nTXW_OFS_X:20\nTXW_OFS_Y:420\nTXW_SIZE_X:760\nTXW_SIZE_Y:170\nTXW_COLOR_R:0\n"
    "TXW_COLOR_G:0\nTXW_COLOR_B:64\nTXW_ALPHA:160\nFONT_NAME:ＭＳ ゴシック\nFONT_SIZE:22\n"
    "TX_OFS_X:10\nTX_OFS_Y:8\nTX_PITCH_X:12\nTX_PITCH_Y:36\nMOJI_MAX_X:40\nMOJI_MAX_Y:4\n"
    "CLICK_WAIT_OFS_X:740\nCLICK_WAIT_OFS_Y:560\nCLICK_WAIT_SIZE_X:24\nCLICK_WAIT_SIZE_Y:24\n"
    "CLICK_WAIT_PAT:1\nCLICK_WAIT_TIMING:0\nEND\n";

// "sys_qbtn": three bands of 119 rows; a band's colour says which band it is (blue 60, 140, 220)
// and the row which button (green); coverage 78 columns to the right, opaque except for the four
// outermost columns of each side.
Surface BarPicture(int width = 158, int height = 357) {
  Surface s(width, height);
  for (int y = 0; y < height; ++y) {
    const int band = y / 119, row = y % 119;
    for (int x = 0; x < width; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      if (x < 78) p[0] = uint8_t(60 + 80 * band), p[1] = uint8_t(20 + (row / 17) * 30), p[2] = uint8_t(x * 3);
      if (x >= 78) std::memset(p, x - 78 >= 4 && x - 78 < 76 ? 255 : 0, 3);
    }
  }
  return s;
}

// The auto bar's frame (orange, 24 x 125) and the gauge (green, 24 x 118), each double width.
Surface SideBySide(int w, int h, uint8_t b, uint8_t g, uint8_t r) { return OpaqueSideBySide(w, h, b, g, r); }

class BarForm : public TForm1 {
 public:
  using TForm1::TForm1;
  using TForm1::ComposeWindowImage;
  using TForm1::DrawQuickButtons;
  using TForm1::InvalidateWindowImage;
  using TForm1::QuickButtonClick;
  using TForm1::QuickButtonHover;
  using TForm1::QuickButtonKey;
  std::vector<std::string> calls;
  std::vector<std::pair<uint32_t, uint32_t>> pageTurns;  // (tick, virtual ms) of each new page
  Surface shownAtSave;                                   // the window while the quick save ran

 protected:
  void Note(const std::string& what) { calls.push_back(what); }

 public:
  void QuickSave() override {
    Note("QuickSave");
    host().CaptureWindow(shownAtSave);
  }
  void OpenBacklog() override { Note("OpenBacklog S065=" + std::to_string(Banks.S(65))); }
  void OpenConfigScreen() override { Note("OpenConfigScreen"); }
  void OpenPlugBoard() override { Note("OpenPlugBoard"); }
  void OpenSaveDialog(bool saving) override { Note(saving ? "TForm9" : "LoadDialog"); }
  void ReplayLastVoice() override { Note("ReplayLastVoice"); }
  void HideTextWindow() override {
    Note("HideTextWindow");
    TForm1::HideTextWindow();
  }
  void PlaySystemSound(const char* name) override { Note(std::string("Sound ") + name); }
  void PageReviewBack() override { Note("PageReviewBack"); }
  void PageReviewForward() override { Note("PageReviewForward"); }
  void NewPage() override {
    pageTurns.emplace_back(State.TickCounter, host().Now());
    TForm1::NewPage();
  }
};

class QuickButtonsTest : public ::testing::Test {
 protected:
  void Start(const std::string& mainUtf8, const Pictures& extra = {}, const Scripts& sections = {}) {
    Scripts scripts = {{"_config", Utf8ToSjis(kConfig)}, {"main", Utf8ToSjis(mainUtf8)}};
    scripts.insert(scripts.end(), sections.begin(), sections.end());
    WriteScriptArchive(folder.path() / "gz_data.gmz", scripts);
    Surface background(800, 600);
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        uint8_t* p = background.Row(y) + x * 3;
        p[0] = uint8_t(90 + x / 8), p[1] = uint8_t(60 + y / 6), p[2] = uint8_t(40 + (x + y) / 16);
      }
    }
    Pictures pictures = {{"BG01", background},
                         {"sys_tw", OpaqueStacked(760, 170, 96, 32, 16)},
                         {"sys_tw1", Solid(760, 170, 255, 255, 255)}};
    if (extra.empty()) {
      pictures.push_back({"sys_qbtn", BarPicture()});
      pictures.push_back({"sys_autobar", SideBySide(24, 125, 0, 128, 255)});
      pictures.push_back({"sys_auto", SideBySide(24, 118, 0, 255, 0)});
    }
    pictures.insert(pictures.end(), extra.begin(), extra.end());
    WritePictureArchive(folder.path() / "gz_gra.gmz", pictures);
    form.Settings.Seen = 1;
    StartEngine(host, form);
    form.Banks.S(28) = 1;
  }
  // Runs until the script waits for a click (at most `limit` ms).
  void RunToWait(uint32_t limit = 5000) {
    for (uint32_t t = 0; t < limit && form.State.WaitState == 0; t += 20) host.Run(20);
  }
  void Move(int x, int y) {
    host.SetInput({Mouse(InputCommand::Move, x, y)});
    host.Run(30);
  }
  static InputCommand Mouse(InputCommand::Kind kind, int x, int y) {
    InputCommand c;
    c.kind = kind, c.a = x, c.b = y, c.hasPosition = true;
    return c;
  }
  int32_t& S(int n) { return form.Banks.S(n); }
  Pixel Shown(int x, int y) { return At(host.WindowImage(), x, y); }

  void Frame(const std::string& name, const Surface& shown) { golden.Add(name, shown); }
  void CheckGolden() { golden.Check(); }

  TempFolder folder;
  HeadlessHost host;
  BarForm form{host, folder.path()};
  GoldenFrames golden{kGoldenFile, "# name, FNV-1a 64 of the window's BGR bytes. Rewritten by the QuickButtons tests with\n"
                                   "# GLOMIX_UPDATE_GOLDEN=1.\n"};
};

// Band colours of "sys_qbtn" as they show through the opaque middle of a button (full coverage
// blends to within one step of the colour).
constexpr uint8_t kNormalBlue = 60, kHoveredBlue = 140, kActiveBlue = 220;
bool Near(int a, int b) { return std::abs(a - b) <= 1; }
bool Near(Pixel p, Pixel q) { return Near(p.b, q.b) && Near(p.g, q.g) && Near(p.r, q.r); }

TEST_F(QuickButtonsTest, TheBarIsDrawnHoveredAndPressedInTheWindow) {
  Start("*bg BG01\nSome text on the page.\\\n");
  RunToWait();
  ASSERT_EQ(form.State.WaitState, 1);
  // Seven buttons in their rows: hide on top, backlog at the bottom, all in the normal band.
  for (int row = 0; row < 7; ++row) EXPECT_TRUE(Near(Shown(kBarX + 40, kBarY + row * 17 + 8).b, kNormalBlue)) << row;
  // The edges' coverage is 0: the window shows through.
  const Pixel edge = At(form.StageSurface, kBarX + 1, kBarY + 8);
  EXPECT_FALSE(Near(edge.b, kNormalBlue));
  Frame("bar_normal", host.WindowImage());

  Move(kBarX + 40, kBarY + 17 + 8);  // quick save
  EXPECT_EQ(form.QuickBar.HoveredButton, 4);
  EXPECT_EQ(S(63), 1);
  EXPECT_TRUE(Near(Shown(kBarX + 40, kBarY + 17 + 8).b, kHoveredBlue));
  EXPECT_TRUE(Near(Shown(kBarX + 40, kBarY + 8).b, kNormalBlue));
  Frame("bar_hover_save", host.WindowImage());

  // The click shows the button pressed while the save runs, then normal again.
  host.SetInput({Mouse(InputCommand::Click, kBarX + 40, kBarY + 17 + 8)});
  host.Run(100);
  ASSERT_EQ(form.calls, std::vector<std::string>{"QuickSave"});
  EXPECT_TRUE(Near(At(form.shownAtSave, kBarX + 40, kBarY + 17 + 8).b, kActiveBlue));
  Frame("bar_pressed_save", form.shownAtSave);
  EXPECT_TRUE(Near(Shown(kBarX + 40, kBarY + 17 + 8).b, kNormalBlue));
  EXPECT_EQ(form.QuickBar.HoveredButton, 0);
  EXPECT_EQ(form.State.WaitState, 1);  // the bar took the click; the page still waits

  // The window image keeps the bar: a new page and a fresh composition show it the same.
  const Surface before = host.WindowImage();
  form.InvalidateWindowImage();
  form.ComposeWindowImage();
  form.NewPage();
  for (int y = kBarY; y < kBarY + 119; ++y) {
    ASSERT_EQ(std::memcmp(host.WindowImage().Row(y) + kBarX * 3, before.Row(y) + kBarX * 3, 80 * 3), 0) << y;
  }

  // A state a script sets with bit 3 lets the window show through until the next hover.
  S(62) = 8;
  form.DrawQuickButtons(1);
  const Pixel under = At(form.TextWindow.WindowImage, 591 + 40, 3 + 8);
  EXPECT_FALSE(Near(Shown(kBarX + 40, kBarY + 8).b, kNormalBlue));
  EXPECT_EQ(Shown(kBarX + 40, kBarY + 8), under);
  Frame("bar_hide_button_hidden", host.WindowImage());
  Move(300, 100);
  EXPECT_EQ(S(62), 0);
  Move(kBarX + 40, kBarY + 17 + 8);  // the next drawing shows it again
  EXPECT_TRUE(Near(Shown(kBarX + 40, kBarY + 8).b, kNormalBlue));
  CheckGolden();
}

TEST_F(QuickButtonsTest, TheAutoGaugeShowsTheLevelAndOutOfRangeLevelsShowTheNearestOne) {
  Start("*bg BG01\nSome text.\\\n");
  RunToWait();
  auto gaugeTop = [&] {
    // The first row from the top whose middle column is the gauge's green, not the frame's orange.
    for (int y = 0; y < 125; ++y) {
      if (Near(Shown(kAutoX + 10, kWindowY + y), Pixel{0, 255, 0})) return y;
    }
    return -1;
  };
  const Surface windowWithoutAuto = host.WindowImage();
  struct Case {
    int32_t level;
    int top;
    const char* frame;
  };
  const Case cases[] = {{1, 8, "auto_level_1"}, {10, 107, "auto_level_10"}, {5, 52, nullptr},
                        {-3, 8, nullptr}, {15, 107, nullptr}, {INT32_MIN, 8, nullptr}};
  for (const Case& c : cases) {
    S(26) = c.level;
    form.DrawQuickButtons(1);
    EXPECT_EQ(gaugeTop(), c.top) << c.level;
    EXPECT_EQ(S(61), 2) << c.level;
    EXPECT_TRUE(Near(Shown(kAutoX + 10, kWindowY + 2), Pixel{0, 128, 255})) << c.level;  // the frame
    EXPECT_TRUE(Near(Shown(kAutoX + 10, kWindowY + 117), Pixel{0, 255, 0})) << c.level;
    EXPECT_TRUE(Near(Shown(kAutoX + 10, kWindowY + 118), Pixel{0, 128, 255})) << c.level;
    if (c.frame) Frame(c.frame, host.WindowImage());
  }
  // Auto off: the indicator goes out and the window under the auto bar comes back.
  S(26) = 0;
  form.DrawQuickButtons(1);
  EXPECT_EQ(S(61), 0);
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(windowWithoutAuto));
  CheckGolden();
}

TEST_F(QuickButtonsTest, PicturesSmallerThanTheBarNeedsAreRefusedAndNothingIsDrawn) {
  // A bar picture two columns short of its coverage, and a gauge one row short.
  Start("*bg BG01\nSome text.\\\n", {{"sys_qbtn", BarPicture(156, 357)},
                                     {"sys_autobar", SideBySide(24, 125, 0, 128, 255)},
                                     {"sys_auto", SideBySide(24, 117, 0, 255, 0)}});
  RunToWait();
  EXPECT_FALSE(form.QuickBar.HasBar());
  EXPECT_TRUE(form.QuickBar.HasAutoBar());
  for (int row = 0; row < 7; ++row) {
    const Pixel p = Shown(kBarX + 40, kBarY + row * 17 + 8);
    EXPECT_FALSE(Near(p.b, kNormalBlue)) << row;
    EXPECT_EQ(p, At(form.TextWindow.WindowImage, 591 + 40, 3 + row * 17 + 8)) << row;
  }
  S(26) = 3;
  form.DrawQuickButtons(1);
  for (int y = 0; y < 125; ++y) EXPECT_FALSE(Near(Shown(kAutoX + 10, kWindowY + y), Pixel{0, 255, 0})) << y;
  EXPECT_TRUE(Near(Shown(kAutoX + 10, kWindowY + 50), Pixel{0, 128, 255}));  // the frame alone
}

TEST_F(QuickButtonsTest, HoverLightsOnlyWhatCanBeDoneNow) {
  Start("*bg BG01\nSome text.\\\n");
  RunToWait();
  auto hover = [&](int x, int y) {
    form.QuickButtonHover(x, y);
    return form.QuickBar.HoveredButton;
  };
  const int skipY = kBarY + 85 + 8, voiceY = kBarY + 51 + 8, saveY = kBarY + 17 + 8, logY = kBarY + 102 + 8;
  // The close box in the window's top-right corner counts as the hide button.
  EXPECT_EQ(hover(kWindowX + 728, kWindowY + 1), 3);
  EXPECT_EQ(hover(kWindowX + 743, kWindowY + 16), 3);
  EXPECT_EQ(hover(kWindowX + 744, kWindowY + 16), 0);
  EXPECT_EQ(hover(kWindowX + 735, kWindowY + 8), 3);
  EXPECT_TRUE(form.QuickButtonClick(kWindowX + 735, kWindowY + 8));  // a click there hides the window
  EXPECT_EQ(form.State.ScreenMode, Screen::TextHidden);
  host.SetInput({Mouse(InputCommand::Click, 300, 100)});  // and the next click brings it back
  host.Run(30);
  ASSERT_EQ(form.State.ScreenMode, Screen::Play);
  form.calls.clear();
  // Skip cannot be hovered over text not read before while read text is skipped only.
  form.State.AlreadyRead = 0;
  EXPECT_EQ(hover(kBarX + 40, skipY), 0);
  form.Settings.Seen = 0;
  EXPECT_EQ(hover(kBarX + 40, skipY), 1);
  form.Settings.Seen = 1;
  form.State.AlreadyRead = 1;
  EXPECT_EQ(hover(300, 100), 0);
  EXPECT_EQ(hover(kBarX + 40, skipY), 1);
  EXPECT_EQ(S(60), 1);
  // A scene replay keeps quick save and load dark; the keys still act.
  S(0) = 0;
  form.State.ReplayMode = 1;
  EXPECT_EQ(hover(kBarX + 40, saveY), 0);
  form.QuickButtonKey(Key::F1 + 11);
  EXPECT_EQ(form.calls, std::vector<std::string>{"QuickSave"});
  form.State.ReplayMode = 0;
  // In the page review only skip and voice light up, and a click steps newer unless on voice.
  form.State.ScreenMode = Screen::PageReview;
  EXPECT_EQ(hover(kBarX + 40, saveY), 0);
  EXPECT_EQ(hover(kBarX + 40, logY), 0);
  EXPECT_EQ(hover(kBarX + 40, voiceY), 7);
  EXPECT_TRUE(form.QuickButtonClick(kBarX + 40, voiceY));
  EXPECT_EQ(hover(300, 100), 0);
  EXPECT_TRUE(form.QuickButtonClick(300, 100));
  EXPECT_EQ(form.calls, (std::vector<std::string>{"QuickSave", "PageReviewBack", "PageReviewForward"}));
  // Outside play and review, and with the window hidden, hovering does nothing at all.
  form.State.ScreenMode = Screen::Map;
  S(63) = 2;
  form.QuickButtonHover(kBarX + 40, saveY);
  EXPECT_EQ(S(63), 2);
  EXPECT_FALSE(form.QuickButtonClick(0, 0));
}

// What each function key does to auto (S026, S027), the skip and auto indicators (S060, S061),
// skipping, and which action it starts, from a given state.
TEST_F(QuickButtonsTest, EveryFunctionKeyActsOnTheAutoAndSkipStateAsItsButtonDoes) {
  Start("*bg BG01\nSome text.\\\n");
  RunToWait();
  struct Case {
    int key;
    int32_t s000, s026, s027;
    uint8_t skip;
    int32_t after026, after027, after060, after061;
    uint8_t afterSkip;
    std::vector<std::string> calls;
    int confirmKind = 0;
  };
  const std::vector<Case> cases = {
      {1, 0, 0, 4, 0, 0, 4, 0, 0, 0, {"OpenConfigScreen"}},
      {2, 0, 0, 4, 0, 0, 4, 0, 0, 0, {"Sound SSE06", "LoadDialog"}},
      {2, 1, 0, 4, 0, 0, 4, 0, 0, 0, {}},  // loading only while saving and loading are allowed
      {3, 0, 0, 4, 0, 0, 4, 0, 0, 0, {"OpenPlugBoard"}},
      {3, 2, 0, 4, 0, 0, 4, 0, 0, 0, {}},
      {4, 0, 6, 7, 0, 0, 7, 0, 0, 0, {"OpenBacklog S065=2"}},  // auto off, the level kept
      {5, 0, 0, 4, 0, 0, 4, 2, 0, 1, {}},                      // skip on
      {5, 0, 0, 4, 1, 0, 4, 0, 0, 0, {}},                      // and off again
      {5, 0, 3, 4, 0, 3, 4, 2, 2, 1, {}},                      // skip leaves the level alone
      {6, 0, 5, 5, 0, 4, 5, 0, 2, 0, {}},
      {6, 0, 1, 5, 0, 1, 5, 0, 2, 0, {}},                      // not below 1
      {6, 0, 0, 5, 0, 0, 5, 0, 0, 0, {}},                      // nothing while auto is off
      {7, 0, 0, 0, 0, 4, 4, 0, 2, 0, {}},                      // on at 4 when none is kept
      {7, 0, 0, 11, 0, 4, 4, 0, 2, 0, {}},
      {7, 0, 0, 7, 0, 7, 7, 0, 2, 0, {}},                      // on at the kept level
      {7, 0, 6, 2, 0, 0, 6, 0, 0, 0, {}},                      // off, the level kept
      {8, 0, 5, 5, 0, 6, 5, 0, 2, 0, {}},
      {8, 0, 10, 5, 0, 10, 5, 0, 2, 0, {}},                    // not above 10
      {8, 0, 0, 5, 0, 0, 5, 0, 0, 0, {}},
      {8, 0, 11, 5, 0, 11, 5, 0, 2, 0, {}},                    // a script's 11 stays
      {9, 0, 0, 4, 0, 0, 4, 0, 0, 0, {}, 1},                   // the yes/no panel for loading
      {9, 1, 0, 4, 0, 0, 4, 0, 0, 0, {}},
      {10, 0, 3, 8, 0, 0, 8, 0, 0, 0, {"HideTextWindow"}},     // auto off, the level kept
      {11, 0, 0, 4, 0, 0, 4, 0, 0, 0, {"ReplayLastVoice"}},
      {12, 1, 0, 4, 0, 0, 4, 0, 0, 0, {"QuickSave"}},          // saving works while loading only
      {12, 2, 0, 4, 0, 0, 4, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    const std::string label = "F" + std::to_string(c.key) + " S000=" + std::to_string(c.s000) +
                              " S026=" + std::to_string(c.s026) + " S027=" + std::to_string(c.s027) +
                              " skip=" + std::to_string(c.skip);
    form.State.ScreenMode = Screen::Play;
    form.State.SkipActive = c.skip;
    S(0) = c.s000, S(26) = c.s026, S(27) = c.s027;
    S(60) = c.skip ? 2 : 0;
    S(61) = c.s026 ? 2 : 0;
    form.calls.clear();
    form.QuickButtonKey(Key::F1 + c.key - 1);
    EXPECT_EQ(S(26), c.after026) << label;
    EXPECT_EQ(S(27), c.after027) << label;
    EXPECT_EQ(S(60), c.after060) << label;
    EXPECT_EQ(S(61), c.after061) << label;
    EXPECT_EQ(form.State.SkipActive, c.afterSkip) << label;
    EXPECT_EQ(form.calls, c.calls) << label;
    EXPECT_EQ(form.State.ConfirmKind, c.confirmKind) << label;
    if (form.State.ConfirmKind != 0) form.AnswerOnStage(false);
    if (form.State.ScreenMode == Screen::TextHidden) {
      host.SetInput({Mouse(InputCommand::Click, 300, 100)});  // a click brings the window back
      host.Run(30);
    }
  }
}

// A button lit earlier acts no more once the pointer is elsewhere: the pointer rested on the
// quick save before a click map came (the map's hover leaves the bar alone), and a function key
// chose a button that Z or Return, clicks at the pointer, must not choose again.
TEST_F(QuickButtonsTest, AClickActsOnlyOnTheButtonUnderThePointer) {
  Start("*bg BG01\nSome text.\n*sleep 1500\n*clickmap M1\n{普通\nPicked.\\\n}\n", {},
        {{"map", ":M1\n1\nplain,100,100,300,200\n:END\n"}});
  host.Run(300);
  // The first move's tick finds the pointer over another control and clears the hover; the
  // second move lights the button for good.
  for (int moves = 0; moves < 2; ++moves) {
    Move(kBarX + 40, kBarY + 17 + 8);
    host.Run(100);
  }
  ASSERT_EQ(form.QuickBar.HoveredButton, kQuickSaveButton);
  for (int t = 0; t < 5000 && form.State.ChoiceKind != 4; t += 20) host.Run(20);
  ASSERT_EQ(form.State.ChoiceKind, 4);
  host.SetInput({Mouse(InputCommand::Click, 200, 150)});
  host.Run(100);
  EXPECT_EQ(form.State.ChoiceKind, 0);  // the case was taken
  EXPECT_EQ(form.calls, std::vector<std::string>{"Sound SSE01"}) << "the choice's sound, and no save";
  RunToWait();
  ASSERT_EQ(form.State.WaitState, 1);

  // Auto mode offers every click to the bar; the pointer stands away from it.
  Move(300, 100);
  struct Case {
    int key;
    char click;
    int32_t level;  // S026 after the key and after the click
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {8, 'z', 6, {}}, {8, '\r', 6, {}}, {1, 'z', 5, {"OpenConfigScreen"}}, {1, '\r', 5, {"OpenConfigScreen"}},
  };
  for (const Case& c : cases) {
    const std::string label = "F" + std::to_string(c.key) + " then " + (c.click == 'z' ? "Z" : "Return");
    S(26) = S(27) = 5;
    form.State.AutoWaitTicks = 100;
    form.calls.clear();
    form.QuickButtonKey(Key::F1 + c.key - 1);
    EXPECT_EQ(form.QuickBar.HoveredButton, 0) << label;
    form.FormKeyPress(c.click);
    EXPECT_EQ(S(26), c.level) << label;
    EXPECT_EQ(form.calls, c.calls) << label;
    EXPECT_EQ(form.State.AutoWaitTicks, 1) << label << ": the click went to the page";
  }
}

TEST_F(QuickButtonsTest, SkippingRunsOverReadTextAndStopsAtTheFirstUnreadLine) {
  Start("*bg BG01\n*mark 1\nOne.\\\n*mark 2\nTwo.\\\n*mark 3\nThree.\\\n*mark 4\nFour.\\\n");
  form.Banks.ReadMarks.Set(1, true);
  form.Banks.ReadMarks.Set(2, true);
  RunToWait();
  ASSERT_EQ(form.State.WaitState, 1);
  EXPECT_EQ(form.State.AlreadyRead, 1);
  form.QuickButtonKey(Key::F1 + 4);
  EXPECT_EQ(form.State.SkipActive, 1);
  EXPECT_EQ(S(60), 2);
  host.Run(500);
  // Line 3 was new: skipping ended there, and its text waits for the player.
  EXPECT_EQ(form.State.SkipActive, 0);
  EXPECT_EQ(S(60), 0);
  EXPECT_EQ(form.State.AlreadyRead, 0);
  EXPECT_TRUE(form.Banks.ReadMarks.Get(3));
  EXPECT_FALSE(form.Banks.ReadMarks.Get(4));
  EXPECT_NE(PageTextUtf8(form.TextWindow, false).find("Three."), std::string::npos);
  // Over new text the bar's skip button neither lights up nor starts skipping.
  Move(kBarX + 40, kBarY + 85 + 8);
  EXPECT_EQ(S(60), 0);
  host.SetInput({Mouse(InputCommand::Click, kBarX + 40, kBarY + 85 + 8)});
  host.Run(30);
  EXPECT_EQ(form.State.SkipActive, 0);
}

// A loaded game's skip button follows the read mark of the line it was saved at (S025).
TEST_F(QuickButtonsTest, LoadingAGameTakesWhetherItsLineWasReadFromTheReadMarks) {
  Start("*bg BG01\n*mark 1\nOne.\\\n*mark 2\nTwo.\\\n");
  RunToWait();
  ASSERT_TRUE(form.Banks.ReadMarks.Get(1));
  for (const auto& [line, read] : {std::pair{1, 1}, std::pair{7, 0}}) {
    S(25) = line;
    ASSERT_TRUE(form.SaveGame(5, true));
    form.State.AlreadyRead = uint8_t(1 - read);
    ASSERT_TRUE(form.LoadGame(5, true));
    EXPECT_EQ(form.State.AlreadyRead, read) << line;
  }
}

// Each wait in auto mode lasts (characters on the page) / (22 - level) + 2 * level + 2 ticks of
// 55 ms, counted from the tick after the wait began.
TEST_F(QuickButtonsTest, AutoAdvanceTurnsPagesAfterTheTicksItsLevelGives) {
  const std::string page30(30, 'a');
  Start("*bg BG01\n" + page30 + "\\\n" + page30 + "\\\n" + page30 + "\\\n" + page30 + "\\\n");
  RunToWait();
  for (int32_t level : {1, 10}) {
    SCOPED_TRACE(level);
    S(27) = level;
    form.QuickButtonKey(Key::F1 + 6);  // auto on at the kept level
    ASSERT_EQ(S(26), level);
    const int expected = 30 / (22 - level) + 2 * level + 2;  // 5 ticks at level 1, 24 at level 10
    // Step the clock a millisecond at a time to see where the next wait begins and ends.
    while (form.State.WaitState != 0) host.Run(1);
    while (form.State.WaitState == 0) host.Run(1);
    const uint32_t waitTick = form.State.TickCounter, waitMs = host.Now();
    form.pageTurns.clear();
    while (form.pageTurns.empty()) host.Run(1);
    EXPECT_EQ(static_cast<int>(form.pageTurns[0].first - waitTick), expected);
    const uint32_t waited = form.pageTurns[0].second - waitMs;
    EXPECT_GT(waited, uint32_t((expected - 1) * 55));
    EXPECT_LE(waited, uint32_t(expected * 55));
    form.QuickButtonKey(Key::F1 + 6);  // off again
    ASSERT_EQ(S(26), 0);
    EXPECT_EQ(S(27), level);
    RunToWait();
  }
}

}  // namespace
}  // namespace glomix::testing
