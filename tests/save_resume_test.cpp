// A saved game resumes as the player left it: slots the engine writes always load, the player's
// own values survive a save at a `backto` point, the read mark of the saved line, the hidden
// window and the looping effect come back as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/text_encoding.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

const char kConfig[] =
    "TITLE:Resume\nTXW_OFS_X:20\nTXW_OFS_Y:420\nTXW_SIZE_X:760\nTXW_SIZE_Y:170\nTXW_COLOR_R:0\n"
    "TXW_COLOR_G:0\nTXW_COLOR_B:64\nTXW_ALPHA:160\nFONT_NAME:ＭＳ ゴシック\nFONT_SIZE:22\n"
    "TX_OFS_X:10\nTX_OFS_Y:8\nTX_PITCH_X:12\nTX_PITCH_Y:36\nMOJI_MAX_X:0\nMOJI_MAX_Y:4\nEND\n";

// Effects whose names begin with "SEH" count as the looped archive's: they become the looping
// effect, as the real archive would make them.
class ResumeForm : public TForm1 {
 public:
  using TForm1::TForm1;
  using TForm1::HideTextWindow;
  using TForm1::RestoreTextWindow;
  std::vector<std::string> played;

 protected:
  void PlaySoundByName(const std::string& name) override {
    played.push_back(name);
    if (name.rfind("SEH", 0) == 0) Sound.LoopingEffectName = name;
  }
};

class SaveResumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfigHome_ = old;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  void TearDown() override {
    if (savedConfigHome_) setenv("XDG_CONFIG_HOME", savedConfigHome_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  // Start-up without its first pass: the test may change the player's settings before play.
  void Start(const std::string& mainUtf8) {
    WriteScriptArchive(folder_.path() / "gz_data.gmz",
                       {{"_config", Utf8ToSjis(kConfig)}, {"main", Utf8ToSjis(mainUtf8)}});
    WritePictureArchive(folder_.path() / "gz_gra.gmz",
                        {{"BG01", Solid(800, 600, 90, 60, 40)},
                         {"sys_tw", OpaqueStacked(760, 170, 96, 32, 16)},
                         {"sys_tw1", Solid(760, 170, 255, 255, 255)}});
    form.SaveDirOverride = saves_.path();
    StartEngine(host, form, false);
    form.Banks.S(28) = 1;
  }
  // Runs until the script waits for a click or a choice (typing a long line takes a while).
  void RunToWait() {
    for (int t = 0; t < 60000 && form.State.WaitState == 0 && form.State.ChoiceKind == 0; t += 20) {
      host.Run(20);
    }
  }
  void ClickOn() {
    form.ReleaseWait();
    host.Run(40);
    RunToWait();
  }
  bool SaveAndLoad(int slot) {
    if (!form.SaveGame(slot, true)) return false;
    return form.LoadGame(slot, true);
  }
  int32_t& S(int n) { return form.Banks.S(n); }
  int32_t& V(int n) { return form.Banks.V(n); }

  TempFolder config_, folder_, saves_;
  HeadlessHost host;
  ResumeForm form{host, folder_.path()};

 private:
  std::optional<std::string> savedConfigHome_;
};

// A script may set the read line and the colour to anything and type past a thousand columns
// on a game that never wraps: the engine writes such games, so they must load.
TEST_F(SaveResumeTest, EveryGameTheEngineWritesLoadsAgain) {
  const std::string longLine(1100, 'a');
  const std::string speaker20 = "ABCDEFGHIJKLMNOPQRST";
  Start("*bg BG01\nPlain, then [col 300]coloured.\\\n!S025=90000\nFar line.\\\n!S025=-7\n" + longLine +
        "\\\n>" + speaker20 + "\nSpoken.\\\n");
  struct Point {
    const char* name;
    std::function<bool()> holds;
  };
  const Point points[] = {
      {"colour index 300", [&] { return form.TextWindow.ColorIndex == 300; }},
      {"S025 past the read marks", [&] { return S(25) == 90000; }},
      {"S025 negative, text column past 999",
       [&] { return S(25) == -7 && form.State.TextColumn > 1000; }},
      {"a speaker name of 20 bytes", [&] { return form.Script.SpeakerName == speaker20; }},
  };
  int slot = 1;
  for (const Point& p : points) {
    SCOPED_TRACE(p.name);
    RunToWait();
    ASSERT_TRUE(p.holds()) << "the script never got there";
    EXPECT_TRUE(SaveAndLoad(slot)) << form.SaveProblem();
    EXPECT_TRUE(p.holds()) << "not as saved after the load";
    ++slot;
    ClickOn();
  }
}

// What the player sets while the choice after `backto` waits (the configuration screen's presets,
// the auto level) is the player's: the save keeps it, and the load does not turn back G6-G8.
TEST_F(SaveResumeTest, ASaveAtABacktoChoiceKeepsThePlayersPresetsAndAutoLevel) {
  Start("*bg BG01\n*backto\nChoose.\n*select\n{One\nOne.\\\n{Two\nTwo.\\\n}\nEnd.\\\n");
  RunToWait();
  ASSERT_EQ(form.State.ChoiceKind, 1);
  ASSERT_NE(S(10), 0);
  V(200) = 2, V(201) = 1, V(202) = 2, S(27) = 9;
  ASSERT_TRUE(form.SaveGame(1, true)) << form.SaveProblem();
  V(200) = V(201) = V(202) = 0, S(27) = 3;
  ASSERT_TRUE(form.LoadGame(1, true)) << form.SaveProblem();
  EXPECT_EQ(V(200), 2);
  EXPECT_EQ(V(201), 1);
  EXPECT_EQ(V(202), 2);
  EXPECT_EQ(S(27), 9);
  EXPECT_EQ(form.Banks.G(6), 2);
  EXPECT_EQ(form.Banks.G(7), 1);
  EXPECT_EQ(form.Banks.G(8), 2);
  RunToWait();
  EXPECT_EQ(form.State.ChoiceKind, 1) << "the load resumes at the backto point and asks again";
}

// `mark n` records the line in S025, so a game saved on a line read before lets skipping go on.
TEST_F(SaveResumeTest, AGameSavedOnAReadLineLoadsAsRead) {
  Start("*bg BG01\n*mark 1\nOne.\\\n*mark 2\nTwo.\\\n");
  RunToWait();
  ClickOn();
  EXPECT_EQ(S(25), 2);
  ASSERT_TRUE(form.SaveGame(1, true));
  form.State.AlreadyRead = 0;
  ASSERT_TRUE(form.LoadGame(1, true));
  EXPECT_EQ(form.State.AlreadyRead, 1);
}

// A game saved with the text window hidden comes back hidden: the window shows the scene alone
// and a click brings the window back.
TEST_F(SaveResumeTest, AGameSavedWithTheWindowHiddenLoadsHidden) {
  Start("*bg BG01\nShown text.\\\nMore.\\\n");
  RunToWait();
  const Surface withWindow = host.WindowImage();
  form.HideTextWindow();
  ASSERT_EQ(form.State.ScreenMode, Screen::TextHidden);
  const Surface hidden = host.WindowImage();
  ASSERT_NE(HashSurface(withWindow), HashSurface(hidden));
  ASSERT_TRUE(form.SaveGame(1, true));
  form.RestoreTextWindow();

  ASSERT_TRUE(form.LoadGame(1, true)) << form.SaveProblem();
  EXPECT_EQ(form.State.ScreenMode, Screen::TextHidden);
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(hidden));
  host.SetInput({Input(InputCommand::Click)});
  host.Run(40);
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  EXPECT_NE(HashSurface(host.WindowImage()), HashSurface(hidden));
}

// The looping effect's saved name already carries its level: a load plays that entry, not one
// raised again; with its category switched off it stays silent but the next save keeps it.
TEST_F(SaveResumeTest, TheLoopingEffectComesBackAtItsLevelAndOutlivesItsCategorySwitch) {
  Start("*bg BG01\n*seloop SEH4RAIN1A0\nRain.\\\n");
  form.Settings.SE_LVL[0] = 2;
  RunToWait();
  ASSERT_EQ(form.Sound.LoopingEffectName, "SEH4RAIN1A2");
  ASSERT_TRUE(form.SaveGame(1, true));
  for (int load = 0; load < 2; ++load) {
    form.played.clear();
    ASSERT_TRUE(form.LoadGame(1, true));
    EXPECT_EQ(form.played, std::vector<std::string>{"SEH4RAIN1A2"}) << "load " << load;
  }

  form.Settings.SE[4] = 0;
  form.played.clear();
  ASSERT_TRUE(form.LoadGame(1, true));
  EXPECT_TRUE(form.played.empty());
  ASSERT_TRUE(form.SaveGame(2, true));
  form.Settings.SE[4] = 1;
  ASSERT_TRUE(form.LoadGame(2, true));
  EXPECT_EQ(form.played, std::vector<std::string>{"SEH4RAIN1A2"});
}

}  // namespace
}  // namespace glomix::testing
