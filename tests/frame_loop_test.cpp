// The idle pass and the 55 ms tick: their order, pacing and the waits they release.
#include "engine_harness.h"

namespace glomix::testing {
namespace {

// Checks the engine's two clocks through the EngineTest fixture: RunFor advances the headless
// host, an idle pass comes every 20 ms and a tick every 55 ms, so 1100 ms gives 55 passes and 20
// ticks. Each test sets EngineState fields directly, runs for a span, then reads the trace the
// recording form keeps (Count of named calls, stepTimes of script steps). form.State and the trace
// carry over between a test's cases, so loops reset them before each run.
TEST_F(EngineTest, StartGameLoadsMainAndPassesRunEvery20Milliseconds) {
  EXPECT_EQ(form.Script.CurrentScriptName, "main");
  EXPECT_EQ(form.State.StartPending, 0);
  const uint32_t passes = form.State.PassCounter, ticks = form.State.TickCounter;
  const uint32_t start = host.Now();
  RunFor(1100);
  EXPECT_EQ(form.State.PassCounter - passes, 55u);
  EXPECT_EQ(form.State.TickCounter - ticks, 20u);
  ASSERT_GE(form.stepTimes.size(), 2u);
  EXPECT_EQ(form.stepTimes.front(), start);
  for (size_t i = 1; i < form.stepTimes.size(); ++i) {
    EXPECT_EQ(form.stepTimes[i] - form.stepTimes[i - 1], 20u);
  }
  EXPECT_EQ(form.Count("Animate"), 55);
}

TEST_F(EngineTest, AutoModePacesSteppingPassesBySpeedAndSkipsTheAnimation) {
  S(26) = 5;  // 4 * 5 + 15 = 35 ms a pass
  RunFor(350);
  // 350 ms at 35 ms a pass gives exactly ten stepping passes.
  ASSERT_EQ(form.stepTimes.size(), 10u);
  for (size_t i = 1; i < form.stepTimes.size(); ++i) {
    EXPECT_EQ(form.stepTimes[i] - form.stepTimes[i - 1], 35u);
  }
  EXPECT_EQ(form.Count("Animate"), 0);
}

TEST_F(EngineTest, ScriptDoesNotStepWhilePausedButAnimationGoesOn) {
  struct Case { const char* what; void (*pause)(EngineState&); };
  const Case cases[] = {
      {"choice", [](EngineState& s) { s.ChoiceKind = 1; }},
      {"timed wait", [](EngineState& s) { s.WaitTicks = 100; }},
      {"page wait", [](EngineState& s) { s.WaitState = 1; }},
      {"voice wait", [](EngineState& s) { s.VoiceWait = 1; }},
      {"sleep until click", [](EngineState& s) { s.SleepCount = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a fresh state keeps one case's pause from leaking into the next; the playing
    // voice keeps the voice wait from releasing itself.
    form.State = EngineState{};
    form.State.ScriptRunning = 1;
    form.voicePlaying = true;
    c.pause(form.State);
    form.ClearTrace();
    form.stepTimes.clear();
    RunFor(200);
    EXPECT_TRUE(form.stepTimes.empty());
    // 200 ms is ten passes, and each still animates.
    EXPECT_EQ(form.Count("Animate"), 10);
  }
}

TEST_F(EngineTest, BusyPassesNeitherStepNorAnimate) {
  form.State.Busy = 1;
  RunFor(200);
  EXPECT_TRUE(form.trace.empty());
}

TEST_F(EngineTest, SleepCountsDownOnePerPass) {
  form.State.SleepCount = 3;
  RunFor(100);  // five passes: three sleep, two step
  EXPECT_EQ(form.State.SleepCount, 0);
  EXPECT_EQ(form.stepTimes.size(), 2u);
}

TEST_F(EngineTest, SkippingReleasesPageWaitsAtTheNextPass) {
  // Wait 2 is the click wait, which is cleared without a new page.
  for (int wait : {1, 2, 4, 5}) {
    SCOPED_TRACE(wait);
    form.ClearTrace();
    form.State.SkipActive = 1;
    form.State.WaitState = wait;
    RunFor(20);
    EXPECT_EQ(form.State.WaitState, 0);
    EXPECT_EQ(form.Count("NewPage"), wait == 2 ? 0 : 1);
  }
}

TEST_F(EngineTest, TimedWaitCountsTicks) {
  form.State.WaitTicks = 4;
  const uint32_t ticks = form.State.TickCounter;
  // Running in 5 ms steps checks after each one that no step slips in while the wait lasts; four
  // ticks take 220 ms.
  while (form.State.WaitTicks != 0) {
    EXPECT_TRUE(form.stepTimes.empty());
    RunFor(5);
  }
  EXPECT_EQ(form.State.TickCounter - ticks, 4u);
  RunFor(20);
  EXPECT_FALSE(form.stepTimes.empty());
}

TEST_F(EngineTest, AutoWaitReleasesAfterItsTicksButNotWhileAVoicePlays) {
  S(26) = 3;
  form.State.TextWindowShown = 1;
  form.State.WaitState = 1;
  form.State.AutoWaitTicks = 3;
  form.voicePlaying = true;
  // Ten ticks with a voice playing bring the count from 3 to 1, and it stays there until the voice
  // ends.
  RunFor(55 * 10);
  EXPECT_EQ(form.State.WaitState, 1);
  EXPECT_EQ(form.State.AutoWaitTicks, 1);
  form.voicePlaying = false;
  RunFor(55);
  // The one tick after the voice stops releases the page wait and starts a new page, since the
  // window is shown.
  EXPECT_EQ(form.State.WaitState, 0);
  EXPECT_EQ(form.Count("NewPage"), 1);

  // A click wait is only cleared; a page wait with the window hidden starts no new page.
  for (auto [wait, shown] : {std::pair{2, 1}, std::pair{1, 0}}) {
    form.ClearTrace();
    form.State.WaitState = wait;
    form.State.TextWindowShown = shown;
    form.State.AutoWaitTicks = 1;
    RunFor(55);
    EXPECT_EQ(form.State.WaitState, 0);
    EXPECT_EQ(form.Count("NewPage"), 0);
  }
}

TEST_F(EngineTest, WithoutAutoTheClickMarkAnimatesExceptOnPlusWaits) {
  form.State.WaitState = 1;
  // Four ticks each animate the click mark once.
  RunFor(55 * 4);
  EXPECT_EQ(form.Count("AnimateClickMark"), 4);
  form.ClearTrace();
  form.State.WaitState = 5;
  RunFor(55 * 4);
  EXPECT_EQ(form.Count("AnimateClickMark"), 0);
}

TEST_F(EngineTest, TickRunsTheChoiceHoverWhileAChoiceIsShown) {
  form.State.ChoiceKind = 1;
  form.State.WaitTicks = 3;
  RunFor(55 * 2);
  EXPECT_EQ(form.Count("ChoiceHoverTick"), 2);
  EXPECT_EQ(form.State.WaitTicks, 3);  // a choice holds timed waits
}

TEST_F(EngineTest, ScreensGetTheirOwnPassStep) {
  const std::pair<int, const char*> cases[] = {
      {Screen::StaffRoll, "StaffRollStep"}, {Screen::Map, "MapScreenStep"}, {Screen::Viewer, "ViewerStep"}};
  for (auto [mode, step] : cases) {
    SCOPED_TRACE(step);
    form.ClearTrace();
    form.stepTimes.clear();
    form.State.ScreenMode = mode;
    RunFor(100);
    // 100 ms is five passes, each going to the screen's own step instead of the script.
    EXPECT_EQ(form.Count(step), 5);
    EXPECT_TRUE(form.stepTimes.empty());
  }
}

TEST_F(EngineTest, RecollectionScreenTakesTheTick) {
  form.State.ScreenMode = Screen::Recollection;
  form.State.WaitTicks = 5;
  RunFor(55 * 3);
  EXPECT_EQ(form.Count("RecollectionTick"), 3);
  // Like a choice, the recollection screen holds timed waits: five ticks stay five.
  EXPECT_EQ(form.State.WaitTicks, 5);
}

TEST_F(EngineTest, ClickGuardCountsDownPerPass) {
  form.State.ClickGuard = 5;
  // 60 ms is three passes, taking the guard from 5 to 2.
  RunFor(60);
  EXPECT_EQ(form.State.ClickGuard, 2);
}

TEST_F(EngineTest, RandomSequenceMovesOncePerPlayPass) {
  RandomGenerator expected;
  expected.Seed(form.Random.SeedValue());
  RunFor(200);
  // Ten passes in 200 ms each draw one number, so a generator seeded alike and drawn ten times
  // must end on the same seed.
  for (int i = 0; i < 10; ++i) expected.Next(0);
  EXPECT_EQ(form.Random.SeedValue(), expected.SeedValue());
}

TEST_F(EngineTest, DeferredMusicPlaysOnTheThirdTick) {
  // The game has no music archive, so playing track 7 shows as the lookup of "M07" failing.
  const auto askedForTrack7 = [&] { return std::count(form.Problems.begin(), form.Problems.end(), "music M07"); };
  form.State.DeferredMusicCountdown = 3;
  form.State.DeferredMusicNumber = 7;
  // The countdown drops one a tick: after two ticks it stands at 1 and nothing has played.
  RunFor(55 * 2);
  EXPECT_EQ(form.State.DeferredMusicCountdown, 1);
  EXPECT_EQ(askedForTrack7(), 0);
  // The third tick brings it to 0 and plays the track; later ticks do not play it again.
  RunFor(55);
  EXPECT_EQ(form.State.DeferredMusicCountdown, 0);
  EXPECT_EQ(askedForTrack7(), 1);
  RunFor(55 * 3);
  EXPECT_EQ(askedForTrack7(), 1);  // once
}

}  // namespace
}  // namespace glomix::testing
