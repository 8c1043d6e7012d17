/*
 * Swaps the stage for a loose picture and back: Show keeps a copy of the stage before covering it,
 * and Hide puts that copy back. shown_ makes a repeated Show or Hide do nothing.
 */
#include "player/panic_screen.h"

#include "gfx/bmp_file.h"
#include "platform/host.h"

namespace glomix {

bool LoadStageBmp(const std::filesystem::path& file, Surface& out) {
  // The stage-sized black surface is made before reading, so a failed read leaves black.
  out = Surface(kStageWidth, kStageHeight);
  RgbaImage image;
  if (!ReadBmp(file.string(), image)) return false;
  for (int y = 0; y < kStageHeight && y < image.height; ++y) {
    for (int x = 0; x < kStageWidth && x < image.width; ++x) {
      // Source pixels are 4 bytes each, in rows image.width pixels long.
      const uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
      uint8_t* q = out.Row(y) + x * 3;
      q[0] = p[2];  // RGBA to blue, green, red
      q[1] = p[1];
      q[2] = p[0];
    }
  }
  return true;
}

void PanicScreen::Show(Surface& stage, Host& host, const std::filesystem::path& picture) {
  if (shown_) return;
  saved_ = stage;
  // The result is not checked: a failed load presents the black stage.
  LoadStageBmp(picture, stage);
  host.Present(stage, stage.Bounds());
  shown_ = true;
}

void PanicScreen::Hide(Surface& stage, Host& host) {
  if (!shown_) return;
  stage = saved_;
  saved_ = Surface();
  host.Present(stage, stage.Bounds());
  shown_ = false;
}

}  // namespace glomix
