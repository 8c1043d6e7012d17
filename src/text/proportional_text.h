#pragma once
// Proportional text outside the page (`PROPORTIONAL:1`): the name plate and the backlog lay a line
// of game text out as typing lays out the page's characters, so a line looks the same wherever it
// is shown.
#include <string_view>

#include "gfx/surface.h"
#include "text/char_encoding.h"

namespace glomix {

class GlyphRenderer;
class TextShaper;

// Draws `text` (game bytes, up to its first zero byte) with its first character's cell at (x, y):
// each character stands at the sum of the kerned advances before it (`shaper` at `font`'s current
// size), rounded only where it is placed, as MeasuredLineX places the page's characters. In the
// current colour; `shadow` draws each glyph's shadow first. A line wider than `maxWidth` pixels
// (when it is above 0) is drawn closer together, every advance shortened alike, so that it ends
// there. Returns the line's width in pixels as drawn.
int DrawProportionalLine(GlyphRenderer& font, TextShaper& shaper, TextEncoding encoding, std::string_view text,
                         Surface& surface, int x, int y, bool shadow, int maxWidth = 0);

}  // namespace glomix
