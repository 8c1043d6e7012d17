// Mouse, key and wheel input: which screen gets the event, the one-shot overrides, the guards.
#include "engine_harness.h"

namespace glomix::testing {
namespace {

class InputTest : public EngineTest {
 protected:
  // Presses and releases the same button at the same point, so every test gets a whole click; the
  // default is a left click at (100, 100).
  void Click(MouseButton b = MouseButton::Left, int x = 100, int y = 100) {
    form.PBMouseDown(b, x, y);
    form.PBMouseUp(b, x, y);
  }
  // The key-press step runs only when `ch` is not zero, so keys with no character, such as Shift,
  // Control or the function keys, send just down and up.
  void Key(int key, char ch = 0) {
    form.FormKeyDown(key);
    if (ch) form.FormKeyPress(ch);
    form.FormKeyUp(key);
  }
};

// Each screen mode must send the click to exactly one handler while a page wait (WaitState 1) is
// pending, and must leave that wait as it was.
TEST_F(InputTest, ClickGoesToTheScreenThatOwnsTheStage) {
  const std::pair<int, const char*> cases[] = {
      {Screen::TextHidden, "RestoreTextWindow"}, {Screen::StaffRoll, "StaffRollClick"},
      {Screen::Map, "MapClick"},                 {Screen::TextScroll, "TextScrollClick"},
      {Screen::Viewer, "ViewerMouseDown"},       {Screen::Recollection, "RecollectionClick"},
      {Screen::PlugBoard, "PlugBoardClick"},     {Screen::PageReview, "QuickButtonClick"},
  };
  for (auto [mode, handler] : cases) {
    SCOPED_TRACE(handler);
    // The trace is cleared each pass so that Count sees only this click and not the handlers of
    // earlier modes.
    form.ClearTrace();
    form.State.ScreenMode = mode;
    form.State.WaitState = 1;
    Click();
    EXPECT_EQ(form.Count(handler), 1);
    EXPECT_EQ(form.State.WaitState, 1);  // the script's wait is not touched
  }
  form.ClearTrace();
  form.State.ScreenMode = Screen::PictureScroll;
  Click();
  // The whole trace is compared, so in the picture scroll the click does nothing but stop the
  // voice.
  EXPECT_EQ(form.trace, std::vector<std::string>{"StopVoice"});

  form.ClearTrace();
  form.State.ScreenMode = Screen::PageReview;
  // In the page review a right click closes the review instead of reaching the quick buttons.
  Click(MouseButton::Right);
  EXPECT_EQ(form.Count("ClosePageReview"), 1);
}

TEST_F(InputTest, OverlaysTakeTheClickBeforeTheScreens) {
  struct Case { const char* what; void (*set)(EngineState&); const char* handler; };
  const Case cases[] = {
      {"yes/no panel", [](EngineState& s) { s.ConfirmKind = 1; }, "ConfirmClick"},
      {"panic picture", [](EngineState& s) { s.PanicShown = 1; }, "HidePanic"},
      {"configuration screen", [](EngineState& s) { s.ConfigScreenOpen = 1; }, "ConfigScreenClick"},
      {"backlog", [](EngineState& s) { s.BacklogOpen = 1; }, "BacklogClick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // State is reset for each case so that an overlay flag left by the case before cannot take the
    // click first.
    form.State = EngineState{};
    form.State.WaitState = 1;
    c.set(form.State);
    form.ClearTrace();
    Click();
    EXPECT_EQ(form.Count(c.handler), 1);
    // No new page means the pending wait was not released by the click the overlay took.
    EXPECT_EQ(form.Count("NewPage"), 0);
  }
  form.State = EngineState{};
  form.State.BacklogOpen = 1;
  form.ClearTrace();
  Click(MouseButton::Right);
  EXPECT_EQ(form.Count("CloseBacklog"), 1);
}

// While an effect runs, a click only sets EffectInterrupt and stops the voice; with CV_THROUGH set
// to 1 the voice keeps playing.
TEST_F(InputTest, ClickDuringAnEffectOnlyInterruptsIt) {
  form.State.EffectRunning = 1;
  form.State.WaitState = 1;
  Click();
  EXPECT_EQ(form.State.EffectInterrupt, 1);
  EXPECT_EQ(form.State.WaitState, 1);
  EXPECT_EQ(form.Count("StopVoice"), 1);
  form.ClearTrace();
  form.Settings.CV_THROUGH = 1;
  Click();
  EXPECT_EQ(form.Count("StopVoice"), 0);
}

// WaitState 1 is released with a new page and a click guard of 5; WaitState 2 only erases the
// click mark and starts no page.
TEST_F(InputTest, ClickReleasesThePageOrClickWait) {
  form.State.WaitState = 1;
  Click();
  EXPECT_EQ(form.State.WaitState, 0);
  EXPECT_EQ(form.Count("NewPage"), 1);
  EXPECT_EQ(form.State.ClickGuard, 5);

  form.ClearTrace();
  form.State.WaitState = 2;
  Click();
  EXPECT_EQ(form.State.WaitState, 0);
  EXPECT_EQ(form.Count("EraseClickMark"), 1);
  EXPECT_EQ(form.Count("NewPage"), 0);
}

// When the quick button bar takes the click, neither the wait nor the guard changes.
TEST_F(InputTest, QuickButtonBarTakesTheClickFirst) {
  form.quickBarTakesClicks = true;
  form.State.WaitState = 1;
  form.State.ClickGuard = 0;
  Click();
  EXPECT_EQ(form.State.WaitState, 1);
  EXPECT_EQ(form.State.ClickGuard, 0);
}

TEST_F(InputTest, ClickGuardHoldsBackRepeatedChoiceClicks) {
  form.State.ChoiceKind = 1;
  Click();
  EXPECT_EQ(form.Count("ChoiceClick"), 1);
  EXPECT_EQ(form.State.ClickGuard, 5);
  // The guard is still 5 here, so this click never reaches the choice.
  Click();
  EXPECT_EQ(form.Count("ChoiceClick"), 1);
  RunFor(100);  // five passes count the guard down
  Click();
  EXPECT_EQ(form.Count("ChoiceClick"), 2);
}

TEST_F(InputTest, ScriptArmedOverridesComeFirst) {
  // 66: no click has any effect.
  S(56) = 66;
  form.State.WaitState = 1;
  // Both buttons are tried, and the trace must stay empty for each of them.
  for (MouseButton b : {MouseButton::Left, MouseButton::Right}) Click(b);
  EXPECT_TRUE(form.trace.empty());
  EXPECT_EQ(form.State.WaitState, 1);
  // The 66 override stays armed after the clicks.
  EXPECT_EQ(S(56), 66);

  // 56: a right click is ignored; a left one ends a sleep, drops the panel and disarms.
  S(56) = 56;
  form.State.SleepCount = -1;
  form.State.ConfirmKind = 2;
  form.State.MenuLock = 1;
  // The right click leaves the override, the sleep and the panel as they were.
  Click(MouseButton::Right);
  EXPECT_EQ(S(56), 56);
  EXPECT_EQ(form.State.ConfirmKind, 2);
  Click();
  EXPECT_EQ(S(56), 0);
  EXPECT_EQ(form.State.SleepCount, 0);
  EXPECT_EQ(form.State.ConfirmKind, 0);
  EXPECT_EQ(form.State.MenuLock, 0);
  // The panel is dropped without going through ConfirmClick, and the page wait survives the click.
  EXPECT_EQ(form.Count("ConfirmClick"), 0);
  EXPECT_EQ(form.State.WaitState, 1);

  // 57: any button jumps to the label held in name slot 8.
  S(56) = 57;
  form.ClearTrace();
  Click(MouseButton::Right);
  // The whole trace is compared, so the jump is the only thing the right click does.
  EXPECT_EQ(form.trace, std::vector<std::string>{"JumpToLabel slot8"});
  EXPECT_EQ(S(56), 0);
}

TEST_F(InputTest, ClickEndsASleepAndSetsS019) {
  form.State.SleepCount = -1;
  Click();
  EXPECT_EQ(form.State.SleepCount, 0);
  // Ending the sleep also sets S(19) to 1.
  EXPECT_EQ(S(19), 1);
}

TEST_F(InputTest, ClickWhileSkippingStopsTheSkip) {
  form.State.SkipActive = 1;
  form.State.WaitState = 1;
  Click();
  EXPECT_EQ(form.Count("StopSkip"), 1);
  EXPECT_EQ(form.State.SkipActive, 0);
  EXPECT_EQ(form.State.WaitState, 1);
}

TEST_F(InputTest, RightClickActionFollowsTheSetting) {
  const std::pair<int, const char*> cases[] = {
      {0, "OpenRightClickMenu"}, {1, "HideTextWindow"}, {4, "ShowPanic"}};
  for (auto [mode, action] : cases) {
    SCOPED_TRACE(mode);
    form.ClearTrace();
    // RC_MODE 0 opens the popup, and a popup left open would make the next right click only close
    // it.
    form.State.PopupOpen = 0;
    form.Settings.RC_MODE = mode;
    Click(MouseButton::Right);
    EXPECT_EQ(form.Count(action), 1);
  }
  form.Settings.RC_MODE = 2;
  Click(MouseButton::Right);
  // Mode 2 starts a skip the same way Ctrl does, setting S(60) to 2.
  EXPECT_EQ(form.State.SkipActive, 1);
  EXPECT_EQ(S(60), 2);

  form.State.SkipActive = 0;
  form.Settings.RC_MODE = 3;
  S(27) = 0;
  Click(MouseButton::Right);
  // With no remembered level (S(27) at 0), mode 3 turns auto on at level 5.
  EXPECT_EQ(S(26), 5);
}

TEST_F(InputTest, RightClickWithThePopupOpenOnlyClosesIt) {
  form.Settings.RC_MODE = 0;
  Click(MouseButton::Right);
  // The first right click opens the popup; the second one does nothing but close it.
  EXPECT_EQ(form.State.PopupOpen, 1);
  form.ClearTrace();
  Click(MouseButton::Right);
  EXPECT_EQ(form.trace, std::vector<std::string>{"CloseRightClickMenu"});
  EXPECT_EQ(form.State.PopupOpen, 0);
}

TEST_F(InputTest, RightClickOnAClickmapGoesToTheChoice) {
  // On choice kinds 4 and 6 a right click goes to the choice instead of opening the menu.
  for (int kind : {4, 6}) {
    form.ClearTrace();
    form.State.ChoiceKind = kind;
    Click(MouseButton::Right);
    EXPECT_EQ(form.Count("ChoiceRightClick"), 1);
    EXPECT_EQ(form.Count("OpenRightClickMenu"), 0);
  }
}

TEST_F(InputTest, AutoBarSetsTheSpeed) {
  form.Config.TXW_OFS_X = 50;
  form.Config.TXW_OFS_Y = 400;
  form.State.TextWindowShown = 1;
  struct Case { int y; int before; int after; };
  // The bar is at x 730 (50 + 680), with rows counted from y 400: offset 0 lowers 4 to 3, offset 7
  // keeps 1 at 1, offset 118 raises 4 to 5 and offset 124 keeps 10 at 10, while offsets 8, 19 and
  // 117 set the level to 1, 2 and 10 whatever it was.
  const Case cases[] = {
      {400 + 118, 4, 5}, {400 + 124, 10, 10}, {400 + 0, 4, 3}, {400 + 7, 1, 1},
      {400 + 8, 7, 1},   {400 + 117, 2, 10},  {400 + 19, 9, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    S(26) = c.before;
    Click(MouseButton::Left, 50 + 680, c.y);
    EXPECT_EQ(S(26), c.after);
    EXPECT_EQ(S(27), c.after);
  }
  // Elsewhere: a right click turns auto off, a left click shortens the wait.
  S(26) = 3;
  form.State.AutoWaitTicks = 9;
  Click(MouseButton::Left, 10, 10);
  // A left click away from the bar cuts a wait of 9 ticks to 1; once the wait is 0 it sets
  // ClickRequest instead.
  EXPECT_EQ(form.State.AutoWaitTicks, 1);
  form.State.AutoWaitTicks = 0;
  Click(MouseButton::Left, 10, 10);
  EXPECT_EQ(form.State.ClickRequest, 1);
  Click(MouseButton::Right, 10, 10);
  EXPECT_EQ(S(26), 0);
}

TEST_F(InputTest, CtrlSkipsWhileHeldAndShiftTogglesAuto) {
  form.FormKeyDown(Key::Control);
  EXPECT_EQ(form.State.SkipActive, 1);
  EXPECT_EQ(S(60), 2);
  form.FormKeyUp(Key::Control);
  EXPECT_EQ(form.State.SkipActive, 0);
  EXPECT_EQ(S(60), 0);

  // Releasing Ctrl ends a skip started elsewhere too.
  form.State.SkipActive = 1;
  form.FormKeyUp(Key::Control);
  EXPECT_EQ(form.State.SkipActive, 0);

  // Shift with S(27) at 0 turns auto on at level 4; a second Shift turns it off.
  S(27) = 0;
  Key(Key::Shift);
  EXPECT_EQ(S(26), 4);
  Key(Key::Shift);
  EXPECT_EQ(S(26), 0);
}

TEST_F(InputTest, SwappedShiftAndCtrl) {
  form.Settings.CS_SWAP = 1;
  form.FormKeyDown(Key::Shift);
  EXPECT_EQ(form.State.SkipActive, 1);
  form.FormKeyUp(Key::Shift);
  EXPECT_EQ(form.State.SkipActive, 0);
  // With CS_SWAP set, Control toggles auto and uses the remembered level, so S(27) at 6 gives
  // level 6.
  S(27) = 6;
  Key(Key::Control);
  EXPECT_EQ(S(26), 6);
}

TEST_F(InputTest, KeysThatStandForClicksAndTools) {
  form.State.WaitState = 1;
  // Return together with its '\r' character acts as a click and releases the page wait.
  Key(Key::Return, '\r');
  EXPECT_EQ(form.State.WaitState, 0);
  EXPECT_EQ(form.Count("NewPage"), 1);

  Key('V', 'v');
  EXPECT_EQ(form.Count("ReplayLastVoice"), 1);

  // Saving and loading depend on S000: 0 both, 1 load only, 2 and 3 neither.
  struct Case { int s0; bool load, save; };
  for (Case c : {Case{0, true, true}, Case{1, true, false}, Case{3, false, false}}) {
    SCOPED_TRACE(c.s0);
    form.ClearTrace();
    S(0) = c.s0;
    Key('L', 'l');
    Key('S', 's');
    Key('Q', 'q');
    // Each count is compared with a bool, so every allowed action must run exactly once and every
    // refused one not at all.
    EXPECT_EQ(form.Count("LoadDialog"), c.load);
    EXPECT_EQ(form.Count("Sound SSE06"), c.load);
    EXPECT_EQ(form.Count("TForm9"), c.save);
    EXPECT_EQ(form.Count("QuickSave"), c.save);
  }

  Key('W', 'w');
  EXPECT_EQ(form.Count("HideTextWindow"), 1);
  form.State.ScreenMode = Screen::TextHidden;
  Key('W', 'w');
  // W hides the text window and, in the TextHidden mode, brings it back.
  EXPECT_EQ(form.Count("RestoreTextWindow"), 1);
}

TEST_F(InputTest, SpaceTogglesAutoAndRemembersTheLevel) {
  S(27) = 0;
  // Auto goes on at 4 when S(27) is 0; turning it off keeps the level (7) in S(27), and S(61) goes
  // from 2 back to 0.
  Key(Key::Space, ' ');
  EXPECT_EQ(S(26), 4);
  EXPECT_EQ(S(61), 2);
  S(26) = 7;
  Key(Key::Space, ' ');
  EXPECT_EQ(S(26), 0);
  EXPECT_EQ(S(27), 7);
  EXPECT_EQ(S(61), 0);
}

TEST_F(InputTest, KeysAreIgnoredWhileBusyOrInAnEffect) {
  // The unary plus turns both lambdas into function pointers, so the braced list has a single
  // type.
  for (auto set : {+[](EngineState& s) { s.Busy = 1; }, +[](EngineState& s) { s.EffectRunning = 1; }}) {
    form.State = EngineState{};
    set(form.State);
    form.ClearTrace();
    form.FormKeyDown(Key::Control);
    form.FormKeyPress('s');
    form.FormKeyPress('\b');
    EXPECT_EQ(form.State.SkipActive, 0);
    // Ctrl does not start a skip, and no handler runs for the keys pressed.
    EXPECT_TRUE(form.trace.empty());
  }
}

TEST_F(InputTest, BacklogTakesOnlyBackspaceAndTheWheel) {
  form.State.BacklogOpen = 1;
  Key('S', 's');
  EXPECT_TRUE(form.trace.empty());
  // Of the keys, only Backspace acts while the backlog is open; the wheel then scrolls the
  // backlog.
  Key(Key::BackSpace, '\b');
  EXPECT_EQ(form.Count("CloseBacklog"), 1);
  form.FormMouseWheel(-1);
  EXPECT_EQ(form.Count("BacklogScroll -1"), 1);
}

TEST_F(InputTest, FunctionKeysGoToTheQuickButtons) {
  // Key::F1 + 4 reaches the quick buttons as code 116.
  Key(Key::F1 + 4);
  EXPECT_EQ(form.Count("QuickButtonKey 116"), 1);
}

TEST_F(InputTest, WheelOpensReviewOrBacklogAndAdvances) {
  // Wheel up opens the page review when WHEEL_MODE is 0, and the backlog when it is 1, which also
  // sets S(65) to 1.
  form.FormMouseWheel(1);
  EXPECT_EQ(form.Count("OpenPageReview"), 1);
  form.Settings.WHEEL_MODE = 1;
  form.FormMouseWheel(1);
  EXPECT_EQ(form.Count("OpenBacklog"), 1);
  EXPECT_EQ(S(65), 1);

  form.State.WaitState = 1;
  // Wheel down releases the page wait the way a click does.
  form.FormMouseWheel(-1);
  EXPECT_EQ(form.State.WaitState, 0);
  EXPECT_EQ(form.Count("NewPage"), 1);

  form.State.ScreenMode = Screen::PageReview;
  // In the page review, wheel up goes back and wheel down goes forward, and WheelBusy is 0 again
  // afterwards.
  form.FormMouseWheel(1);
  form.FormMouseWheel(-1);
  EXPECT_EQ(form.Count("PageReviewBack"), 1);
  EXPECT_EQ(form.Count("PageReviewForward"), 1);
  EXPECT_EQ(form.State.WheelBusy, 0);
}

TEST_F(InputTest, MouseMoveRemembersThePositionAndShowsTheToolStripInFullScreen) {
  form.PBMouseMove(12, 34);
  EXPECT_EQ(form.State.LastMouseX, 12);
  EXPECT_EQ(form.State.LastMouseY, 34);
  EXPECT_EQ(form.State.MouseMoved, 1);
  form.State.FullScreenOn = 1;
  // In full screen, moving near the top (y 10) shows the tool strip, and moving down to y 300
  // hides it.
  form.PBMouseMove(5, 10);
  EXPECT_TRUE(host.ToolStripShown());
  form.PBMouseMove(5, 300);
  EXPECT_FALSE(host.ToolStripShown());
}

}  // namespace
}  // namespace glomix::testing
