#pragma once
// The message window's state: the page buffer with a colour index per byte, the window, name plate
// and click-wait mark pictures and their work surfaces, and the text export. TForm1 owns one
// (`TextWindow`); the routines that place, draw, open, close and hide it are TForm1 members
// (text/message_window.cpp).
#include <array>
#include <cstdint>
#include <string>

#include "gfx/surface.h"

namespace glomix {

constexpr int kPageLines = 20;
constexpr int kPageLineBytes = 100;

struct TextWindowState {
  // The page: line 0 holds the speaker's name in the adventure layout.
  std::array<uint8_t, kPageLines * kPageLineBytes> PageText{};
  std::array<uint8_t, kPageLines * kPageLineBytes> PageColors{};
  uint8_t PageEmpty = 1;
  uint8_t WideSpacing = 0;
  int32_t ColorIndex = 0;

  // System pictures and work surfaces.
  Surface WindowPicture;   // "sys_tw" recoloured: image over coverage
  Surface WindowTint;      // "sys_tw1": where the player's colour and opacity apply
  Surface NamePlatePicture;  // "sys_np"
  Surface MarkStrip;       // "sys_clickw"
  Surface WindowImage;     // the window blended over the scene under it
  Surface WindowImageCache;
  uint8_t WindowImageValid = 0;
  Surface NamePlate;       // the plate as drawn
  Surface ScreenWork;      // 800 x 600: the mark and the fades are put together here
  Surface HideSnapshot;

  // The click-wait mark.
  uint32_t MarkCounter = 0;
  int32_t MarkX = 0, MarkY = 0;
  uint8_t MarkDrawn = 0;

  // Text export for reading with dictionaries: each finished page as UTF-8.
  uint8_t ExportEnabled = 0;
  std::string LastExportedPage;
};

// Full-width characters that may hang past the right margin instead of starting a line.
bool IsNoBreakBefore(uint32_t code);

// The UTF-8 text of a page: the speaker (when line 0 holds one) on a line of its own in 【】,
// then each line with text, Shift-JIS converted; empty lines are left out.
std::string PageTextUtf8(const TextWindowState& page, bool novelLayout);

}  // namespace glomix
