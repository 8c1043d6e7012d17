// The menu's "タイトルへ" as the player meets it in the middle of play: during a sleep, a timed
// wait or a running effect.
#include "scripted_game.h"

namespace glomix::testing {
namespace {

// Notes whether anything was presented while a panel was open and an effect still ran.
class PanelWatchingHost : public HeadlessHost {
 public:
  const TForm1* form = nullptr;
  bool panelUnderEffect = false;
  void Present(const Surface& stage, const Rect& area) override {
    HeadlessHost::Present(stage, area);
    if (form && form->Confirm.IsOpen() && form->State.EffectRunning) panelUnderEffect = true;
  }
};

class TitleReturnTest : public ::testing::Test {
 protected:
  void Start(const std::string& main, const std::string& input) {
    WriteScriptArchive(folder.path() / "gz_data.gmz",
                       {{"main", main}, {"STITLE", "!V001=1\n*sleep 1000000\n"}});
    WritePictureArchive(folder.path() / "gz_gra.gmz",
                        {{"BG", Solid(800, 600, 40, 80, 120)}, {"CHA", OpaqueStacked(200, 600, 200, 30, 30)}});
    form.fakeScripts = false;
    SendInput(host, input);
    StartEngine(host, form);
  }

  TempFolder folder;
  PanelWatchingHost host;
  RecordingForm form{host, folder.path()};
};

TEST(TitleReturnWaitTest, TheTitlePlaysAtOnceWhateverWaitTheGameWasIn) {
  struct Case {
    const char* what;
    const char* main;
  };
  const Case cases[] = {
      {"sleep", "*sleep 100000\n"},            // 3333 idle passes
      {"timed wait", "x%99999\n"},             // 99999 ticks
      {"inline wait", "x[wait 99999]y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedGame game({{"main", c.main}, {"STITLE", "!V001=1\n*sleep 1000000\n"}}, {},
                      "wait 500\nmenu N15\nanswer yes\n");
    RecordingForm& form = game.form;
    game.host.Run(1500);
    EXPECT_EQ(form.Script.CurrentScriptName, "STITLE");
    EXPECT_EQ(form.Banks.V(1), 1);  // the title's first line ran without a click
  }
}

// A panel asked for while an effect draws would be drawn over and then, at its close, paste a
// strip of the stage from before the effect. It opens once the effect is over instead.
TEST_F(TitleReturnTest, ThePanelAskedForDuringAnEffectOpensWhenTheEffectEnds) {
  // The sprite crosses the panel's strip for three seconds; the menu is chosen after 0.2 s.
  host.form = &form;
  Start("*bg BG\n*sprmv CHA,100,300,100\n!V002=1\n*sleep 1000000\n", "wait 200\nmenu N15\n");
  host.Run(5000);
  EXPECT_FALSE(host.panelUnderEffect);
  EXPECT_EQ(form.Banks.V(2), 0);  // the question comes before the script goes on
  ASSERT_TRUE(form.Confirm.IsOpen());
  EXPECT_EQ(form.State.ConfirmKind, 3);
  EXPECT_EQ(form.State.MenuLock, 1);
  form.AnswerOnStage(false);
  // "No" gives back the stage the effect left, byte for byte, and play goes on.
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(form.SceneSurface));
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(form.SceneSurface));
  host.Run(host.Now() + 100);
  EXPECT_EQ(form.Banks.V(2), 1);
}

}  // namespace
}  // namespace glomix::testing
