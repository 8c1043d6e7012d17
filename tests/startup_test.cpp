// Start-up, the close query and shut-down.
#include "engine_harness.h"

namespace glomix::testing {
namespace {

// Checks only the state that the fixture's start-up leaves, before any input is fed or any close
// is requested.
TEST_F(EngineTest, StartUpSetsTheEngineDefaults) {
  EXPECT_EQ(S(0), 3);
  EXPECT_EQ(S(8), 8);
  EXPECT_EQ(S(20), 250);
  EXPECT_EQ(S(21), 550);
  EXPECT_EQ(S(27), 5);
  EXPECT_EQ(S(32), 520);
  EXPECT_EQ(S(33), 30);
  EXPECT_EQ(S(37), 0xFFFFFF);
  EXPECT_EQ(form.State.CharDelay, 1);
  EXPECT_EQ(form.State.ScriptRunning, 1);
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_FALSE(host.Closed());
  EXPECT_EQ(form.Count("LoadScript main"), 0);  // the trace was cleared after the first pass
}

TEST_F(EngineTest, ResetWaitStatesClearsEveryPause) {
  EngineState& s = form.State;
  // Each field is given a nonzero value first, so the checks below see the reset change every one
  // of them.
  s.CharDelay = 9;
  s.ClickRequest = 1;
  s.WaitState = 2;
  s.WaitTicks = 7;
  s.ChoiceKind = 4;
  s.TextColumn = 3;
  s.TextRow = 2;
  form.ResetWaitStates();
  EXPECT_EQ(s.CharDelay, 1);
  EXPECT_EQ(s.ClickRequest + s.WaitState + s.WaitTicks + s.ChoiceKind + s.TextColumn + s.TextRow, 0);
}

TEST_F(EngineTest, CloseQueryAsksAndCancelLeavesTheScriptWhereItWas) {
  form.Script.ReadPos = 1234;
  form.State.WaitState = 2;
  // The answer is queued before the close so that the question box the close raises takes it.
  host.SetInput(*ParseInputScript("answer cancel\nclose\n", nullptr));
  RunFor(40);
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0].captionUtf8, "確認");
  EXPECT_EQ(host.Messages()[0].textUtf8, "ゲームを終了しますか？");
  EXPECT_FALSE(host.Closed());
  EXPECT_EQ(form.State.ScriptRunning, 1);
  EXPECT_EQ(form.Script.ReadPos, 1234);
  EXPECT_EQ(form.State.WaitState, 2);
  EXPECT_EQ(form.State.EffectInterrupt, 0);
  // A cancelled close still syncs the system data once and calls staff-roll control with 2 and
  // with 3.
  EXPECT_EQ(form.Count("SyncSystemData"), 1);
  EXPECT_EQ(form.Count("StaffRollControl 2"), 1);
  EXPECT_EQ(form.Count("StaffRollControl 3"), 1);

  host.SetInput(*ParseInputScript("answer ok\nclose\n", nullptr));
  RunFor(40);
  EXPECT_TRUE(host.Closed());
  EXPECT_EQ(form.State.EffectInterrupt, 1);
  // The counts run on from the cancelled attempt, so a count of 1 shows that control 1 came only
  // with the accepted close.
  EXPECT_EQ(form.Count("StaffRollControl 1"), 1);
  EXPECT_EQ(form.Count("StopMusic"), 1);  // destroy ran
}

TEST_F(EngineTest, CloseIsRefusedWithoutAQuestionWhileBusyOrInAnEffect) {
  form.State.Busy = 1;
  host.RequestClose();
  EXPECT_FALSE(host.Closed());
  EXPECT_TRUE(host.Messages().empty());

  // During an effect the first attempt stops the effect; Busy is raised with it.
  form.State.EffectRunning = 1;
  host.RequestClose();
  EXPECT_FALSE(host.Closed());
  EXPECT_EQ(form.State.EffectInterrupt, 2);
  EXPECT_TRUE(host.Messages().empty());

  // Once the effect is over the game asks.
  form.State.EffectRunning = 0;
  // Both flags must be clear before the close is asked at all.
  form.State.Busy = 0;
  host.RequestClose();
  // No answer is queued here, so the headless box's own answer accepts the close.
  EXPECT_EQ(host.Messages().size(), 1u);
  EXPECT_TRUE(host.Closed());
}

TEST_F(EngineTest, QuitRequestedClosesAtTheNextPassWithoutAsking) {
  form.State.QuitRequested = 1;
  RunFor(40);
  EXPECT_TRUE(host.Closed());
  EXPECT_TRUE(host.Messages().empty());
  // A zero count shows that this path skips the sync that an asked close performs.
  EXPECT_EQ(form.Count("SyncSystemData"), 0);
}

TEST_F(EngineTest, TextScrollEndsWhenTheCloseIsAnswered) {
  form.State.ScreenMode = Screen::TextScroll;
  host.SetInput(*ParseInputScript("answer cancel\nclose\n", nullptr));
  RunFor(20);
  EXPECT_FALSE(host.Closed());
  // Even a cancelled question skips the text scroll, with argument 1.
  EXPECT_EQ(form.Count("SkipTextScroll 1"), 1);
}

struct MissingDataCase {
  const char* what;
  std::vector<std::string> files;
  // The number of error boxes expected, one for each archive missing from `files`.
  size_t boxes;
};

class MissingDataTest : public ::testing::TestWithParam<MissingDataCase> {};

TEST_P(MissingDataTest, ReportsEachMissingArchiveThenClosesAtTheFirstPass) {
  TempFolder folder;
  for (const auto& f : GetParam().files) {
    // An empty script archive still counts as present, so the "pictures" case expects only one
    // box.
    if (f == "gz_data.gmz") WriteScriptArchive(folder.path() / f, {});  // a script archive without entries
    else folder.Touch(f);
  }
  HeadlessHost host;
  host.SetEchoMessages(false);
  RecordingForm form(host, folder.path());
  // The form is attached before FormCreate, so start-up's error boxes reach this host.
  host.Attach(&form);
  form.FormCreate();
  ASSERT_EQ(host.Messages().size(), GetParam().boxes);
  for (const auto& m : host.Messages()) {
    // `rfind` from position 0 returns 0 only when the text begins with that prefix.
    EXPECT_EQ(m.textUtf8.rfind("ゲームデータを読み込めません。\n", 0), 0u) << m.textUtf8;
    EXPECT_EQ(m.captionUtf8, "Error!");
  }
  EXPECT_FALSE(host.Closed());  // start-up goes on after the box
  host.Run(1000);
  EXPECT_TRUE(host.Closed());
  EXPECT_EQ(host.Messages().size(), GetParam().boxes);  // closed without the quit question
  // A pass counter of 1 shows that the close came at the first pass.
  EXPECT_EQ(form.State.PassCounter, 1u);
  EXPECT_EQ(form.Count("LoadScript main"), 0);
}

// The name lambda uses `what`, so each instance is reported as script, pictures or both.
INSTANTIATE_TEST_SUITE_P(
    Archives, MissingDataTest,
    ::testing::Values(MissingDataCase{"script", {"gz_gra.gmz"}, 1},
                      MissingDataCase{"pictures", {"gz_data.gmz"}, 1},
                      MissingDataCase{"both", {}, 2}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace glomix::testing
