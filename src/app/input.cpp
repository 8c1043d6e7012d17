// Input routing: mouse, keys and wheel only set state and hand the event to the screen that owns
// the stage; they never step the script themselves.
#include "app/form1.h"

namespace glomix {

// Each click goes to the first owner below that claims it, and the rest never see it: movie,
// script overrides, running effect, confirm panel, panic screen, busy state, configuration screen,
// backlog, then the current screen mode.
void TForm1::PBMouseDown(MouseButton button, int x, int y) {
  playerActed_ = true;
  EngineState& s = State;
  const bool left = button == MouseButton::Left;
  const bool right = button == MouseButton::Right;

  // A movie covers the stage: a click on it ends it once its countdown allows, and reaches
  // nothing else.
  if (s.MovieTag != 0) {
    // The timer lowers MovieTag towards 1. While it is above 1 every click is swallowed; at 1 only
    // a left click ends the movie.
    if (left && s.MovieTag == 1) EndMovie();
    return;
  }
  // One-shot overrides a script can arm for the next click.
  switch (Banks.S(56)) {
    // The override fires only on a left click, and it ends by resetting slot 56 to 0, so it acts
    // once. A right click returns early and leaves it armed.
    case 56:
      if (!left) return;
      s.SleepCount = 0;
      StopVoice();
      if (s.EffectRunning) s.EffectInterrupt = 1;
      // An open panel is closed without acting; what it covered comes back.
      Confirm.Close(StageSurface, host_);
      s.MenuLock = 0;
      s.ConfirmKind = 0;
      RefreshMenus();
      DrawQuickButtons();
      Banks.S(56) = 0;
      return;
    // Any button jumps here. The slot is cleared afterwards, so only one click makes the jump.
    case 57:
      JumpToLabel(NameSlotText(8));
      Banks.S(56) = 0;
      return;
    // Every click is swallowed, and the slot is not cleared. Clicks stay blocked until something
    // else changes slot 56.
    case 66:
      return;
    default:
      break;
  }

  // During an effect a click only raises the interrupt flag. The voice is stopped too, unless
  // CV_THROUGH is set.
  if (s.EffectRunning) {
    if (!Settings.CV_THROUGH) StopVoice();
    s.EffectInterrupt = 1;
    return;
  }
  if (s.ConfirmKind != 0) {
    ConfirmClick(button, x, y);
    return;
  }
  if (s.PanicShown) {
    HidePanic();
    return;
  }
  // This comes before the Busy check, so a left click drops the popup flag even while busy.
  if (left) s.PopupOpen = 0;
  if (s.Busy) return;
  if (s.ConfigScreenOpen) {
    ConfigScreenClick(button, x, y);
    return;
  }
  // ClickGuard is set to 5 by a play-screen left click and lowered once per idle pass. For
  // example, after three passes it is 2 and this click may stop the voice. A quicker second click,
  // or one in wait state 4, lets the voice go on.
  if (left && s.WaitState != 4 && s.ClickGuard < 3 && !Settings.CV_THROUGH) StopVoice();

  if (s.BacklogOpen) {
    if (right) CloseBacklog();
    else if (left) BacklogClick(x, y);
    return;
  }
  switch (s.ScreenMode) {
    case Screen::Play: PlayMouseDown(button, x, y); break;
    case Screen::TextHidden: RestoreTextWindow(); break;
    case Screen::StaffRoll: StaffRollClick(button, x, y); break;
    case Screen::Map: MapClick(button, x, y); break;
    case Screen::TextScroll: TextScrollClick(button, x, y); break;
    case Screen::Viewer: ViewerMouseDown(button, x, y); break;
    case Screen::Recollection: RecollectionClick(button, x, y); break;
    case Screen::PageReview:
      if (right) ClosePageReview();
      else if (left) QuickButtonClick(x, y);
      break;
    case Screen::PlugBoard: PlugBoardClick(button, x, y); break;
    default: break;  // the picture scroll takes no clicks
  }
}

// The auto-speed bar beside the text window while auto mode runs. True when it took the click.
bool TForm1::AutoBarClick(MouseButton button, int x, int y) {
  // The bar is a fixed column 674–697 px right of the text window offset. Reading down, it has a
  // 0–7 px cap that lowers the level, 110 px of bands, and a 118–124 px cap that raises it.
  const int left = Config.TXW_OFS_X + 674, right = Config.TXW_OFS_X + 697;
  const int top = Config.TXW_OFS_Y;
  if (x < left || x > right) return false;
  int32_t& level = Banks.S(26);
  // The middle bands are 11 px each. For example, y = top+8 gives level 1 and y = top+117 gives
  // (109/11)+1 = 10. The caps clamp the level to 1..10. Slot 27 keeps the level so later toggles
  // restore it.
  if (y >= top + 118 && y <= top + 124) level = level < 10 ? level + 1 : 10;
  else if (y >= top && y <= top + 7) level = level > 1 ? level - 1 : 1;
  else if (y >= top + 8 && y <= top + 117) level = (y - top - 8) / 11 + 1;
  else return false;
  Banks.S(27) = level;
  DrawQuickButtons();
  return true;
}

void TForm1::PlayMouseDown(MouseButton button, int x, int y) {
  EngineState& s = State;
  const bool left = button == MouseButton::Left;
  const bool right = button == MouseButton::Right;

  // The auto-mode handling applies only when the text window is shown and skip is off. While a
  // choice is up, a click the bar does not take falls through to the normal handling below.
  if (s.TextWindowShown && !s.SkipActive && Banks.S(26) != 0) {
    if (AutoBarClick(button, x, y)) return;
    if (s.ChoiceKind == 0) {
      if (right) {
        Banks.S(26) = 0;
        Banks.S(61) = 0;
        DrawQuickButtons();
      } else if (left && !QuickButtonClick(x, y)) {
        // With an auto wait still counting, the wait is cut to 1, so the next AutoWaitTick
        // releases it unless a voice is playing. Otherwise the click completes the text being
        // typed.
        if (s.AutoWaitTicks != 0) s.AutoWaitTicks = 1;
        else ShowRestOfLine();
      }
      return;
    }
  }
  // This does not return. The same click still goes through the sleep, skip and wait handling
  // below.
  const bool typingPage = s.PerCharDelay && s.WaitState == 0 && s.ChoiceKind == 0;
  if (typingPage) ShowRestOfLine();
  // A click during a sleep ends it and sets slot 19 to 1 instead of advancing.
  if (s.SleepCount != 0) {
    s.SleepCount = 0;
    Banks.S(19) = 1;
    return;
  }
  // While skipping with no choice up, a click only stops the skip.
  if (s.SkipActive && s.ChoiceKind == 0) {
    StopSkip();
    return;
  }
  if (left) {
    if (s.ChoiceKind == 0) {
      QuickButtonHover(x, y);
      if (QuickButtonClick(x, y)) return;
      ReleaseWait();
    } else if (s.ClickGuard == 0) {
      const int kind = s.ChoiceKind;
      ChoiceClick(x, y);
      if (kind != 6) QuickButtonClick(x, y);
    }
    s.ClickGuard = 5;
  } else if (right) {
    if (s.ChoiceKind == 4 || s.ChoiceKind == 6) ChoiceRightClick(x, y);
    else RightClickAction();
  }
}

// The rest of the page is drawn at once: the pause after the character typed last ends too, so
// that a long inline `[delay n]` is clicked through as the typing is.
void TForm1::ShowRestOfLine() {
  State.ClickRequest = 1;
  // WaitTicks is zeroed only when the pause came from typing. A wait that a script set stays as it
  // is.
  if (State.TypingPause) State.WaitTicks = 0;
  State.TypingPause = 0;
}

void TForm1::RightClickAction() {
  EngineState& s = State;
  if (s.PopupOpen) {
    CloseRightClickMenu();
    s.PopupOpen = 0;
    return;
  }
  // RC_MODE picks the right-click action: 0 opens the menu at the pointer, 1 hides the text
  // window, 2 starts skip, 3 starts auto at the last level (5 if none), 4 shows the panic screen.
  // Any other value does nothing.
  switch (Settings.RC_MODE) {
    case 0: OpenMenuAtPointer(); break;
    case 1: HideTextWindow(); break;
    case 2:
      StopVoice();
      Banks.S(60) = 2;
      DrawQuickButtons();
      s.SkipActive = 1;
      break;
    case 3:
      if (Banks.S(27) == 0) Banks.S(27) = 5;
      Banks.S(26) = Banks.S(27);
      DrawQuickButtons();
      DrawAutoIndicator();
      break;
    case 4: ShowPanic(); break;
    default: break;
  }
}

void TForm1::OpenMenuAtPointer() {
  // The menu opens 16 px to the right of the last pointer position.
  OpenRightClickMenu(State.LastMouseX + 16, State.LastMouseY);
  State.PopupOpen = 1;
}

void TForm1::ReleaseWait() {
  EngineState& s = State;
  // Wait states 1, 4 and 5 end with a new page, and state 2 erases the click mark. Any other
  // nonzero state is simply cleared.
  if (s.WaitState == 1 || s.WaitState == 4 || s.WaitState == 5) NewPage();
  else if (s.WaitState == 2) EraseClickMark();
  s.WaitState = 0;
}

void TForm1::PBMouseUp(MouseButton, int x, int y) {
  EngineState& s = State;
  if (s.ConfigScreenOpen) {
    ConfigScreenRelease(x, y);
  } else if (s.BacklogOpen) {
    BacklogRelease(x, y);
  } else if (s.ScreenMode == Screen::Play) {
    // A button release clears slots 63–65 when any of them is set, and redraws the buttons once.
    if (Banks.S(63) || Banks.S(64) || Banks.S(65)) {
      Banks.S(63) = Banks.S(64) = Banks.S(65) = 0;
      DrawQuickButtons();
    }
  } else if (s.ScreenMode == Screen::Recollection) {
    RecollectionRelease(x, y);
  }
}

void TForm1::PBMouseMove(int x, int y) {
  playerActed_ = true;
  EngineState& s = State;
  s.LastMouseX = x;
  s.LastMouseY = y;
  s.MouseMoved = 1;
  // The position and MouseMoved are recorded even while busy. The timer compares the control under
  // the cursor to reset quick-button hover.
  if (s.Busy || s.EffectRunning) return;
  if (s.ConfigScreenOpen) {
    ConfigScreenMove(x, y);
    return;
  }
  // In full screen the tool strip shows only while the pointer is in the top 30 px.
  if (s.FullScreenOn) host_.ShowToolStrip(y < 30);
  if (s.ConfirmKind != 0) return ConfirmHover(x, y);
  if (s.BacklogOpen) return BacklogMove(x, y);
  switch (s.ScreenMode) {
    // Only the play screen goes on to the choice-kind hover below. Every other mode returns here.
    case Screen::Play: break;
    case Screen::Map: return MapMove(x, y);
    case Screen::Viewer: return ViewerMove(x, y);
    case Screen::Recollection: return RecollectionMove(x, y);
    case Screen::PlugBoard: return PlugBoardMove(x, y);
    case Screen::PageReview: return QuickButtonHover(x, y);
    default: return;
  }
  switch (s.ChoiceKind) {
    case 0:
      if (!s.SkipActive) QuickButtonHover(x, y);
      break;
    case 1:
    case 2:
      QuickButtonHover(x, y);
      SelectHover(x, y);
      break;
    case 4: ClickmapHover(x, y); break;
    case 6: SeltreeHover(x, y); break;
    default: break;
  }
}

int TForm1::SwapShiftAndCtrl(int key) const {
  if (!Settings.CS_SWAP) return key;
  if (key == Key::Shift) return Key::Control;
  if (key == Key::Control) return Key::Shift;
  return key;
}

// Up and Down put the mouse cursor on the neighbouring line of a `select` choice.
void TForm1::SelectCursorKey(int key) {
  const int hovered = HoveredChoice(), count = ChoiceCount();
  int index;
  if (key == Key::Up) index = (hovered < 2 || hovered > count) ? 0 : hovered - 2;
  else index = (hovered < 1 || hovered >= count) ? count - 1 : hovered;
  int x = 0, y = 0;
  SelectCursorPoint(index, &x, &y);
  host_.MoveCursorToStage(x, y);
}

void TForm1::FormKeyDown(int key) {
  playerActed_ = true;
  EngineState& s = State;
  // The configuration screen takes only the mouse (and the keys that click).
  if (s.ConfirmKind != 0 || s.BacklogOpen || s.EffectRunning || s.Busy || s.ConfigScreenOpen) return;
  if (s.ChoiceKind == 1) {
    if (key == Key::Up || key == Key::Down) SelectCursorKey(key);
    return;
  }
  if (s.ScreenMode == Screen::PageReview) {
    if (s.ChoiceKind == 0 && !AnimationRunning()) {
      if (key == Key::Left) PageReviewBack();
      else if (key == Key::Right) PageReviewForward();
    }
    return;
  }
  // The Shift/Ctrl swap is applied only after the select and page-review checks, which see the raw
  // key.
  key = SwapShiftAndCtrl(key);
  if (s.ScreenMode != Screen::Play) return;
  if (key == Key::Tab) {
    RightClickAction();
  } else if (key == Key::Shift) {
    // Shift toggles auto mode and defaults the stored level to 4. It clears the skip flag directly
    // instead of calling StopSkip.
    s.SkipActive = 0;
    if (Banks.S(27) == 0) Banks.S(27) = 4;
    Banks.S(26) = Banks.S(26) != 0 ? 0 : Banks.S(27);
    DrawQuickButtons();
  } else if (key == Key::Control) {
    // Ctrl toggles skip. Starting skip turns auto off, stops any skip and voice, marks slot 60 for
    // the buttons, and only then sets the flag.
    if (s.SkipActive) {
      StopSkip();
    } else {
      Banks.S(26) = 0;
      StopSkip();
      StopVoice();
      Banks.S(60) = 2;
      DrawQuickButtons();
      s.SkipActive = 1;
    }
  } else if (key == Key::Left) {
    if (!AnimationRunning() && s.ChoiceKind == 0) OpenPageReview();
  } else if (key >= Key::F1 && key <= Key::F12) {
    QuickButtonKey(key);
  }
}

void TForm1::FormKeyUp(int key) {
  EngineState& s = State;
  if (s.BacklogOpen) return;
  // Releasing Ctrl (after the swap) always clears skip and slot 60, whichever key or menu started
  // it.
  if (SwapShiftAndCtrl(key) != Key::Control) return;
  Banks.S(60) = 0;
  s.SkipActive = 0;
  if (s.ScreenMode == Screen::Play && !s.Busy) DrawQuickButtons();
}

// A key click is a full down-then-up at the last pointer position, so release handlers run as for
// a real click.
void TForm1::ClickAtLastMouse(MouseButton button) {
  if (State.MovieTag != 0) return;  // keys reach the form, not the movie covering the stage
  PBMouseDown(button, State.LastMouseX, State.LastMouseY);
  PBMouseUp(button, State.LastMouseX, State.LastMouseY);
}

void TForm1::ToggleAutoFromKey() {
  if (Banks.S(26) != 0) {
    Banks.S(61) = 0;
    Banks.S(27) = Banks.S(26);
    Banks.S(26) = 0;
  } else {
    Banks.S(61) = 2;
    // Turning auto off saves the current level in slot 27. Turning it on restores that level, or
    // uses 4 when the saved value is outside 1..10.
    if (Banks.S(27) < 1 || Banks.S(27) > 10) Banks.S(27) = 4;
    Banks.S(26) = Banks.S(27);
  }
  Banks.S(60) = 0;
  DrawQuickButtons();
}

void TForm1::FormKeyPress(char ch) {
  playerActed_ = true;
  EngineState& s = State;
  if (s.ConfirmKind != 0) return;
  if (s.BacklogOpen) {
    if (ch == '\b') CloseBacklog();
    return;
  }
  switch (ch) {
    // These keys reach PBMouseDown even while busy or during an effect, and its own checks then
    // decide.
    case '\r': case 'Z': case 'z': ClickAtLastMouse(MouseButton::Left); return;
    case 'X': case 'x': ClickAtLastMouse(MouseButton::Right); return;
    case 'V': case 'v': ReplayLastVoice(); return;
    case 'R': case 'r': ToggleSelfVoicing(); return;
    default: break;
  }
  if (s.EffectRunning || s.Busy || s.ConfigScreenOpen) return;
  const bool inPlay = s.ScreenMode == Screen::Play;
  switch (ch) {
    case '\b':
      if (inPlay && !AnimationRunning()) {
        // Slot 65 is 2 while the backlog opens and 1 after. PBMouseUp clears it back to 0.
        Banks.S(65) = 2;
        DrawQuickButtons();
        OpenBacklog();
        Banks.S(65) = 1;
      }
      break;
    case 27: s.PopupOpen = 0; break;
    case ' ': ToggleAutoFromKey(); break;
    case 'C': case 'c': OpenSettings(); break;
    case 'L': case 'l':
      // L is allowed while slot 0 is at most 1. Q and S need it to be 0.
      if (Banks.S(0) <= 1 && inPlay && !AnimationRunning()) {
        PlaySystemSound("SSE06");
        OpenSaveDialog(false);
      }
      break;
    case 'Q': case 'q':
      if (Banks.S(0) == 0 && inPlay && !AnimationRunning()) QuickSave();
      break;
    case 'S': case 's':
      if (Banks.S(0) == 0 && inPlay && !AnimationRunning()) {
        PlaySystemSound("SSE05");
        OpenSaveDialog(true);
      }
      break;
    case 'W': case 'w':
      if (s.ScreenMode == Screen::TextHidden) RestoreTextWindow();
      else if (inPlay) HideTextWindow();
      break;
    default: break;
  }
}

void TForm1::FormMouseWheel(int delta) {
  playerActed_ = true;
  EngineState& s = State;
  // WheelBusy blocks reentry while a wheel step runs. Backlog scrolling happens before the flag is
  // set and is never blocked by the other checks.
  if (s.WheelBusy) return;
  if (s.BacklogOpen) {
    BacklogScroll(delta);
    return;
  }
  if (s.ConfirmKind != 0 || s.Busy || s.ConfigScreenOpen || AnimationRunning()) return;
  s.WheelBusy = 1;
  if (s.ScreenMode == Screen::PageReview) {
    // Wheel down moves the page review forward. Wheel up moves it back.
    if (delta < 0) PageReviewForward();
    else if (delta > 0) PageReviewBack();
  } else if (s.ScreenMode == Screen::Play && s.ChoiceKind == 0) {
    if (delta > 0) {
      // WHEEL_MODE 1 opens the backlog on wheel up. Any other value opens page review.
      if (Settings.WHEEL_MODE == 1) {
        Banks.S(65) = 2;
        DrawQuickButtons();
        OpenBacklog();
        Banks.S(65) = 1;
      } else {
        OpenPageReview();
      }
    } else if (delta < 0) {
      if (!Settings.CV_THROUGH) StopVoice();
      ReleaseWait();
    }
  }
  s.WheelBusy = 0;
}

void TForm1::PBPaint() {
  // A movie is presented by itself without quick buttons. Otherwise the text-hidden mode shows
  // SceneSurface instead of StageSurface, and the quick buttons are repainted on top.
  if (State.MovieTag != 0) {
    host_.Present(Movie.Picture(), Movie.Picture().Bounds());
    return;
  }
  if (State.ScreenMode == Screen::TextHidden) {
    host_.Present(SceneSurface, SceneSurface.Bounds());
  } else {
    host_.Present(StageSurface, StageSurface.Bounds());
  }
  RepaintQuickButtons();
}

}  // namespace glomix
