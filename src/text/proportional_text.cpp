// Proportional text in the message window (`PROPORTIONAL:1`): where a character of the page stands
// when Latin, Cyrillic and Greek letters take their font's advances, and when the next word must
// start a new line. The page keeps its bytes as always; positions are measured from them, so
// typing, redrawing and the click-wait mark agree.
#include "text/proportional_text.h"

#include <algorithm>
#include <string>

#include "app/form1.h"

namespace glomix {

namespace {

bool IsShiftJisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The Unicode character of the page's bytes at `p`; `length` receives how many bytes it takes and
// `places` how many places of the line (a Shift-JIS character as many as its bytes).
char32_t PageCharacter(TextEncoding encoding, GlyphRenderer& glyphs, const uint8_t* p, size_t available, int* length,
                       int* places) {
  if (encoding == TextEncoding::Utf8) {
    *length = CharLength(encoding, p, available);
    *places = CharCells(encoding, p, available);
    return DecodeChar(encoding, p, available);
  }
  *length = *places = available >= 2 && IsShiftJisLead(p[0]) && p[1] != 0 ? 2 : 1;
  return glyphs.UnicodeOf(*length == 2 ? p[0] * 256u + p[1] : p[0]);
}

// Words end at spaces and at full-width characters; the punctuation they carry stays with them.
bool IsWordCharacter(char32_t c) { return c != 0 && !IsBreakSpace(c) && !KeepsCell(c); }

}  // namespace

int DrawProportionalLine(GlyphRenderer& font, TextShaper& shaper, TextEncoding encoding, std::string_view text,
                         Surface& surface, int x, int y, bool shadow) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t end = std::min(text.find('\0'), text.size());
  int length = 0, places = 0;
  char32_t c = end > 0 ? PageCharacter(encoding, font, p, end, &length, &places) : 0;
  int64_t pen = 0;  // in 1/64 pixel
  for (size_t at = 0; at < end;) {
    const size_t next = at + static_cast<size_t>(length);
    int nextLength = 0;
    const char32_t following = next < end ? PageCharacter(encoding, font, p + next, end - next, &nextLength, &places) : 0;
    if (encoding == TextEncoding::Utf8) font.PrepareCodepoint(c);
    else font.PrepareChar(p + at, static_cast<size_t>(length));  // the external character too
    const int glyphX = x + static_cast<int>((pen + 32) / 64);
    if (shadow) font.DrawGlyph(surface, glyphX, y);
    else font.DrawGlyphPlain(surface, glyphX, y);
    pen += shaper.PairAdvance(c, following);
    at = next, c = following, length = nextLength;
  }
  return static_cast<int>((pen + 32) / 64);
}

// Pixels from the line's first place to `column`: each empty place (an indent) is one pitch, each
// character its advance, kerned with the character after it.
int TForm1::MeasuredLineX(int line, int column) {
  const int pitch = NovelLayout() ? Config.TX2_PITCH_X : Config.TX_PITCH_X;
  if (line < 0 || line >= kPageLines) return column * pitch;
  Glyphs.SetPointSize(TextPointSize());
  Shaper.SetCellWidth(2 * pitch);
  const TextEncoding encoding = Config.ENCODING;
  const uint8_t* text = TextWindow.PageText.data() + line * kPageLineBytes;
  int64_t pen = 0;
  char32_t waiting = 0;  // the character whose advance waits for the one after it
  int at = 0, place = 0;  // a byte of the line and the place it stands at
  while (place < column && at < kPageLineBytes) {
    if (text[at] == 0) {
      if (waiting != 0) pen += Shaper.PairAdvance(waiting, 0);
      waiting = 0;
      pen += int64_t{pitch} * 64;
      ++at, ++place;
      continue;
    }
    int length = 1, places = 1;
    const char32_t c = PageCharacter(encoding, Glyphs, text + at, static_cast<size_t>(kPageLineBytes - at), &length, &places);
    if (waiting != 0) pen += Shaper.PairAdvance(waiting, c);
    waiting = c;
    at += length, place += places;
  }
  if (waiting != 0) {
    int length = 1, places = 1;
    const char32_t next = at < kPageLineBytes && text[at] != 0
                              ? PageCharacter(encoding, Glyphs, text + at, static_cast<size_t>(kPageLineBytes - at),
                                              &length, &places)
                              : 0;
    pen += Shaper.PairAdvance(waiting, next);
  }
  // Past the page's bytes the places count a pitch each, as unkept text is drawn.
  pen += int64_t{std::max(column - place, 0)} * pitch * 64;
  return static_cast<int>((pen + 32) / 64);
}

// Whether the character about to be typed must start the next line: the line's bytes are full,
// or the word it begins does not fit the rest of the line (and fits a line of its own), or the
// character itself does not fit. Spaces never begin a line; they hang past the margin.
bool TForm1::ProportionalWrapDue(const uint8_t* bytes, int length) {
  const EngineState& s = State;
  const bool novel = NovelLayout();
  const int lineStart = novel ? 0 : 2;
  if (s.TextColumn <= lineStart) return false;
  const TextEncoding encoding = Config.ENCODING;
  const bool onPage = s.TextRow >= 0 && s.TextRow < kPageLines;
  const uint8_t* line = onPage ? TextWindow.PageText.data() + s.TextRow * kPageLineBytes : nullptr;
  const int lineByte = onPage ? PageByteOfColumn(encoding, line, s.TextColumn) : s.TextColumn;
  if (lineByte + length > PageLineCapacity(encoding)) return true;  // the page would lose it
  const int limit = novel ? Config.MOJI_MAX2_X : Config.MOJI_MAX_X;
  const int pitch = novel ? Config.TX2_PITCH_X : Config.TX_PITCH_X;
  if (limit <= 0) return false;
  int unused = 0, unusedPlaces = 0;
  const char32_t c = PageCharacter(encoding, Glyphs, bytes, static_cast<size_t>(length), &unused, &unusedPlaces);
  if (IsBreakSpace(c)) return false;
  const int lineEnd = limit * pitch;
  const int x = MeasuredLineX(s.TextRow, s.TextColumn);
  std::u32string word(1, c);
  const uint8_t before = onPage && lineByte > 0 ? line[lineByte - 1] : 0;
  const bool startsWord = IsWordCharacter(c) && (before == 0 || before == ' ');
  if (startsWord) {
    // The rest of the word: the rest of a name substitution first, then the rest of the line.
    const ScriptState& sc = Script;
    std::string ahead = sc.SubstText.substr(std::min(sc.SubstPos, sc.SubstText.size()));
    for (int32_t i = std::max(sc.LinePos, 0); i < kLineBufferSize && sc.LineBuffer[i] != 0; ++i) ahead += sc.LineBuffer[i];
    const auto* p = reinterpret_cast<const uint8_t*>(ahead.data());
    for (size_t i = 0; i < ahead.size();) {
      int step = 1, places = 1;
      const char32_t next = PageCharacter(encoding, Glyphs, p + i, ahead.size() - i, &step, &places);
      if (!IsWordCharacter(next)) break;
      word += next;
      i += static_cast<size_t>(step);
    }
    const int wordWidth = Shaper.TypedWidth(word);
    return x + wordWidth > lineEnd && wordWidth <= lineEnd - lineStart * pitch;
  }
  return x + Shaper.TypedWidth(word) > lineEnd;
}

}  // namespace glomix
