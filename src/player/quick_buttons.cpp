/*
 * Holds the quick-button bar's fixed data and its drawing. Keys map to buttons, and a hit test
 * finds the button at a point relative to the bar. LoadPictures reads the pictures and sizes the
 * auto images from them. SaveBackgrounds keeps the window pixels under the bar and under the auto
 * bar. Compose then rebuilds both images from those backgrounds and each button's state, so the
 * backgrounds must be saved before composing.
 */
#include "player/quick_buttons.h"

#include <algorithm>

#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "gfx/stage.h"

namespace glomix {

int QuickButtonForKey(int k) {
  static constexpr int kButtons[kQuickButtonCount] = {
      kConfigButton, kLoadDialogButton, kPlugBoardButton, kBacklogButton, kSkipButton, kAutoDownButton,
      kAutoButton,   kAutoUpButton,     kQuickLoadButton, kHideButton,    kVoiceButton, kQuickSaveButton};
  // Key 1 (F1) gives the config button and key 12 gives quick save; any other number gives 0.
  return k >= 1 && k <= kQuickButtonCount ? kButtons[k - 1] : 0;
}

int QuickButtonAt(int rx, int ry) {
  for (int n = 1; n <= kQuickButtonCount; ++n) {
    const QuickButtonPlace& b = kQuickButtonPlaces[n - 1];
    // A negative x marks a button with no place on the bar.
    if (b.x < 0) continue;
    // Edges are half-open, and the first match in button order wins.
    if (rx >= b.x && rx < b.x + b.width && ry >= b.y && ry < b.y + b.height) return n;
  }
  return 0;
}

void QuickButtons::LoadPictures(const ArchiveSet& archives) {
  // Each picture must hold every pixel the drawing reads; a smaller one is dropped whole.
  auto load = [&](const char* name, Surface& picture, int minWidth, int minHeight) {
    // Cleared first, so a failed load leaves an empty picture.
    picture = Surface();
    if (!LoadPicture(archives, name, picture) || picture.width < minWidth || picture.height < minHeight) {
      picture = Surface();
    }
  };
  load("sys_qbtn", barPicture_, kBarPictureWidth, kBarPictureHeight);
  // At least 2 wide, since only half its width is used.
  load("sys_autobar", autoBar_, 2, 1);
  load("sys_auto", gaugePicture_, kGaugeCoverageX + kGaugeWidth, kGaugeRows);
  // The auto images take half the picture's width: a 120-pixel picture gives 60.
  autoBackground_.Resize(autoBar_.width / 2, autoBar_.height);
  autoImage_.Resize(autoBar_.width / 2, autoBar_.height);
  gauge_.Resize(gaugePicture_.width, gaugePicture_.height);
}

void QuickButtons::SaveBackgrounds(const Surface& window, int x, int y) {
  barBackground_.Fill(0, 0, 0);
  CopyArea(window, x + kBarX, y + kBarY, kBarWidth, kBarHeight, barBackground_, 0, 0);
  autoBackground_.Fill(0, 0, 0);
  CopyArea(window, x + kAutoBarX, y + kAutoBarY, autoBackground_.width, autoBackground_.height, autoBackground_,
           0, 0);
}

void QuickButtons::Compose(const std::array<int32_t, kQuickButtonCount>& states, int32_t autoLevel) {
  // Starting from the saved background each time keeps earlier states from piling up.
  barImage_.pixels = barBackground_.pixels;
  autoImage_.pixels = autoBackground_.pixels;
  // At level 0 the auto image stays plain background.
  if (autoLevel != 0 && HasAutoBar()) {
    DrawSideBySideSprite(autoImage_, 0, 0, autoBar_);
    DrawGauge(autoLevel);
  }
  if (!HasBar()) return;
  for (int n = 1; n <= kQuickButtonCount; ++n) {
    const QuickButtonPlace& b = kQuickButtonPlaces[n - 1];
    const int32_t state = states[n - 1];
    if (b.x < 0 || (state & 8) != 0) continue;  // bit 3: the window shows through
    // State 0 takes the top band, 1 the second, and any other value (such as 2, pressed) the
    // third.
    const int band = state == 0 ? 0 : state == 1 ? kBandRows : 2 * kBandRows;
    for (int j = 0; j < b.height; ++j) {
      const uint8_t* sprite = barPicture_.Row(band + b.y + j) + b.x * 3;
      MaskBlendBytes(barBackground_.Row(b.y + j) + b.x * 3, sprite, sprite + kCoverageShift * 3,
                     barImage_.Row(b.y + j) + b.x * 3, b.width * 3);
    }
  }
}

// The gauge's coverage is cut off above row 11 * level - 3, so it shows from row 8 (level 1) or
// row 107 (level 10) down to row 117. A level a script set outside 1-10 shows as the nearest one.
void QuickButtons::DrawGauge(int32_t autoLevel) {
  // Without the gauge picture nothing is added to the auto image.
  if (gaugePicture_.width == 0) return;
  gauge_.Fill(0, 0, 0);
  CopyArea(gaugePicture_, 0, 0, gaugePicture_.width / 2, gaugePicture_.height, gauge_, 0, 0);
  // Level 4 gives top 41, so the coverage is copied from row 41 to kGaugeRows - 1.
  const int top = 11 * std::clamp<int32_t>(autoLevel, 1, 10) - 3;
  CopyArea(gaugePicture_, kGaugeCoverageX, top, kGaugeWidth, kGaugeRows - top, gauge_, kGaugeCoverageX, top);
  DrawSideBySideSprite(autoImage_, 0, 0, gauge_);
}

}  // namespace glomix
