// TForm1's entry points of the text backlog and the panic picture: they check what the game
// allows and hand the work to the screens.
#include "app/form1.h"

namespace glomix {

BacklogContext TForm1::BacklogDrawing() {
  // Only when PROPORTIONAL is exactly 1 does the context carry the measured face and its shaper;
  // otherwise both stay null and the screen draws in fixed cells.
  if (Config.PROPORTIONAL != 1) return {StageSurface, SceneSurface, host_, Glyphs, Archives, Config, Script};
  return {StageSurface, SceneSurface, host_, Glyphs, Archives, Config, Script, &LogGlyphs, &LogShaper};
}

void TForm1::OpenBacklog() {
  // Bank S(28) at zero keeps the backlog shut. The second test matters because a second Open would
  // save the backlog's own picture as the stage to put back.
  if (Banks.S(28) == 0 || State.BacklogOpen) return;
  PlaySystemSound("SSE09");
  State.MenuLock = 1;
  RefreshMenus();
  Backlog.Open(BacklogDrawing());
  State.BacklogOpen = 1;
  Say("バックログ");
}

void TForm1::CloseBacklog() {
  Backlog.Close(StageSurface, host_);
  State.BacklogOpen = 0;
  State.MenuLock = 0;
  RefreshMenus();
  Banks.S(65) = 0;
  DrawQuickButtons();
}

void TForm1::BacklogClick(int x, int y) {
  const std::string voice = Backlog.Click(BacklogDrawing(), x, y);
  // A voiced row's replay is dropped while skipping is on.
  if (!voice.empty() && !State.SkipActive) PlayVoice(voice);
}

void TForm1::BacklogMove(int x, int y) { Backlog.Move(BacklogDrawing(), x, y); }
void TForm1::BacklogRelease(int, int) { Backlog.Release(); }
void TForm1::BacklogScrollRepeat() { Backlog.RepeatTick(BacklogDrawing()); }
void TForm1::BacklogScroll(int delta) { Backlog.Wheel(BacklogDrawing(), delta); }

void TForm1::ShowPanic() {
  if (Panic.IsShown()) return;
  Mute();
  Panic.Show(StageSurface, host_, GamePath("panic.bmp"));
  State.MenuLock = 1;
  RefreshMenus();
  State.PanicShown = 1;
  // Busy is a count; HidePanic lowers it only while it is above zero, so it never goes negative.
  ++State.Busy;
  StopVoice();
}

void TForm1::HidePanic() {
  // Even with no picture shown, the flag is cleared so it stays in step with the screen.
  if (!Panic.IsShown()) {
    State.PanicShown = 0;
    return;
  }
  Unmute();
  Panic.Hide(StageSurface, host_);
  State.PanicShown = 0;
  if (State.Busy > 0) --State.Busy;
  State.MenuLock = 0;
  RefreshMenus();
}

}  // namespace glomix
