// The in-game configuration screen on the headless host: the roll down and up, hit areas,
// volume knobs, the auto slider, switches, defaults, the screen mode applied on closing and the
// settings stored then. Golden frame hashes live in tests/golden/config_screen.txt; to rewrite
// them after a deliberate change, run
//   GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='ConfigScreen*Golden*'
// and, to look at the frames, add GLOMIX_GOLDEN_PNG_DIR=/some/folder.
#include "test_paths.h"
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app/state_dump.h"
#include "data/settings_store.h"
#include "gfx/png_file.h"
#include "platform/headless/input_script.h"
#include "player/config_screen.h"
#include "golden_frames.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/config_screen.txt");

// A screen with every kind of element. Volume tracks are 200 pixels long under a 20-pixel knob.
const char* const kLayout =
    "MAKER_REG:Maker\nGAME_ID:Game\n"
    "VOLUME1:-100\nVOLUME2:-200\nVOLUME3:-300\nVOLUME4:-400\n"
    "CFG_GRA:CFGBASE,CFGLIT\n"
    "CFG_WM_WIN:50,50,150,80\nCFG_WM_FULL:160,50,260,80\n"
    "CFG_GM_NORMAL:50,90,150,120\nCFG_GM_FAST:160,90,260,120\n"
    "CFG_TM_NORMAL:50,130,150,160\nCFG_TM_FAST:160,130,260,160\n"
    "CFG_MS_STOP:50,170,150,200\nCFG_MS_NONE:160,170,260,200\n"
    "CFG_MW_SCENE:50,210,150,240\nCFG_MW_LOG:160,210,260,240\n"
    "CFG_DEFAULT:500,500,590,540\nCFG_DETAIL:600,500,690,540\nCFG_CLOSE:700,500,790,540\n"
    "CFG_VOL_CVTEST:600,300,690,330\nCFG_VOL_DEFAULT:700,300,790,330\n"
    "CFG_VOL_BAR:200,20\nCFG_VOL1:400,60\nCFG_VOL2:400,100\nCFG_VOL3:400,140\nCFG_VOL4:400,180\n"
    "CFG_VOL_KNOB:CFGKNOB\n"
    "CFG_AUTO:400,240,600,260\nCFG_AUTO_KNOB:CFGAKNOB\n"
    "CFG_RIGHT_CLICK:60,25,50,280,120,280,190,280,260,280,330,280\n"
    "CFG_HSE:60,25,50,320,120,320,190,320,260,320,330,320\n"
    "CFG_SOUND:60,25,50,360,120,360,190,360,260,360\n"
    "CFG_SHASEL_SIZE:40,25\n"
    "CFG_SHASEL1:50,400,100,400,150,400\nCFG_SHASEL2:50,430,100,430,150,430\n"
    "CFG_SHASEL3:50,460,100,460,150,460\n";

// Stripes, so that a row taken from the wrong place shows.
Surface Striped(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      const uint8_t shade = uint8_t((y / 8) % 2 ? 40 : 0);
      p[0] = uint8_t(b + shade), p[1] = uint8_t(g + shade), p[2] = uint8_t(r + (x * 60) / w);
    }
  }
  return s;
}

// The knobs' colours on the stage: a full mask blends a colour of 255 to 254.
const Pixel kVolumeKnob{254, 254, 254}, kAutoKnob{0, 0, 254};

Surface Base(int w = 800, int h = 600) { return Striped(w, h, 80, 20, 20); }
Surface Lit() { return Striped(800, 600, 20, 160, 200); }

// The form with the screen's own entry points; the dialog and the sound calls are noted.
class ConfigForm : public RecordingForm {
 public:
  using RecordingForm::RecordingForm;
  void Open() { OpenConfigScreen(); }
  std::function<void()> whileDialogShown;  // what the player does in the settings dialog

 protected:
  void ConfigScreenClick(MouseButton b, int x, int y) override { TForm1::ConfigScreenClick(b, x, y); }
  void OpenSettings() override { TForm1::OpenSettings(); }
  void OpenSettingsDialog() override {
    Note("SettingsDialog");
    if (whileDialogShown) whileDialogShown();
  }
  void RestartMusic() override { Note("RestartMusic"); }
};

// Logs every presentation of the window, as the screen effects' golden test does.
class FrameLogHost : public HeadlessHost {
 public:
  void Present(const Surface& stage, const Rect& area) override {
    HeadlessHost::Present(stage, area);
    if (logging) frames.push_back(WindowImage());
  }
  bool logging = false;
  std::vector<Surface> frames;
};

class ConfigScreenTest : public ::testing::Test {
 protected:
  void Start(const std::string& layout = kLayout, Surface base = Base()) {
    WriteScriptArchive(folder.path() / "gz_data.gmz",
                       {{"_config", layout + "END\n"}, {"main", "*sleep 1\n"}});
    WritePictureArchive(folder.path() / "gz_gra.gmz", {{"CFGBASE", std::move(base)},
                                                       {"CFGLIT", Lit()},
                                                       {"CFGKNOB", OpaqueSideBySide(20, 20, 255, 255, 255)},
                                                       {"CFGAKNOB", OpaqueSideBySide(12, 20, 0, 0, 255)}});
    form.fakeScripts = false;
    StartEngine(host, form);
    form.StageSurface = Solid(800, 600, 0, 90, 0);
    host.Present(form.StageSurface, form.StageSurface.Bounds());
    form.ClearTrace();
  }
  // Plays headless input ("click 410 65", "move 10 10"), one command a line.
  void Play(const std::string& script) {
    std::string error;
    auto commands = ParseInputScript(script, &error);
    ASSERT_TRUE(commands) << error;
    host.SetInput(*commands);
    host.Run(50);
  }
  int32_t Stored(const std::string& name, int32_t fallback = 12345) {
    SettingsStore store;
    store.Open(SettingsStorePath("Maker", "Game"));
    return store.ReadInteger(name, fallback);
  }
  const ConfigScreen& Screen() { return form.SettingsScreen; }
  int32_t& S(int n) { return form.Banks.S(n); }

  TempFolder settings, folder;
  ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", settings.path().string()};
  FrameLogHost host;
  ConfigForm form{host, folder.path()};
};

TEST(ConfigAreaTest, TheFirstMatchingAreaInTheFixedOrderWins) {
  // A volume-defaults button laid over the first volume track, and a CLOSE box over WM_WIN: the
  // boxes come first, and CLOSE before every other area, so that no layout keeps the player in.
  std::string layout = std::string(kLayout) + "CFG_VOL_DEFAULT:390,55,420,70\nCFG_CLOSE:40,40,70,70\n";
  for (char& ch : layout) ch = ch == '\n' ? '\0' : ch;
  GameConfig c;
  ParseConfigSection(layout, &c);
  struct Case {
    int x, y, code;
  } const cases[] = {
      {50, 50, 10},   {70, 70, 1},    {149, 79, 1},   {150, 50, 0},   {160, 50, 2},   {259, 119, 4},  {50, 130, 5},
      {160, 199, 8},  {45, 45, 10},   {600, 500, 9},  {600, 300, 15}, {395, 60, 16},  {500, 539, 43},
      {50, 210, 17},  {259, 239, 18}, {420, 60, 11},  {599, 79, 11},  {600, 60, 0},   {400, 199, 14},
      {400, 240, 19}, {599, 259, 19}, {50, 280, 20},  {330, 304, 24}, {390, 280, 0},  {50, 320, 25},
      {389, 344, 29}, {50, 360, 30},  {260, 384, 33}, {320, 360, 0},  {50, 400, 34},  {100, 430, 38},
      {189, 484, 42}, {0, 0, 0},      {799, 599, 0},
  };
  for (const Case& t : cases) EXPECT_EQ(ConfigAreaAt(c, t.x, t.y), t.code) << t.x << "," << t.y;

  // A list with width 0 never matches; an entry left at (0, 0) of a list with a width does.
  GameConfig lists;
  lists.CFG_HSE = {0, 25};
  lists.CFG_SOUND = {10, 10};
  EXPECT_EQ(ConfigAreaAt(lists, 0, 0), 30);
  EXPECT_EQ(ConfigAreaAt(lists, 10, 0), 0);
  // An auto rectangle starting at x 0, or narrower than 10 pixels, is no slider.
  lists.CFG_AUTO = {0, 100, 200, 120};
  EXPECT_EQ(ConfigAreaAt(lists, 50, 110), 0);
  lists.CFG_AUTO = {300, 100, 309, 120};
  EXPECT_FALSE(HasAutoSlider(lists));
  EXPECT_EQ(ConfigAreaAt(lists, 305, 110), 0);
  lists.CFG_AUTO = {300, 100, 310, 120};
  EXPECT_EQ(ConfigAreaAt(lists, 305, 110), 19);
}

TEST_F(ConfigScreenTest, KnobValueRunsFromTheQuietEndToZeroAcrossTheTrack) {
  Start();
  form.Open();
  // Track x 400, length 200, knob 20 wide: half a knob at each end is the end value.
  struct Case {
    int x, volume;
  } const cases[] = {{300, -3000}, {400, -3000}, {410, -3000}, {411, -2984}, {500, -1500},
                     {589, -17},   {590, 0},     {599, 0},     {900, 0}};
  for (const Case& c : cases) EXPECT_EQ(Screen().KnobValue(form.Config, 2, c.x), c.volume) << c.x;
}

TEST_F(ConfigScreenTest, ClicksAtBothEndsOfAVolumeTrackStoreTheQuietestAndTheLoudest) {
  Start();
  form.Open();
  ASSERT_EQ(form.State.ConfigScreenOpen, 1);
  // Tracks from the top: the master volume, then Vol1, Vol2, Vol3.
  Play("click 401 105\nclick 599 145\n");
  EXPECT_EQ(form.Settings.Vol[0], -3000);
  EXPECT_EQ(form.Settings.Vol[1], 0);

  // A drag follows the mouse beyond the track, clamped to the ends, until the release.
  form.PBMouseMove(500, 185);
  form.PBMouseDown(MouseButton::Left, 500, 185);
  EXPECT_EQ(form.Settings.Vol[2], -1500);
  form.PBMouseMove(20, 300);
  EXPECT_EQ(form.Settings.Vol[2], -3000);
  form.PBMouseMove(790, 10);
  EXPECT_EQ(form.Settings.Vol[2], 0);
  form.PBMouseUp(MouseButton::Left, 790, 10);
  form.PBMouseMove(401, 185);
  EXPECT_EQ(form.Settings.Vol[2], 0);
  // Its knob stands at the right end of the track, on the stage and in the window.
  EXPECT_EQ(At(form.StageSurface, 590, 185), kVolumeKnob);
  EXPECT_EQ(At(host.WindowImage(), 590, 185), kVolumeKnob);
  EXPECT_NE(At(form.StageSurface, 570, 185), kVolumeKnob);

  // The master volume acts at once and is never stored.
  Play("click 401 65\n");
  EXPECT_EQ(form.Sound.Output.MasterVolume(), -3000);

  Play("click 700 510\n");  // close
  EXPECT_EQ(form.State.ConfigScreenOpen, 0);
  EXPECT_EQ(Stored("Vol1"), -3000);
  EXPECT_EQ(Stored("Vol2"), 0);
  EXPECT_EQ(Stored("Vol3"), 0);
  EXPECT_EQ(Stored("Vol4"), 12345);  // not on the screen: never written
  EXPECT_EQ(form.Sound.Output.MasterVolume(), -3000);
}

TEST_F(ConfigScreenTest, TheAutoKnobStandsAtTheRememberedLevelAndSetsItFromThePointer) {
  Start();
  // The track is 200 wide: levels 10 to 1 stand 22 pixels apart from its left end.
  for (int level : {10, 5, 1}) {
    S(27) = level;
    form.Open();
    EXPECT_EQ(Screen().AutoKnobOffset(), (10 - level) * 22) << level;
    Play("click 700 510\n");
  }
  S(27) = 5;
  form.Open();
  struct Case {
    int x, offset, level;
  } const cases[] = {{400, 0, 10}, {460, 60, 7}, {599, 199, 1}};
  for (const Case& c : cases) {
    Play("click " + std::to_string(c.x) + " 250\n");
    EXPECT_EQ(Screen().AutoKnobOffset(), c.offset) << c.x;
    EXPECT_EQ(S(27), c.level) << c.x;
  }
  // Dragged past the right end: level 0, which the drawing raises to 1.
  form.PBMouseMove(450, 250);
  form.PBMouseDown(MouseButton::Left, 450, 250);
  form.PBMouseMove(760, 250);
  EXPECT_EQ(Screen().AutoKnobOffset(), 200);
  EXPECT_EQ(S(27), 1);
  form.PBMouseUp(MouseButton::Left, 760, 250);
  EXPECT_EQ(At(form.StageSurface, 605, 250), kAutoKnob);  // the knob at 600..611
}

TEST_F(ConfigScreenTest, DefaultsResetEverySettingAndTheAutoLevelToFive) {
  Start();
  UserSettings& u = form.Settings;
  u.Vol = {-2500, -2500, -2500, -2500};
  u.BGM_ENA = u.SE_ENA = u.Seen = u.BreakonSelect = u.CV1 = u.CV2 = u.EFX_CUT = 0;
  u.Delay = u.GMode = u.SMode = u.CS_SWAP = u.WHEEL_MODE = 1;
  u.RC_MODE = 3;
  u.SE = {0, 0, 0, 0, 0};
  form.Banks.V(201) = 2;
  S(27) = 9;
  form.Open();
  Play("click 510 510\n");
  EXPECT_EQ(S(27), 5);
  EXPECT_EQ(Screen().AutoKnobOffset(), 5 * 22);
  EXPECT_EQ(At(form.StageSurface, 515, 250), kAutoKnob);
  EXPECT_EQ(u.Vol, (std::array<int32_t, 4>{-100, -200, -300, -2500}));
  EXPECT_EQ(std::vector<int>({u.BGM_ENA, u.SE_ENA, u.Seen, u.BreakonSelect, u.CV1, u.CV2, u.EFX_CUT}),
            std::vector<int>(7, 1));
  EXPECT_EQ(std::vector<int>({u.Delay, u.GMode, u.SMode, u.CS_SWAP, u.WHEEL_MODE, u.RC_MODE}),
            std::vector<int>(6, 0));
  EXPECT_EQ(u.SE, (std::array<int32_t, 5>{1, 1, 1, 1, 1}));
  EXPECT_EQ(form.State.PerCharDelay, 1);
  EXPECT_EQ(form.Banks.V(201), 0);
  EXPECT_EQ(form.Count("RestartMusic"), 1);  // the music was off
  Play("click 510 510\n");
  EXPECT_EQ(form.Count("RestartMusic"), 1);  // it is on now: nothing to restart
}

TEST_F(ConfigScreenTest, TheScreenModeChangesOnlyWhenTheScreenCloses) {
  Start();
  form.Open();
  Play("click 170 60\n");  // full screen
  EXPECT_EQ(form.Settings.SMode, 1);
  EXPECT_EQ(form.State.FullScreenOn, 0);
  EXPECT_FALSE(host.FullScreen());
  EXPECT_EQ(Stored("SMode"), 12345);
  Play("click 700 510\n");
  EXPECT_EQ(form.State.FullScreenOn, 1);
  EXPECT_TRUE(host.FullScreen());
  EXPECT_EQ(Stored("SMode"), 1);

  form.Open();
  Play("click 60 60\n");  // window
  EXPECT_TRUE(host.FullScreen());
  Play("click 700 510\n");
  EXPECT_FALSE(host.FullScreen());
  EXPECT_EQ(form.State.FullScreenOn, 0);
  EXPECT_EQ(Stored("SMode"), 0);
}

TEST_F(ConfigScreenTest, SwitchesActAtOnceAndAreStoredWhenTheScreenCloses) {
  Start();
  form.Open();
  Play("click 170 100\nclick 170 140\nclick 170 180\nclick 170 220\nclick 200 290\nclick 130 330\n"
       "click 60 370\nclick 130 370\nclick 200 370\nclick 270 370\nclick 110 440\n");
  const UserSettings& u = form.Settings;
  EXPECT_EQ(u.GMode, 1);
  EXPECT_EQ(u.Delay, 1);
  EXPECT_EQ(form.State.PerCharDelay, 0);
  EXPECT_EQ(u.Seen, 0);
  EXPECT_EQ(u.WHEEL_MODE, 1);
  EXPECT_EQ(u.RC_MODE, 2);
  EXPECT_EQ(u.SE, (std::array<int32_t, 5>{1, 0, 1, 1, 1}));
  EXPECT_EQ(std::vector<int>({u.BGM_ENA, u.CV1, u.SE_ENA, u.CV2}), std::vector<int>(4, 0));
  EXPECT_EQ(form.Count("RestartMusic"), 1);
  EXPECT_EQ(form.Banks.V(201), 1);
  EXPECT_EQ(Stored("GMode"), 12345);  // nothing is stored while the screen is open

  Play("click 700 510\n");
  const std::pair<const char*, int> stored[] = {
      {"GMode", 1},   {"SMode", 0},  {"Seen", 0},   {"Delay", 1},  {"BreakonSelect", 1}, {"CV1", 0},
      {"CV2", 0},     {"BGM_ENA", 0}, {"SE_ENA", 0}, {"SE0", 1},    {"SE1", 0},           {"RC_MODE", 2},
      {"WHEEL_MODE", 1}, {"CS_SWAP", 0}};
  for (const auto& [name, value] : stored) EXPECT_EQ(Stored(name), value) << name;
  EXPECT_EQ(Stored("GV07"), 12345);  // the presets are game variables, saved with the game

  // The state dump lists the settings, one a line.
  const std::string dump = DumpStateJson(form);
  for (const char* line : {"\"settings\":{", "\"RC_MODE\":2,\n", "\"SE1\":0,\n", "\"Vol3\":"}) {
    EXPECT_NE(dump.find(line), std::string::npos) << line;
  }
}

TEST_F(ConfigScreenTest, WithoutScreenPicturesOrByChoiceEveryOpenerShowsTheSettingsDialog) {
  struct Case {
    const char* name;
    std::string layout;
    int configMode;
  } const cases[] = {
      {"no pictures", "MAKER_REG:Maker\nGAME_ID:Game\nCFG_GRA:CFGBASE\n", 0},
      {"dialog chosen", kLayout, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameLogHost caseHost;
    ConfigForm caseForm{caseHost, folder.path()};
    WriteScriptArchive(folder.path() / "gz_data.gmz", {{"_config", c.layout + "END\n"}, {"main", "*sleep 1\n"}});
    WritePictureArchive(folder.path() / "gz_gra.gmz", {{"CFGBASE", Base()}});
    caseForm.fakeScripts = false;
    StartEngine(caseHost, caseForm);
    caseForm.Settings.CONFIG_MODE = c.configMode;
    caseForm.ClearTrace();
    caseForm.Open();
    EXPECT_EQ(caseForm.Count("SettingsDialog"), 1);
    EXPECT_EQ(caseForm.Settings.CONFIG_MODE, 1);
    EXPECT_EQ(caseForm.State.ConfigScreenOpen, 0);
    EXPECT_EQ(caseForm.State.MenuLock, 0);
    EXPECT_EQ(caseForm.State.Busy, 0);
    EXPECT_EQ(caseForm.State.ScriptRunning, 1);
    EXPECT_EQ(Stored("CONFIG_MODE"), 12345);  // chosen for this run only
  }
}

TEST_F(ConfigScreenTest, TheDetailButtonClosesTheScreenAndShowsTheDialog) {
  Start();
  form.Open();
  form.State.ScriptRunning = 0;
  Play("click 610 510\n");
  EXPECT_EQ(form.State.ConfigScreenOpen, 0);
  EXPECT_EQ(form.Count("SettingsDialog"), 1);
  EXPECT_EQ(form.State.ScriptRunning, 1);
  EXPECT_EQ(form.State.Busy, 0);
  EXPECT_EQ(form.State.MenuLock, 0);
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(Solid(800, 600, 0, 90, 0)));
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(Solid(800, 600, 0, 90, 0)));
}

// What the screen sets for this run only, the dialog shows as the game uses it: the defaults
// button's EFX_CUT (never stored), and CONFIG_MODE when the layout names no highlight picture.
TEST_F(ConfigScreenTest, TheDialogShowsTheSettingsTheGameRunsWith) {
  struct Case {
    const char* name;
    std::string layout;
    const char* clicks;  // on the screen before the dialog shows; none when the dialog comes at once
    SettingsControl control;
    int32_t UserSettings::*setting;
  } const cases[] = {
      {"defaults button", kLayout, "click 510 510\nclick 610 510\n", SettingsControl::CheckBox15, &UserSettings::EFX_CUT},
      {"no highlight picture", "MAKER_REG:Maker\nGAME_ID:Game\nCFG_GRA:CFGBASE\n", "", SettingsControl::CheckBox17,
       &UserSettings::CONFIG_MODE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameLogHost caseHost;
    ConfigForm caseForm{caseHost, folder.path()};
    WriteScriptArchive(folder.path() / "gz_data.gmz", {{"_config", c.layout + "END\n"}, {"main", "*sleep 1\n"}});
    WritePictureArchive(folder.path() / "gz_gra.gmz", {{"CFGBASE", Base()}, {"CFGLIT", Lit()}});
    caseForm.fakeScripts = false;
    StartEngine(caseHost, caseForm);
    caseForm.Settings.*c.setting = 0;
    caseForm.UserStore.WriteSetting(ControlInfo(c.control).setting, 0);
    int32_t shown = -1;
    caseForm.whileDialogShown = [&] {
      caseForm.SettingsDialog.FormShow();
      shown = caseForm.SettingsDialog.Value(c.control);
    };
    caseForm.Open();
    std::string error;
    auto commands = ParseInputScript(c.clicks, &error);
    ASSERT_TRUE(commands) << error;
    caseHost.SetInput(*commands);
    caseHost.Run(50);
    ASSERT_EQ(caseForm.Count("SettingsDialog"), 1);
    EXPECT_EQ(caseForm.Settings.*c.setting, 1);
    EXPECT_EQ(shown, 1);
  }
}

TEST_F(ConfigScreenTest, TheDisplaySettingsStoredInTheDialogApplyWhenItCloses) {
  Start();
  // The dialog stores typing, picture effects and the screen mode without touching the game.
  form.whileDialogShown = [&] {
    EXPECT_EQ(form.State.ConfigScreenOpen, 0);
    form.UserStore.WriteSetting("Delay", 1);
    form.UserStore.WriteSetting("GMode", 1);
    form.UserStore.WriteSetting("SMode", 1);
  };
  for (const char* opener : {"detail button", "dialog chosen"}) {
    SCOPED_TRACE(opener);
    form.Settings.Delay = form.Settings.GMode = form.Settings.SMode = 0;
    form.State.PerCharDelay = 1;
    if (form.State.FullScreenOn) form.ToggleFullScreen();
    if (std::string(opener) == "detail button") {
      form.Open();
      Play("click 610 510\n");
    } else {
      form.Settings.CONFIG_MODE = 1;
      form.Open();
    }
    EXPECT_EQ(form.Count("SettingsDialog"), 1);
    form.ClearTrace();
    EXPECT_EQ(form.Settings.Delay, 1);
    EXPECT_EQ(form.State.PerCharDelay, 0);
    EXPECT_EQ(form.Settings.GMode, 1);
    EXPECT_EQ(form.State.FullScreenOn, 1);
    EXPECT_TRUE(host.FullScreen());
    EXPECT_EQ(form.State.Busy, 0);
  }
}

TEST_F(ConfigScreenTest, OnlyButtonsLightUnderTheMouseAndOnlyInTheWindow) {
  Start();
  form.Open();
  const Pixel base = At(Base(), 620, 310), lit = At(Lit(), 620, 310);
  form.PBMouseMove(620, 310);  // the voice test button
  EXPECT_EQ(At(host.WindowImage(), 620, 310), lit);
  EXPECT_EQ(At(form.StageSurface, 620, 310), base);
  // Unlit while pressed, lit again at the release.
  form.PBMouseDown(MouseButton::Left, 620, 310);
  EXPECT_EQ(form.Count("PlaySound SAMPLECV"), 1);
  EXPECT_EQ(At(host.WindowImage(), 620, 310), base);
  form.PBMouseUp(MouseButton::Left, 620, 310);
  EXPECT_EQ(At(host.WindowImage(), 620, 310), lit);
  form.PBMouseMove(10, 10);
  EXPECT_EQ(At(host.WindowImage(), 620, 310), base);
  // A switch has no hover look.
  form.PBMouseMove(170, 100);
  EXPECT_EQ(At(host.WindowImage(), 170, 100), At(Base(), 170, 100));
}

TEST_F(ConfigScreenTest, AnAutoTrackNarrowerThanTenPixelsIsNoSlider) {
  Start(std::string(kLayout) + "CFG_AUTO:400,240,405,260\n");
  S(27) = 7;
  form.Open();
  Play("click 402 250\nclick 404 250\n");
  EXPECT_EQ(S(27), 7);
  EXPECT_EQ(Screen().Drag(), 0);
  EXPECT_EQ(At(form.StageSurface, 402, 250), At(Base(), 402, 250));  // no knob drawn
  Play("click 510 510\n");  // the defaults
  EXPECT_EQ(S(27), 5);
}

TEST_F(ConfigScreenTest, ALayoutWithoutKnobPicturesStillSetsTheVolumes) {
  std::string layout = kLayout;
  for (const char* key : {"CFG_VOL_KNOB:CFGKNOB\n", "CFG_AUTO_KNOB:CFGAKNOB\n"}) layout.erase(layout.find(key), strlen(key));
  Start(layout);
  form.Open();
  EXPECT_TRUE(form.Problems.empty()) << form.Problems.front();
  Play("click 500 105\nclick 450 250\n");
  EXPECT_EQ(form.Settings.Vol[0], -1500);  // no knob: the whole track is the travel
  EXPECT_EQ(S(27), 8);
}

TEST_F(ConfigScreenTest, PicturesAndAreasPastTheStageEdgeAreCutAtTheEdge) {
  // A base picture larger than the stage, a button and a knob reaching past its right edge.
  Start(std::string(kLayout) + "CFG_CLOSE:700,500,900,650\nCFG_VOL4:760,180\nCFG_WM_FULL:760,580,900,700\n",
        Base(900, 700));
  form.Settings.SMode = 1;
  form.Settings.Vol[2] = -2400;  // its knob at x 760 + 36, cut after 4 of its 20 pixels
  form.Open();
  const Surface base = Base(900, 700);
  ASSERT_EQ(form.StageSurface.width, 800);
  ASSERT_EQ(form.StageSurface.height, 600);
  for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {799, 400}, {300, 599}}) {
    EXPECT_EQ(At(form.StageSurface, x, y), At(base, x, y)) << x << "," << y;
  }
  EXPECT_EQ(At(form.StageSurface, 780, 590), At(Lit(), 780, 590));  // the full-screen choice, cut
  EXPECT_EQ(At(form.StageSurface, 799, 185), kVolumeKnob);
  form.PBMouseMove(780, 520);
  EXPECT_EQ(At(host.WindowImage(), 720, 520), At(Lit(), 720, 520));
  EXPECT_EQ(At(form.StageSurface, 720, 520), At(base, 720, 520));
  Play("click 780 520\n");
  EXPECT_EQ(form.State.ConfigScreenOpen, 0);
}

// Layout keys at the ends of the integer range (read onto the stage) and an auto level a script
// set at the lowest value: the screen draws, takes clicks everywhere and still closes.
TEST_F(ConfigScreenTest, ExtremeLayoutValuesNeverKeepThePlayerInTheScreen) {
  Start(std::string(kLayout) +
        "CFG_WM_WIN:-2147483648,-2147483648,2147483647,2147483647\n"
        "CFG_VOL_BAR:2147483647,2147483647\nCFG_VOL2:-2147483648,2147483647\n"
        "CFG_AUTO:1,-2147483648,2147483647,2147483647\n"
        "CFG_RIGHT_CLICK:2147483647,2147483647,-2147483648,-2147483648,2147483647,2147483647\n"
        "CFG_SHASEL_SIZE:2147483647,2147483647\nCFG_SHASEL1:2147483647,-2147483648,0,0,5,5\n");
  S(27) = INT32_MIN;
  form.Open();
  ASSERT_EQ(form.State.ConfigScreenOpen, 1);
  Play("click 10 10\nclick 400 300\nclick 799 599\nmove 0 599\n");
  EXPECT_EQ(form.State.ConfigScreenOpen, 1);
  Play("click 745 520\n");
  EXPECT_EQ(form.State.ConfigScreenOpen, 0);
}

TEST_F(ConfigScreenTest, RollsDownAndUpMatchTheirGoldenFrames) {
  Start();
  host.logging = true;
  form.Open();
  host.logging = false;
  // The roll moves 32 rows every 10 ms: 18 frames (32 to 576 rows), then the whole screen.
  ASSERT_EQ(host.frames.size(), 19u);
  const Surface halfDown = host.frames[8], open = host.frames.back();
  EXPECT_EQ(HashSurface(open), HashSurface(form.StageSurface));
  // Row 0 is the screen's first row. Row 288 still takes a row of the screen (288 x 533 is just
  // under 600 x 256), and the old stage starts under it.
  EXPECT_EQ(At(halfDown, 10, 0), At(form.StageSurface, 10, 0));
  EXPECT_EQ(At(halfDown, 10, 288), At(form.StageSurface, 10, 599));
  EXPECT_EQ(At(halfDown, 10, 289), (Pixel{0, 90, 0}));
  form.PBMouseMove(700, 510);  // the close button lights before the log starts
  host.frames.clear();
  host.logging = true;
  form.PBMouseDown(MouseButton::Left, 700, 510);
  host.logging = false;
  ASSERT_EQ(form.State.ConfigScreenOpen, 0);
  ASSERT_EQ(host.frames.size(), 19u);
  EXPECT_EQ(HashSurface(host.frames.back()), HashSurface(Solid(800, 600, 0, 90, 0)));
  const Surface halfUp = host.frames[9];  // 280 rows of the screen left
  const std::pair<const char*, const Surface*> shots[] = {{"half_down", &halfDown}, {"open", &open}, {"half_up", &halfUp}};

  GoldenFrames golden(kGoldenFile,
                      "# frame, then the hash of the window (FNV-1a 64 of the BGR bytes). Rewritten by the test\n"
                      "# ConfigScreenTest.RollsDownAndUpMatchTheirGoldenFrames with GLOMIX_UPDATE_GOLDEN=1.\n");
  for (const auto& [name, shot] : shots) golden.Add(name, *shot);
  golden.Check();
}

TEST_F(ConfigScreenTest, WhileTheScreenIsOpenOnlyTheMouseAndTheClickKeysReachIt) {
  Start();
  form.Open();
  form.PBMouseMove(170, 100);  // over the fast picture effects
  const uint64_t screen = HashSurface(form.StageSurface);
  const int32_t autoLevel = S(26);
  form.ClearTrace();
  // Opening it again (the settings key, a menu or a quick button) would keep the screen itself as
  // the stage to go back to.
  for (char ch : {'c', '\b', ' ', 's', 'l', 'w'}) form.FormKeyPress(ch);
  for (int key : {Key::Tab, Key::Shift, Key::Control, Key::Left, Key::F1}) form.FormKeyDown(key);
  form.FormMouseWheel(1);
  form.Open();
  EXPECT_EQ(form.State.ConfigScreenOpen, 1);
  EXPECT_EQ(S(26), autoLevel);
  EXPECT_EQ(form.State.SkipActive, 0);
  EXPECT_EQ(form.State.BacklogOpen, 0);
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  EXPECT_EQ(HashSurface(form.StageSurface), screen);
  EXPECT_EQ(form.trace, std::vector<std::string>{}) << ::testing::PrintToString(form.trace);
  form.FormKeyPress('z');  // a click where the mouse is
  EXPECT_EQ(form.Settings.GMode, 1);
  Play("click 700 510\n");
  EXPECT_EQ(form.State.ConfigScreenOpen, 0);
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(Solid(800, 600, 0, 90, 0)));
}

// The packed demo, started headless with a settings folder of its own.
struct DemoRun {
  DemoRun() : form(host, DemoFolder()) {
    host.SetEchoMessages(false);
    host.Attach(&form);
    form.FormCreate();
  }
  void Play(const std::string& input, uint32_t ms) {
    SendInput(host, input);
    host.Run(ms);
  }

  TempFolder config;
  ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
  HeadlessHost host;
  TForm1 form;
};

// The demo's settings menu item opens its screen; the screen takes the mouse as in the window.
TEST(DemoConfigScreenTest, TheSettingsMenuOpensTheDemosScreen) {
  ASSERT_TRUE(std::filesystem::exists(DemoFolder() / "gz_data.gmz")) << DemoFolder();
  DemoRun demo;
  TForm1& form = demo.form;
  demo.Play("wait 4000\nuntil-wait 20000\nmenu N26\nwait 1000\nclick 300 95\nclick 541 90\nwait 100\n", 30000);
  EXPECT_EQ(form.State.ConfigScreenOpen, 1);
  EXPECT_EQ(form.Settings.SMode, 1);
  EXPECT_EQ(form.Sound.Output.MasterVolume(), -3000);
  EXPECT_EQ(form.State.ScriptRunning, 0);
  demo.Play("click 730 550\nwait 500\n", 1000);
  EXPECT_EQ(form.State.ConfigScreenOpen, 0);
  EXPECT_EQ(form.State.ScriptRunning, 1);
  EXPECT_TRUE(demo.host.FullScreen());
  EXPECT_TRUE(form.Problems.empty()) << form.Problems.front();
}

// The screen's detail button opens the settings dialog; a new window colour chosen there shows on
// the window as soon as the dialog closes, and closing without a change gives back the same stage.
TEST(DemoConfigScreenTest, AWindowColourChosenInTheDetailDialogShowsWhenItCloses) {
  ASSERT_TRUE(std::filesystem::exists(DemoFolder() / "gz_data.gmz")) << DemoFolder();
  for (const bool recolour : {false, true}) {
    DemoRun demo;
    TForm1& form = demo.form;
    demo.Play("wait 4000\nuntil-wait 20000\n", 30000);
    // A point of the window's own picture, clear of the text, the name plate and the blinking mark.
    auto windowPixel = [&] {
      const uint8_t* p = form.StageSurface.Row(570) + 300 * 3;
      return std::vector<uint8_t>(p, p + 3);
    };
    const std::vector<uint8_t> before = windowPixel();
    demo.Play(std::string(recolour ? "answer setting TXBG_R 250\n" : "") +
                  "menu N26\nwait 1000\nclick 620 550\nwait 1000\n",
              3000);
    EXPECT_EQ(form.State.ConfigScreenOpen, 0);
    EXPECT_EQ(form.State.SettingsChanged, 0);
    EXPECT_EQ(form.Settings.TXBG_R == 250, recolour);
    EXPECT_EQ(windowPixel() != before, recolour) << "recolour " << recolour;
  }
}

}  // namespace
}  // namespace glomix::testing
