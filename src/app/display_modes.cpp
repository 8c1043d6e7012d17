// Window and full screen. Full screen is a borderless window covering the screen with the stage
// scaled inside it; the display mode is never switched, so it works on every desktop and both
// full-screen settings (SMode 1 and 2) give the same window.
#include "app/form1.h"

namespace glomix {
namespace {

// The menu bar's items: hidden in full screen, where the tool strip stands in for them.
void ShowMenuBar(MenuModel& menus, bool shown) { menus.Show({"N12", "N20", "N21", "N26", "N28"}, shown); }

}  // namespace

void TForm1::EnterFullScreen() {
  if (State.FullScreenOn || Settings.SMode == 0) return;
  ShowMenuBar(Menus, false);
  if (host_.SetFullScreen(true)) {
    State.FullScreenOn = 1;
  } else {
    ShowMenuBar(Menus, true);
  }
  host_.MenusChanged(Menus);
}

void TForm1::LeaveFullScreen() {
  if (State.FullScreenOn) {
    State.FullScreenOn = 0;
    host_.SetFullScreen(false);
  }
  ShowMenuBar(Menus, true);
  host_.MenusChanged(Menus);
  host_.ShowToolStrip(false);
}

void TForm1::FullScreenLost() {
  if (!State.FullScreenOn) return;
  State.FullScreenOn = 0;
  Settings.SMode = 0;
  UserStore.WriteSetting("SMode", 0);
  ShowMenuBar(Menus, true);
  host_.MenusChanged(Menus);
  host_.ShowToolStrip(false);
}

void TForm1::ToggleFullScreen() {
  if (State.Busy || State.EffectRunning) return;
  if (State.FullScreenOn) {
    LeaveFullScreen();
    Settings.SMode = 0;
  } else {
    Settings.SMode = 1;
    EnterFullScreen();
    if (!State.FullScreenOn) Settings.SMode = 0;
  }
  UserStore.WriteSetting("SMode", Settings.SMode);
}

void TForm1::MatchFullScreenToSMode() {
  constexpr uint32_t kSettleMs = 100;  // lets the desktop finish one change before the next
  const bool wanted = Settings.SMode != 0;
  if ((State.FullScreenOn != 0) == wanted) return;
  if (State.FullScreenOn) {
    PassTime(kSettleMs);
    LeaveFullScreen();
  }
  if (wanted) {
    EnterFullScreen();
    PassTime(kSettleMs);
  }
  UserStore.WriteSetting("SMode", Settings.SMode);
}

void TForm1::ApplyDisplaySettings() {
  if (State.SettingsChanged) {
    // A new face, size or window colour: the glyphs and the window picture are made again and the
    // shown window is drawn with them.
    State.SettingsChanged = 0;
    CreateTextFont();
    Glyphs.RebuildCache();
    PrepareWindowPicture();
    if (State.TextWindowShown) {
      ComposeWindowImage();
      RedrawTextWindow();
      host_.Present(StageSurface, StageSurface.Bounds());
    }
  }
  // The settings dialog stores these without touching the running game.
  Settings.Delay = UserStore.ReadInteger("Delay", Settings.Delay);
  Settings.GMode = UserStore.ReadInteger("GMode", Settings.GMode);
  Settings.SMode = UserStore.ReadInteger("SMode", Settings.SMode);
  State.PerCharDelay = Settings.Delay == 0;
  const uint8_t busy = State.Busy;
  State.Busy = 1;
  MatchFullScreenToSMode();
  State.Busy = busy;
}

void TForm1::StoreWindowPosition() {
  int left = 0, top = 0;
  if (!host_.WindowPosition(&left, &top)) return;
  if (left == Settings.Left && top == Settings.Top) return;
  Settings.Left = left;
  Settings.Top = top;
  UserStore.WriteSetting("Left", left);
  UserStore.WriteSetting("Top", top);
}

}  // namespace glomix
