// The menus' enabling rules, choosing items by name as the headless input does, the right-click
// menu and the yes/no panel on the demo game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "app/form1.h"
#include "app/state_dump.h"
#include "engine_harness.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/input_script.h"
#include "stage_test_util.h"

namespace glomix {
namespace {

struct MenuForm : TForm1 {
  using TForm1::TForm1;
  using TForm1::RefreshMenus;
  std::vector<std::string> scriptsRun;
  bool animationRunning = false;
  bool AnimationRunning() override { return animationRunning; }
  bool LoadScript(const std::string& name, int target) override {
    if (target == 1) scriptsRun.push_back(name);
    return TForm1::LoadScript(name, target);
  }
};

// Which of the save and load items are enabled under S000, S028, MenuLock and a running
// background animation.
TEST(MenuRules, SaveAndLoadItemsFollowThePermissionsTheLockAndAnAnimation) {
  struct Case {
    int s000, s028, lock;
    bool animation;
    bool save, load, settings;  // N21/N8/N10/SpeedButton3, N20/N5/N9/SpeedButton4, N26/N13
  };
  const Case cases[] = {
      {0, 1, 0, false, true, true, true},    {1, 1, 0, false, false, true, true},
      {2, 1, 0, false, false, false, true},  {3, 1, 0, false, false, false, true},
      {0, 0, 0, false, false, true, true},   {0, 1, 1, false, false, false, false},
      {0, 1, 0, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "S000 " << c.s000 << " S028 " << c.s028 << " lock " << c.lock
                                      << " animation " << c.animation);
    HeadlessHost host;
    MenuForm form(host, "/nonexistent");
    host.Attach(&form);
    form.Banks.S(0) = c.s000;
    form.Banks.S(28) = c.s028;
    form.State.MenuLock = c.lock;
    form.animationRunning = c.animation;
    form.RefreshMenus();
    for (const char* name : {"N21", "N8", "N10", "SpeedButton3"}) {
      EXPECT_EQ(form.Menus.Find(name)->enabled, c.save) << name;
    }
    for (const char* name : {"N20", "N5", "N9", "SpeedButton4"}) {
      EXPECT_EQ(form.Menus.Find(name)->enabled, c.load) << name;
    }
    for (const char* name : {"N26", "N13"}) EXPECT_EQ(form.Menus.Find(name)->enabled, c.settings) << name;
  }
}

TEST(MenuRules, AnUnknownValueOfS000LeavesTheItemsAsTheyWere) {
  HeadlessHost host;
  MenuForm form(host, "/nonexistent");
  host.Attach(&form);
  form.Banks.S(28) = 1;
  form.Banks.S(0) = 1;
  form.RefreshMenus();
  form.Banks.S(0) = 7;
  form.RefreshMenus();
  EXPECT_FALSE(form.Menus.Find("N21")->enabled);
  EXPECT_TRUE(form.Menus.Find("N20")->enabled);
}

// Keeps every frame presented in the banner's rows.
struct BannerWatchingHost : HeadlessHost {
  std::vector<std::vector<uint8_t>> bannerFrames;
  void Present(const Surface& stage, const Rect& area) override {
    HeadlessHost::Present(stage, area);
    if (area.y == 214 && area.h == 52) bannerFrames.emplace_back(stage.Row(214), stage.Row(266));
  }
};

class DemoMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto demo = testing::DemoFolder();
    ASSERT_TRUE(std::filesystem::exists(demo / "gz_data.gmz")) << demo;
    host_.SetEchoMessages(false);
    form_ = std::make_unique<MenuForm>(host_, demo);
    host_.Attach(form_.get());
    form_->FormCreate();
    ASSERT_FALSE(form_->GameDataMissing());
    // Play to the first page that waits for a click.
    Send("until-wait 20000\n");
    host_.Run(20000);
    ASSERT_TRUE(form_->WaitingForPlayer());
    ASSERT_EQ(form_->State.ChoiceKind, 0);
  }
  void TearDown() override { form_.reset(); }
  void Send(const std::string& input) {
    testing::SendInput(host_, input);
  }
  // Runs `input` and a little time after it.
  void Play(const std::string& input) {
    Send(input);
    host_.Run(host_.Now() + 200);
  }
  // The rows of the window the panel's strip covers (the click-wait mark below keeps blinking).
  std::vector<uint8_t> Strip() const {
    const Surface& w = host_.WindowImage();
    return {w.Row(150), w.Row(238)};
  }
  std::vector<uint8_t> StageStrip() const {
    const Surface& s = form_->StageSurface;
    return {s.Row(150), s.Row(238)};
  }

  testing::TempFolder config_;
  testing::ScopedEnvironmentVariable configHome_{"XDG_CONFIG_HOME", config_.path().string()};
  BannerWatchingHost host_;
  std::unique_ptr<MenuForm> form_;
};

TEST_F(DemoMenuTest, RightClickOpensTheMenuAndASecondRightClickOnlyClosesIt) {
  const int32_t readPos = form_->Script.ReadPos;
  Play("rclick 300 300\n");
  EXPECT_EQ(host_.OpenPopupMenu(), "PopupMenu3");
  EXPECT_EQ(form_->State.PopupOpen, 1);
  Play("rclick 300 300\n");
  EXPECT_EQ(host_.OpenPopupMenu(), "");
  EXPECT_EQ(form_->State.PopupOpen, 0);
  // Every right click opens it again; none of them advanced the page.
  Play("rclick 300 300\n");
  EXPECT_EQ(host_.OpenPopupMenu(), "PopupMenu3");
  Play("key Escape\n");
  EXPECT_EQ(form_->State.PopupOpen, 0);
  EXPECT_EQ(form_->Script.ReadPos, readPos);
  EXPECT_TRUE(form_->WaitingForPlayer());
}

TEST_F(DemoMenuTest, ItemsAreChosenByNameOnlyWhereAClickCouldReachThem) {
  form_->Banks.S(27) = 0;
  Play("menu SM01\n");  // the right-click menu is not open
  EXPECT_EQ(form_->Banks.S(26), 0);
  Play("rclick 300 300\nmenu SM01\n");
  EXPECT_EQ(form_->Banks.S(26), 4);  // auto at the remembered level, 4 when none was kept
  EXPECT_EQ(form_->State.PopupOpen, 0);
  EXPECT_EQ(host_.OpenPopupMenu(), "");

  form_->Banks.S(26) = 0;
  form_->Banks.S(0) = 1;  // load only: the save items stay shut
  form_->RefreshMenus();
  Play("rclick 300 300\nmenu N8\n");
  EXPECT_EQ(host_.OpenPopupMenu(), "PopupMenu3");  // a disabled item does not close its menu
  Play("menu Button1\nmenu SpeedButton3\nmenu N22\n");
  const std::string dump = DumpStateJson(*form_);
  EXPECT_NE(dump.find("{\"name\":\"N21\",\n\"enabled\":0,\n\"visible\":1}"), std::string::npos) << dump.substr(dump.find("\"menus\""), 300);
}

TEST_F(DemoMenuTest, NoOnThePanelPutsTheStageBackByteForByte) {
  const std::vector<uint8_t> before = Strip();
  const std::vector<uint8_t> stageBefore = StageStrip();
  const std::vector<uint8_t> row100 = {host_.WindowImage().Row(100), host_.WindowImage().Row(101)};
  Play("menu N15\n");
  ASSERT_TRUE(form_->Confirm.IsOpen());
  EXPECT_EQ(form_->State.ConfirmKind, 3);
  EXPECT_EQ(form_->State.MenuLock, 1);
  EXPECT_FALSE(form_->Menus.Find("N21")->enabled);
  EXPECT_NE(Strip(), before);
  // The strip across the stage is darkened; the rest of the window is untouched.
  const Surface& w = host_.WindowImage();
  EXPECT_EQ(std::memcmp(w.Row(100), row100.data(), w.Stride()), 0);

  // "いいえ" (the mouse is not on "はい"): nothing happens and the stage comes back.
  Play("move 420 200\nclick 420 200\n");
  EXPECT_FALSE(form_->Confirm.IsOpen());
  EXPECT_EQ(form_->State.ConfirmKind, 0);
  EXPECT_EQ(form_->State.MenuLock, 0);
  EXPECT_EQ(Strip(), before);
  EXPECT_EQ(StageStrip(), stageBefore);
  EXPECT_NE(form_->Script.LoadedScriptName, "STITLE");
}

TEST_F(DemoMenuTest, YesOnThePanelReturnsToTheTitleWithAnEmptyCallStack) {
  form_->Script.CallDepth = 2;  // as if inside called scripts
  Play("menu N15\nmove 320 205\n");
  EXPECT_EQ(form_->Confirm.Hover(), 1);
  Play("click 320 205\n");
  EXPECT_FALSE(form_->Confirm.IsOpen());
  ASSERT_FALSE(form_->scriptsRun.empty());
  EXPECT_EQ(form_->scriptsRun.back(), "STITLE");
  EXPECT_EQ(form_->Script.CurrentScriptName, "STITLE");
  EXPECT_EQ(form_->Script.CallDepth, 0);
  EXPECT_EQ(form_->State.ScreenMode, Screen::Play);
}

TEST_F(DemoMenuTest, AnAnswerInTheInputAnswersThePanel) {
  const std::vector<uint8_t> before = Strip();
  Play("menu N15\nanswer no\n");
  EXPECT_FALSE(form_->Confirm.IsOpen());
  EXPECT_EQ(Strip(), before);
  EXPECT_NE(form_->Script.LoadedScriptName, "STITLE");
  Play("menu N15\nanswer yes\n");
  EXPECT_FALSE(form_->Confirm.IsOpen());
  EXPECT_EQ(form_->Script.LoadedScriptName, "STITLE");
}

TEST_F(DemoMenuTest, AOneShotClickOverrideClosesAnOpenPanelWholly) {
  const std::vector<uint8_t> before = Strip();
  Play("menu N15\n");
  ASSERT_TRUE(form_->Confirm.IsOpen());
  form_->Banks.S(56) = 56;
  Play("click 320 205\n");
  EXPECT_FALSE(form_->Confirm.IsOpen());
  EXPECT_EQ(form_->State.ConfirmKind, 0);
  EXPECT_EQ(Strip(), before);
  EXPECT_NE(form_->Script.LoadedScriptName, "STITLE");
}

TEST_F(DemoMenuTest, TheBannerFadesInHoldsAndFadesOutLeavingTheStageAlone) {
  const Surface& w = host_.WindowImage();
  const std::vector<uint8_t> before(w.Row(214), w.Row(266));
  const std::vector<uint8_t> stage = form_->StageSurface.pixels;
  const uint32_t start = host_.Now();
  form_->ShowBanner("\x83\x5A\x81\x5B\x83\x75\x82\xB5\x82\xDC\x82\xB5\x82\xBD", 1000);  // セーブしました
  const uint32_t took = host_.Now() - start;
  // 16 frames in and 16 out at 20 ms, and the hold.
  EXPECT_GE(took, 1600u);
  EXPECT_LE(took, 1700u);
  const auto& frames = host_.bannerFrames;
  ASSERT_GE(frames.size(), 30u);
  EXPECT_EQ(frames.front(), before);  // the fade starts from what the window showed
  EXPECT_EQ(frames.back(), before);   // and puts it back
  // The held frame is the one with the most white: the letters over a dark blue tint.
  auto whitePixels = [](const std::vector<uint8_t>& f) {
    int n = 0;
    for (size_t i = 0; i + 2 < f.size(); i += 3) n += f[i] == 255 && f[i + 1] == 255 && f[i + 2] == 255;
    return n;
  };
  const auto held = std::max_element(frames.begin(), frames.end(), [&](const auto& a, const auto& b) {
    return whitePixels(a) < whitePixels(b);
  });
  EXPECT_GT(whitePixels(*held), 200);
  const size_t red = (30 * 800 + 5) * 3 + 2;  // a pixel left of the letters
  EXPECT_LT((*held)[red], before[red]) << "the strip is tinted towards dark blue";
  EXPECT_EQ(form_->StageSurface.pixels, stage);  // drawn on the window only
  EXPECT_EQ(form_->State.MenuLock, 0);
  EXPECT_TRUE(form_->Menus.Find("N26")->enabled);
}

TEST_F(DemoMenuTest, TheWindowComesBackWhereItWasClosedWhenThatIsOnAScreen) {
  int left = 0, top = 0;
  host_.WindowPosition(&left, &top);
  EXPECT_EQ(left, (1920 - 800) / 2);  // nothing stored yet: centred
  host_.PlaceWindow(300, 200);        // the player moved it
  form_->FormDestroy();
  EXPECT_EQ(form_->UserStore.ReadInteger("Left", -1), 300);
  EXPECT_EQ(form_->UserStore.ReadInteger("Top", -1), 200);

  struct Case {
    int storedLeft, storedTop, left, top;
  };
  for (const Case& c : {Case{300, 200, 300, 200}, Case{5000, 200, 560, 238}, Case{-40, 10, 560, 238}}) {
    form_->UserStore.WriteSetting("Left", c.storedLeft);
    form_->UserStore.WriteSetting("Top", c.storedTop);
    BannerWatchingHost host;
    host.SetEchoMessages(false);
    MenuForm again(host, form_->GameFolder());
    host.Attach(&again);
    again.FormCreate();
    host.WindowPosition(&left, &top);
    EXPECT_EQ(left, c.left) << c.storedLeft;
    EXPECT_EQ(top, c.top) << c.storedLeft;
  }
}

// What a player of the demo does with the window's services: a quick save (its banner fades in
// and out), a quick load through the panel, and back to the title through the menu.
TEST_F(DemoMenuTest, TheDemoQuickSavesWithItsBannerLoadsAndReturnsToTheTitle) {
  ASSERT_EQ(form_->Banks.S(0), 0);  // the demo allows saving from its first page
  EXPECT_TRUE(form_->Menus.Find("N21")->enabled);
  const int32_t savedAt = form_->Script.ReadPos;
  host_.bannerFrames.clear();
  Play("key q\n");
  EXPECT_GE(host_.bannerFrames.size(), 30u);  // faded in and out
  Play("click 5 5\nuntil-wait 20000\n");
  host_.Run(host_.Now() + 20000);
  ASSERT_NE(form_->Script.ReadPos, savedAt);

  Play("rclick 300 300\nmenu N5\n");  // "クイックロード", then "はい"
  ASSERT_TRUE(form_->Confirm.IsOpen());
  Play("move 320 205\nclick 320 205\n");
  EXPECT_EQ(form_->Script.ReadPos, savedAt);

  Play("menu N15\nmove 320 205\nclick 320 205\n");
  EXPECT_EQ(form_->scriptsRun.back(), "STITLE");
}

// The demo's game and title play the same track: after "タイトルへ" the title's own request
// starts it again.
TEST_F(DemoMenuTest, TheTitlesMusicPlaysAfterReturningToTheTitle) {
  ASSERT_EQ(form_->Banks.S(5), 1);
  Play("menu N15\nanswer yes\n");
  host_.Run(host_.Now() + 2000);
  ASSERT_EQ(form_->Script.LoadedScriptName, "STITLE");
  EXPECT_EQ(form_->Banks.S(5), 1);
  EXPECT_TRUE(form_->Sound.Output.Streaming());
}

// Page review on the demo: back two pages and forward again, then closed with the window as it
// was before.
TEST_F(DemoMenuTest, PageReviewGoesBackTwoPagesAndClosesOnTheSameStage) {
  for (int page = 0; page < 3; ++page) {  // three pages end: three kept
    Play("click 5 5\n");
    for (int i = 0; i < 100 && !form_->WaitingForPlayer(); ++i) host_.Run(host_.Now() + 100);
  }
  ASSERT_EQ(form_->State.ChoiceKind, 0);
  ASSERT_GE(form_->Saves.Pages.Count, 3);
  host_.Run(host_.Now() + 1000);  // the click-wait mark settles into its blink
  const std::vector<uint8_t> stage = form_->SceneSurface.pixels;
  Play("wheel 1\n");
  ASSERT_EQ(form_->State.ScreenMode, Screen::PageReview);
  EXPECT_EQ(form_->State.MenuLock, 1);
  const std::vector<uint8_t> oneBack = host_.WindowImage().pixels;
  // The page's name and text are drawn in yellow.
  auto yellowIn = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = host_.WindowImage().Row(y);
      for (int x = 0; x < 800; ++x) n += row[x * 3] < 40 && row[x * 3 + 1] > 215 && row[x * 3 + 2] > 215;
    }
    return n;
  };
  const int plateY = form_->Config.NP_OFS_Y;
  EXPECT_GT(yellowIn(plateY, plateY + 30), 20) << "the name plate";
  EXPECT_GT(yellowIn(form_->Config.TXW_OFS_Y, 600), 200) << "the text";
  Play("key Left\n");
  EXPECT_NE(host_.WindowImage().pixels, oneBack);  // two pages back
  Play("key Right\n");
  EXPECT_EQ(host_.WindowImage().pixels, oneBack);
  Play("wheel -1\n");  // forward from the first review page ends the review
  EXPECT_EQ(form_->State.ScreenMode, Screen::Play);
  EXPECT_EQ(form_->State.MenuLock, 0);
  host_.Run(host_.Now() + 1000);
  EXPECT_EQ(form_->SceneSurface.pixels, stage);
  EXPECT_TRUE(form_->WaitingForPlayer());
}

class PicturePanelTest : public testing::StageTest {};

TEST_F(PicturePanelTest, ButtonsLightUnderTheMouseAndClosingPutsTheStageBack) {
  using testing::Pixel;
  Start({{"sys_panel", testing::OpaqueStacked(200, 100, 0, 0, 200)},
         {"sys_panel_y1", testing::OpaqueStacked(40, 20, 0, 200, 0)},
         {"sys_panel_y2", testing::OpaqueStacked(40, 20, 200, 0, 0)},
         {"sys_panel_n1", testing::OpaqueStacked(40, 20, 0, 200, 200)},
         {"sys_panel_n2", testing::OpaqueStacked(40, 20, 200, 200, 200)}});
  form.Config.PANEL_USE = 1;
  form.Config.PANEL_BASE = {300, 250};
  form.Config.PANEL_YES = {20, 60};
  form.Config.PANEL_NO = {120, 60};
  form.StageSurface.Fill(50, 50, 50);
  host.Present(form.StageSurface, form.StageSurface.Bounds());
  const std::vector<uint8_t> before = form.StageSurface.pixels;

  form.AskOnStage("", 3);
  // The mask blend of an opaque mask keeps 255/256 of the colour.
  auto near = [](Pixel a, Pixel b) {
    return std::abs(a.b - b.b) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.r - b.r) <= 1;
  };
  const Pixel panel{0, 0, 200}, yes{0, 200, 0}, yesLit{200, 0, 0}, no{0, 200, 200}, noLit{200, 200, 200};
  EXPECT_TRUE(near(Window(305, 255), panel)) << Window(305, 255);
  EXPECT_EQ(Window(299, 255), (Pixel{50, 50, 50}));  // outside the panel
  struct Case {
    int x, y, hover;
    Pixel atYes, atNo;
  };
  for (const Case& c : {Case{330, 320, 1, yesLit, no}, Case{430, 320, 2, yes, noLit}, Case{400, 290, 0, yes, no}}) {
    form.PBMouseMove(c.x, c.y);
    EXPECT_EQ(form.Confirm.Hover(), c.hover) << c.x;
    EXPECT_TRUE(near(Window(325, 315), c.atYes)) << c.x << " " << Window(325, 315);
    EXPECT_TRUE(near(Window(425, 315), c.atNo)) << c.x << " " << Window(425, 315);
  }
  form.PBMouseMove(430, 320);
  form.PBMouseDown(MouseButton::Left, 430, 320);  // "いいえ"
  EXPECT_FALSE(form.Confirm.IsOpen());
  EXPECT_EQ(form.State.ConfirmKind, 0);
  EXPECT_EQ(form.StageSurface.pixels, before);
  EXPECT_EQ(Window(305, 255), (Pixel{50, 50, 50}));
}

TEST_F(PicturePanelTest, TheQuestionIsWrittenOnThePicturePanelCentredLeftOfItsMiddle) {
  Start({{"sys_panel", testing::OpaqueStacked(400, 100, 0, 0, 120)},
         {"sys_panel_y1", testing::OpaqueStacked(40, 20, 0, 200, 0)},
         {"sys_panel_n1", testing::OpaqueStacked(40, 20, 0, 200, 200)}});
  form.Config.PANEL_USE = 1;
  form.Config.PANEL_BASE = {200, 250};
  form.Config.PANEL_YES = {100, 70};
  form.Config.PANEL_NO = {260, 70};
  form.StageSurface.Fill(50, 50, 50);
  host.Present(form.StageSurface, form.StageSurface.Bounds());

  form.AskOnStage("\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48", 1);  // ロードしますか？
  // White ink on the dark red panel, in the row of the question only; its middle 10 pixels left
  // of the panel's (200 + 400 / 2).
  int ink = 0, inkAbove = 0;
  int64_t sumX = 0;
  for (int y = 250; y < 350; ++y) {
    for (int x = 200; x < 600; ++x) {
      const testing::Pixel p = Window(x, y);
      if (p.b < 200 || p.g < 200 || p.r < 200) continue;
      if (y < 250 + 13) ++inkAbove;
      if (y >= 250 + 13 + 36) continue;
      ++ink;
      sumX += x;
    }
  }
  ASSERT_GT(ink, 100) << "no question on the panel";
  EXPECT_EQ(inkAbove, 0);
  EXPECT_NEAR(static_cast<double>(sumX) / ink, 390, 8);
}

}  // namespace
}  // namespace glomix
