// TForm1's entry points of the quick-button bar: when the bar is drawn and where it is copied,
// the hover rules, the twelve button functions and the function keys, and the end of skipping.
#include <array>

#include "app/form1.h"
#include "gfx/stage.h"

namespace glomix {
namespace {

constexpr const char* kLoadQuestion =
    "\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xC4\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81\x48";  // ロードしてよろしいですか？
constexpr int kConfirmQuickLoad = 1;      // the panel's "yes" loads the quick-save slot
constexpr uint32_t kPressedLookMs = 50;

bool OffersSaveOrLoad(int button) {
  return button == kQuickSaveButton || button == kQuickLoadButton || button == kPlugBoardButton ||
         button == kLoadDialogButton;
}

}  // namespace

void TForm1::DrawQuickButtons(int target) {
  EngineState& s = State;
  if (s.EffectRunning || (s.ScreenMode != Screen::Play && s.ScreenMode != Screen::PageReview) ||
      s.ChoiceKind == 6 || AnimationRunning()) {
    return;
  }
  // S060 and S061 double as the skip and auto indicators.
  if (Banks.S(26) != 0) Banks.S(61) = 2;
  else if (Banks.S(61) == 2) Banks.S(61) = 0;
  if (s.SkipActive && Banks.S(60) == 0) Banks.S(60) = 2;
  std::array<int32_t, kQuickButtonCount> states;
  for (int n = 1; n <= kQuickButtonCount; ++n) states[n - 1] = Banks.S(59 + n);
  QuickBar.Compose(states, Banks.S(26));
  CopyOutQuickButtons(target);
}

void TForm1::CopyOutQuickButtons(int target) {
  const bool bar = QuickBar.HasBar(), autoBar = QuickBar.HasAutoBar();
  if (!bar && !autoBar) return;  // the game has no bar: the window stays as it is
  const Surface& barImage = QuickBar.BarImage();
  const Surface& autoImage = QuickBar.AutoBarImage();
  const Rect barArea{Config.TXW_OFS_X + QuickButtons::kBarX, Config.TXW_OFS_Y + QuickButtons::kBarY,
                     barImage.width, barImage.height};
  const Rect autoArea{Config.TXW_OFS_X + QuickButtons::kAutoBarX, Config.TXW_OFS_Y + QuickButtons::kAutoBarY,
                      autoImage.width, autoImage.height};
  auto copy = [&](Surface& to, int x, int y, int autoX, int autoY) {
    if (bar) CopyArea(barImage, 0, 0, barImage.width, barImage.height, to, x, y);
    if (autoBar) CopyArea(autoImage, 0, 0, autoImage.width, autoImage.height, to, autoX, autoY);
  };
  if (target == 0 || target == 1) {
    if (State.TextWindowShown || NovelLayout()) {
      copy(StageSurface, barArea.x, barArea.y, autoArea.x, autoArea.y);
      if (target == 1) {
        for (const Rect& area : {barArea, autoArea}) {
          const Rect shown = ClipRect(area, kStageWidth, kStageHeight);
          if (!shown.Empty()) host_.Present(StageSurface, shown);
        }
      }
    }
  }
  if (target == 1 || target == 2) {
    for (Surface* image : {&TextWindow.WindowImage, &TextWindow.WindowImageCache}) {
      copy(*image, QuickButtons::kBarX, QuickButtons::kBarY, QuickButtons::kAutoBarX, QuickButtons::kAutoBarY);
    }
  }
}

// The auto bar is part of the bar's drawing.
void TForm1::DrawAutoIndicator() { DrawQuickButtons(1); }
void TForm1::RepaintQuickButtons() { DrawQuickButtons(1); }
void TForm1::ClearQuickButtonHover() { QuickButtonHover(0, 0); }

// The bar takes the pointer only in play and in the page review, and only while the window shows.
bool TForm1::QuickBarTakesPointer() const {
  const EngineState& s = State;
  return s.TextWindowShown && (s.ScreenMode == Screen::Play || s.ScreenMode == Screen::PageReview);
}

int TForm1::QuickButtonUnder(int x, int y) {
  if (!QuickBarTakesPointer()) return 0;
  const EngineState& s = State;
  const bool review = s.ScreenMode == Screen::PageReview;
  const int left = Config.TXW_OFS_X, top = Config.TXW_OFS_Y;
  int button = QuickButtonAt(x - left - QuickButtons::kBarX, y - top - QuickButtons::kBarY);
  if (x >= left + QuickButtons::kCloseBoxX && x < left + QuickButtons::kCloseBoxX + QuickButtons::kCloseBoxSize &&
      y >= top + QuickButtons::kCloseBoxY && y < top + QuickButtons::kCloseBoxY + QuickButtons::kCloseBoxSize) {
    button = kHideButton;
  }
  // What cannot be done now does not light up.
  if (review && button != kSkipButton && button != kVoiceButton) button = 0;
  if (button == kSkipButton && !s.AlreadyRead && Settings.Seen) button = 0;
  if (button == kBacklogButton && s.ChoiceKind != 0) button = 0;
  if (OffersSaveOrLoad(button) && (s.ReplayMode != 0 || AnimationRunning() || s.ScreenMode != Screen::Play)) {
    button = 0;
  }
  return button;
}

void TForm1::QuickButtonHover(int x, int y) {
  if (!QuickBarTakesPointer()) return;
  for (int n = 1; n <= kQuickButtonCount; ++n) Banks.S(59 + n) = 0;
  const int button = QuickButtonUnder(x, y);
  if (button != QuickBar.HoveredButton) {
    if (button != 0) Banks.S(59 + button) = 1;
    DrawQuickButtons(1);
  }
  QuickBar.HoveredButton = button;
}

// A click acts on the button under the pointer, never on one lit earlier: the pointer may have
// left the bar without a hover (during a click map, or in auto mode) and a key may have chosen a
// button since.
bool TForm1::QuickButtonClick(int x, int y) { return TakeQuickButton(QuickButtonUnder(x, y)); }

bool TForm1::TakeQuickButton(int button) {
  if (State.ChoiceKind == 6 || State.ScreenMode == Screen::Map) return false;
  if (State.ScreenMode == Screen::PageReview) {
    // The voice button steps one page older; anywhere else one page newer.
    if (button == kVoiceButton) PageReviewBack();
    else PageReviewForward();
    DrawQuickButtons(1);
    return true;
  }
  return QuickButtonAction(button);
}

// The pressed look: the button shows active for 50 ms (the thread waits), then its state is
// cleared for the next drawing.
void TForm1::PressQuickButton(int button) {
  Banks.S(59 + button) = 2;
  DrawQuickButtons(1);
  host_.Sleep(kPressedLookMs);
  Banks.S(59 + button) = 0;
}

bool TForm1::QuickButtonAction(int button) {
  int32_t& level = Banks.S(26);
  int32_t& remembered = Banks.S(27);
  switch (button) {
    case kSkipButton:
      Banks.S(61) = 0;
      Banks.S(60) = State.SkipActive ? 0 : 2;
      State.SkipActive = State.SkipActive ? 0 : 1;
      DrawQuickButtons(1);
      QuickBar.HoveredButton = 0;
      return true;
    case kAutoButton:
      if (level != 0) {
        Banks.S(61) = 0;
        remembered = level;
        level = 0;
      } else {
        Banks.S(61) = 2;
        if (remembered < 1 || remembered > 10) remembered = 4;
        level = remembered;
      }
      DrawQuickButtons(1);
      QuickBar.HoveredButton = 0;
      return true;
    case kHideButton:
      level = 0;
      Banks.S(61) = 0;
      PressQuickButton(kHideButton);
      HideTextWindow();
      QuickBar.HoveredButton = 0;
      return true;
    case kQuickSaveButton:
      PressQuickButton(kQuickSaveButton);
      QuickSave();
      DrawQuickButtons(1);
      QuickBar.HoveredButton = 0;
      return true;
    case kQuickLoadButton:
      PressQuickButton(kQuickLoadButton);
      AskOnStage(kLoadQuestion, kConfirmQuickLoad);
      QuickBar.HoveredButton = 0;
      DrawQuickButtons(1);
      return true;
    case kBacklogButton:
      level = 0;
      Banks.S(61) = 0;
      Banks.S(65) = 2;
      DrawQuickButtons(1);
      OpenBacklog();
      Banks.S(65) = 0;
      QuickBar.HoveredButton = 0;
      return true;
    case kVoiceButton:
      ReplayLastVoice();
      QuickBar.HoveredButton = 0;
      return true;
    case kConfigButton:
      OpenConfigScreen();
      return true;
    case kAutoUpButton:
      if (level != 0) {
        if (level < 10) ++level;
        DrawQuickButtons(1);
      }
      return true;
    case kAutoDownButton:
      if (level > 1) --level;
      DrawQuickButtons(1);
      return true;
    case kPlugBoardButton:
      OpenPlugBoard();
      return true;
    case kLoadDialogButton:
      if (State.EffectRunning) return false;
      PlaySystemSound("SSE06");
      OpenSaveDialog(false);
      return true;
    default:
      return false;
  }
}

void TForm1::QuickButtonKey(int key) {
  int button = QuickButtonForKey(key - Key::F1 + 1);
  // The keys keep to what the game allows, not to the hover's rules: F12 saves while only
  // loading is allowed (S000 = 1), and loading needs S000 = 0 and the window (S028).
  const int32_t allowed = Banks.S(0), level = Banks.S(26);
  if ((button == kQuickSaveButton || button == kPlugBoardButton) && allowed > 1) button = 0;
  if ((button == kQuickLoadButton || button == kLoadDialogButton) && (allowed > 0 || Banks.S(28) == 0)) button = 0;
  if ((button == kAutoUpButton || button == kAutoDownButton) && (level == 0 || level > 10)) button = 0;
  TakeQuickButton(button);
  QuickBar.HoveredButton = 0;  // the key chose the button; the pointer chose none
}

void TForm1::StopSkip() {
  Banks.S(60) = 0;
  Banks.S(61) = 0;
  if (State.TextWindowShown && State.ScreenMode == Screen::Play) {
    State.SkipActive = 0;
    DrawQuickButtons(1);
  }
  State.SkipActive = 0;
}

}  // namespace glomix
