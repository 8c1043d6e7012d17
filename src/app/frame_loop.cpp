// The two clocks of the engine: the idle pass (at least 20 ms apart) that steps the script and
// the screens, and the 55 ms timer that counts waits down, runs auto mode and small animations.
#include "app/form1.h"

#include <algorithm>

namespace glomix {
namespace {
constexpr uint32_t kPassPeriodMs = 20;
// A pass is never shorter than the usual period, whatever a script put in the auto level, and
// never so long that its due time could wrap the millisecond clock.
constexpr int64_t kLongestPassMs = 60000;

uint32_t AutoPassPeriod(int32_t autoLevel) {
  return static_cast<uint32_t>(std::clamp<int64_t>(4 * int64_t{autoLevel} + 15, kPassPeriodMs, kLongestPassMs));
}
}  // namespace

uint32_t TForm1::AppIdle() {
  EngineState& s = State;
  s.PassCounter += 1;
  const uint32_t passStart = host_.Now();
  if (s.ClickGuard > 0) s.ClickGuard -= 1;
  if (s.MovieTag != 0) MovieStep();
  if (s.PendingConfirmKind != 0 && !s.Busy && !s.EffectRunning) AskPendingQuestion();

  PassEnd end = PassEnd::Animate;
  if (s.BacklogOpen) {
    BacklogScrollRepeat();
    end = PassEnd::Pace;
  } else if (s.ConfirmKind != 0 || s.ConfigScreenOpen) {
    end = PassEnd::Pace;
  } else {
    switch (s.ScreenMode) {
      case Screen::Play: end = PlayPass(); break;
      case Screen::StaffRoll: StaffRollStep(); break;
      case Screen::Map: MapScreenStep(); break;
      case Screen::Viewer: ViewerStep(); break;
      default: break;
    }
  }
  // Auto mode paces a stepping pass by its speed and leaves out the animation step.
  if (end == PassEnd::AutoPaced) return passStart + AutoPassPeriod(Banks.S(26));
  if (end == PassEnd::Animate) AnimatedBackgroundStep();
  return passStart + kPassPeriodMs;
}

TForm1::PassEnd TForm1::PlayPass() {
  EngineState& s = State;
  if (s.StartPending) {
    s.StartPending = 0;
    StartGame();
    return PassEnd::Pace;
  }
  if (s.Busy) return PassEnd::Pace;
  Random.Next(0);  // the random sequence moves with every idle pass
  if (s.QuitRequested) host_.RequestClose();  // the pass goes on
  if (s.SkipActive != 0 && s.WaitState != 0) {
    if (s.WaitState == 1 || s.WaitState == 4 || s.WaitState == 5) NewPage();
    s.WaitState = 0;
  }
  if (s.ChoiceKind != 0 || s.WaitTicks != 0 || s.WaitState != 0 || s.VoiceWait != 0) {
    return PassEnd::Animate;
  }
  if (s.SleepCount != 0) {
    if (s.SleepCount > 0) s.SleepCount -= 1;
    return PassEnd::Animate;
  }
  if (s.ScriptRunning == 1) StepScript();
  return Banks.S(26) != 0 ? PassEnd::AutoPaced : PassEnd::Animate;
}

void TForm1::Timer1Timer() {
  EngineState& s = State;
  s.TickCounter += 1;
  PumpSound();

  if (s.MovieTag != 0) {
    if (s.MovieTag > 1) s.MovieTag -= 1;
    else if (!MovieStillPlaying()) EndMovie();
    return;
  }
  if (s.ConfigScreenOpen) return;
  MarkTick();
  if (s.ScreenMode == Screen::Recollection) {
    RecollectionTick();
    return;
  }
  if (s.ScreenMode != Screen::Play || s.BacklogOpen || s.Busy) return;

  if (s.ChoiceKind != 0 && s.ConfirmKind == 0) {
    ChoiceHoverTick();
    return;
  }
  if (!IsVoicePlaying()) s.VoiceWait = 0;
  if (s.WaitTicks > 0) {
    s.WaitTicks -= 1;
    return;
  }
  if (s.MouseMoved) {
    int control = static_cast<int>(host_.ControlUnderCursor());
    if (control != s.HoverControl) {
      ClearQuickButtonHover();
      s.MouseMoved = 0;
      s.HoverControl = control;
    }
  }
  if (s.DeferredMusicCountdown == 3 || s.DeferredMusicCountdown == 2) {
    s.DeferredMusicCountdown -= 1;
  } else if (s.DeferredMusicCountdown == 1) {
    s.DeferredMusicCountdown = 0;
    PlayMusic(s.DeferredMusicNumber);
  }
  if (s.WaitState != 0 && !s.Busy && s.ScreenMode == Screen::Play) {
    if (Banks.S(26) != 0) AutoWaitTick();
    else if (s.WaitState != 5 && !AnimationRunning()) AnimateClickMark();  // frames would cover it
  }
}

// Auto mode: the wait set up when the interpreter paused runs down one tick at a time; it is
// held at 1 while a voice still plays and released on the tick that leaves it at 0.
void TForm1::AutoWaitTick() {
  EngineState& s = State;
  if (s.AutoWaitTicks > 0) s.AutoWaitTicks -= 1;
  if (s.AutoWaitTicks == 0 && IsVoicePlaying()) s.AutoWaitTicks = 1;
  if (s.AutoWaitTicks != 0) return;
  if (s.WaitState == 1 || s.WaitState == 4 || s.WaitState == 5) {
    if (s.TextWindowShown) NewPage();
  }
  s.WaitState = 0;
}

}  // namespace glomix
