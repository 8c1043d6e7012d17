#pragma once
// The panic picture: "panic.bmp" beside the game covers the stage at once (a black stage when the
// file is missing or unreadable) until the next click puts the game back.
#include <filesystem>

#include "gfx/surface.h"

namespace glomix {

class Host;

class PanicScreen {
 public:
  bool IsShown() const { return shown_; }
  void Show(Surface& stage, Host& host, const std::filesystem::path& picture);
  void Hide(Surface& stage, Host& host);

 private:
  bool shown_ = false;
  Surface saved_;
};

// Reads a loose BMP into an 800 x 600 stage picture (cut or padded with black). False when the
// file is missing or not a BMP; `out` is then black.
bool LoadStageBmp(const std::filesystem::path& file, Surface& out);

}  // namespace glomix
