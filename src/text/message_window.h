#pragma once
// The message window's state: the page buffer with a colour index per byte, the window, name plate
// and click-wait mark pictures and their work surfaces, and the text export. TForm1 owns one
// (`TextWindow`); the routines that place, draw, open, close and hide it are TForm1 members
// (text/message_window.cpp).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"
#include "text/char_encoding.h"

namespace glomix {

constexpr int kPageLines = 20;
// A page line has at most 100 places. A Shift-JIS line keeps a byte for each place; a UTF-8 line
// keeps its characters in order and a character of up to four bytes may take one place, so a line
// of the page buffer has room for 400 bytes.
constexpr int kPagePlaces = 100;
constexpr int kPageLineBytes = 4 * kPagePlaces;
constexpr int kPageTextBytes = kPageLines * kPageLineBytes;
// The bytes a line of a game in `encoding` may fill.
constexpr int PageLineCapacity(TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? kPageLineBytes : kPagePlaces;
}

// A reading (`<reading>` in a line) drawn over the page's text, kept by the page place it stands
// over so that a page drawn again from its text gets its readings back.
struct PageRuby {
  int column = 0, line = 0;
  std::string reading;
};

struct TextWindowState {
  // The page: line 0 holds the speaker's name in the adventure layout.
  std::array<uint8_t, kPageTextBytes> PageText{};
  std::array<uint8_t, kPageTextBytes> PageColors{};
  uint8_t PageEmpty = 1;
  uint8_t WideSpacing = 0;
  int32_t ColorIndex = 0;
  std::vector<PageRuby> Ruby;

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
std::string PageTextUtf8(const TextWindowState& page, bool novelLayout,
                         TextEncoding encoding = TextEncoding::ShiftJis);

// Where the character at `column` of a page line is kept. A Shift-JIS line holds each character
// at its column; a UTF-8 line (whose characters may be longer than the places they take) holds its
// characters in order, with a zero byte for each empty place.
int PageByteOfColumn(TextEncoding encoding, const uint8_t* line, int column);

class GlyphRenderer;
// A line of game text with shadow, the first character one pitch right of x, `pitch` pixels per
// place (a full-width character takes two): GlyphRenderer::DrawTextLeft for Shift-JIS text.
void DrawTextCells(GlyphRenderer& font, TextEncoding encoding, std::string_view text, Surface& surface, int x,
                   int y, int pitch, int colorIndex, uint32_t defaultColor);
// The same line centred on x, as GlyphRenderer::DrawTextCentered.
void DrawTextCellsCentered(GlyphRenderer& font, TextEncoding encoding, std::string_view text, Surface& surface,
                           int x, int y, int pitch, int colorIndex, uint32_t defaultColor);

}  // namespace glomix
