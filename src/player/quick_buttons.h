#pragma once
// The quick-button bar at the right end of the adventure text window: seven buttons (hide, quick
// save, quick load, voice, auto, skip, backlog) drawn from "sys_qbtn", and beside them, while the
// automatic advance runs, the auto bar ("sys_autobar") with its level gauge ("sys_auto"). Five
// more functions have no picture and are reached by the function keys only. This class keeps the
// pictures, the work surfaces and the hovered button; TForm1 decides when to draw and acts on
// clicks (player/quick_button_actions.cpp).
#include <array>
#include <cstdint>

#include "gfx/surface.h"

namespace glomix {

struct ArchiveSet;

// Button numbers run from 1 to 12; the state of button n is S(059 + n).
inline constexpr int kQuickButtonCount = 12;
enum QuickButton {
  kSkipButton = 1, kAutoButton, kHideButton, kQuickSaveButton, kQuickLoadButton, kBacklogButton,
  kVoiceButton, kConfigButton, kAutoUpButton, kAutoDownButton, kPlugBoardButton, kLoadDialogButton
};

// A button's place relative to the bar's origin; a negative x keeps it off the bar (never drawn,
// never hit).
struct QuickButtonPlace {
  int x, y, width, height;
};
inline constexpr std::array<QuickButtonPlace, kQuickButtonCount> kQuickButtonPlaces = {{
    {0, 85, 80, 17},      // 1 skip
    {0, 68, 80, 17},      // 2 auto
    {0, 0, 80, 17},       // 3 hide the window
    {0, 17, 80, 17},      // 4 quick save
    {0, 34, 80, 17},      // 5 quick load
    {0, 102, 80, 17},     // 6 backlog
    {0, 51, 80, 17},      // 7 voice replay
    {-99, -99, 72, 18},   // 8 configuration screen
    {-99, -99, 18, 18},   // 9 auto level up
    {-99, -99, 18, 18},   // 10 auto level down
    {-99, -99, 72, 18},   // 11 plug board
    {-99, -99, 64, 18},   // 12 load dialog
}};

// The button that function key F`k` (1-12) stands for.
int QuickButtonForKey(int k);
// The first button on the bar under (rx, ry), relative to the bar's origin; 0 for none.
int QuickButtonAt(int rx, int ry);

class QuickButtons {
 public:
  // Places relative to the text window.
  static constexpr int kBarX = 591, kBarY = 3, kBarWidth = 80, kBarHeight = 119;
  static constexpr int kAutoBarX = 674, kAutoBarY = 0;
  // The close box in the window's top-right corner counts as the hide button.
  static constexpr int kCloseBoxX = 728, kCloseBoxY = 1, kCloseBoxSize = 16;
  // "sys_qbtn": three bands of 119 rows (normal, hovered, active); each colour column c pairs with
  // the coverage column c + 78 of the same row.
  static constexpr int kBandRows = 119, kCoverageShift = 78;
  static constexpr int kBarPictureWidth = kBarWidth + kCoverageShift, kBarPictureHeight = 3 * kBandRows;
  // "sys_auto": colours in columns 0-23, coverage from 24, the gauge ends at row 117.
  static constexpr int kGaugeCoverageX = 24, kGaugeWidth = 23, kGaugeRows = 118;

  // The button last found under the cursor or chosen by a function key; 0 none.
  int HoveredButton = 0;

  // Loads the three pictures. One smaller than the bar's layout needs is refused (and that part
  // is not drawn) rather than read past its end.
  void LoadPictures(const ArchiveSet& archives);
  bool HasBar() const { return barPicture_.width > 0; }
  bool HasAutoBar() const { return autoBar_.width > 0; }

  // Keeps what lies under the bar and the auto bar in `window`, whose top-left corner is (x, y).
  void SaveBackgrounds(const Surface& window, int x, int y);
  // Builds the bar image and the auto bar image from the kept backgrounds: the gauge at
  // `autoLevel` when it is not 0, and each button on the bar by its state (`states[n - 1]`).
  void Compose(const std::array<int32_t, kQuickButtonCount>& states, int32_t autoLevel);
  const Surface& BarImage() const { return barImage_; }
  const Surface& AutoBarImage() const { return autoImage_; }

 private:
  void DrawGauge(int32_t autoLevel);

  Surface barPicture_, autoBar_, gaugePicture_;
  Surface barBackground_{kBarWidth, kBarHeight}, barImage_{kBarWidth, kBarHeight};
  Surface autoBackground_, autoImage_, gauge_;
};

}  // namespace glomix
