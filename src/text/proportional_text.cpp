// Proportional text in the message window (`PROPORTIONAL:1`): where a character of the page stands
// when Latin, Cyrillic and Greek letters take their font's advances, and when the next word must
// start a new line. The page keeps its bytes as always; positions are measured from them, so
// typing, redrawing and the click-wait mark agree.
#include "text/proportional_text.h"

#include <algorithm>
#include <string>
#include <vector>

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
                         Surface& surface, int x, int y, bool shadow, int maxWidth) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t end = std::min(text.find('\0'), text.size());
  std::u32string characters;
  std::vector<size_t> starts;  // where each character's bytes begin
  for (size_t at = 0; at < end;) {
    int length = 0, places = 0;
    characters += PageCharacter(encoding, font, p + at, end - at, &length, &places);
    starts.push_back(at);
    at += static_cast<size_t>(length);
  }
  starts.push_back(end);
  const int width = shaper.TypedWidth(characters);
  const bool squeezed = maxWidth > 0 && width > maxWidth;
  int64_t pen = 0;  // in 1/64 pixel
  for (size_t i = 0; i < characters.size(); ++i) {
    if (encoding == TextEncoding::Utf8) font.PrepareCodepoint(characters[i]);
    else font.PrepareChar(p + starts[i], starts[i + 1] - starts[i]);  // the external character too
    const int64_t placed = squeezed ? pen * maxWidth / width : pen;
    const int glyphX = x + static_cast<int>((placed + 32) / 64);
    if (shadow) font.DrawGlyph(surface, glyphX, y);
    else font.DrawGlyphPlain(surface, glyphX, y);
    pen += shaper.PairAdvance(characters[i], i + 1 < characters.size() ? characters[i + 1] : 0);
  }
  return squeezed ? maxWidth : width;
}

// Pixels from the line's first place to `column`: each empty place (an indent) is one pitch, each
// character its advance, kerned with the character after it (`following` when the page holds none
// at `column` yet).
int TForm1::MeasuredLineX(int line, int column, char32_t following) {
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
                              : following;
    pen += Shaper.PairAdvance(waiting, next);
  }
  // Past the page's bytes the places count a pitch each, as unkept text is drawn.
  pen += int64_t{std::max(column - place, 0)} * pitch * 64;
  return static_cast<int>((pen + 32) / 64);
}

// Whether the character about to be typed must start the next line. A line breaks between words
// (at spaces, which hang past the margin, and beside full-width characters), never inside a word
// that fits a line: the word the character belongs to, from its first letter on the page to its
// last in the text still to type, is measured whole, so every letter of it gets the same answer.
// A word that does not fit the rest of the line starts the next one; a word longer than a whole
// line breaks where a letter no longer fits, and so does a character that is no word's.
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
  auto characterFits = [&] { return MeasuredLineX(s.TextRow, s.TextColumn, c) + Shaper.TypedWidth(std::u32string(1, c)) <= lineEnd; };
  if (!IsWordCharacter(c)) return !characterFits();

  // The word's letters already on this line: after its last space, full-width character or empty place.
  std::u32string word;
  int wordColumn = 0, wordByte = 0;
  for (int at = 0, place = 0; onPage && place < s.TextColumn && at < kPageLineBytes;) {
    int step = 1, places = 1;
    const char32_t typed = line[at] == 0 ? 0 : PageCharacter(encoding, Glyphs, line + at, static_cast<size_t>(kPageLineBytes - at), &step, &places);
    at += step, place += places;
    if (IsWordCharacter(typed)) {
      word += typed;
    } else {
      word.clear();
      wordColumn = place, wordByte = at;
    }
  }
  if (!onPage) wordColumn = s.TextColumn, wordByte = lineByte;
  const bool startsWord = word.empty();
  word += c;
  // The rest of the word: the rest of a name substitution first, then the rest of the line, whose
  // inline tags and readings are not typed.
  const ScriptState& sc = Script;
  std::string ahead = sc.SubstText.substr(std::min(sc.SubstPos, sc.SubstText.size()));
  for (int32_t i = std::max(sc.LinePos, 0); i < kLineBufferSize && sc.LineBuffer[i] != 0; ++i) {
    const char close = sc.LineBuffer[i] == '[' ? ']' : sc.LineBuffer[i] == '<' ? '>' : 0;
    if (close == 0) {
      ahead += sc.LineBuffer[i];
      continue;
    }
    while (i + 1 < kLineBufferSize && sc.LineBuffer[i + 1] != 0 && sc.LineBuffer[i] != close) ++i;
  }
  int wordBytes = lineByte + length - wordByte;
  const auto* p = reinterpret_cast<const uint8_t*>(ahead.data());
  for (size_t i = 0; i < ahead.size();) {
    int step = 1, places = 1;
    const char32_t next = PageCharacter(encoding, Glyphs, p + i, ahead.size() - i, &step, &places);
    if (!IsWordCharacter(next)) break;
    word += next;
    wordBytes += step;
    i += static_cast<size_t>(step);
  }
  const int wordWidth = Shaper.TypedWidth(word);
  const int wordX = MeasuredLineX(s.TextRow, wordColumn, word.front());
  const int capacity = PageLineCapacity(encoding);
  if (wordX + wordWidth <= lineEnd && wordByte + wordBytes <= capacity) return false;  // the word fits where it stands
  const bool fitsALine = wordWidth <= lineEnd - lineStart * pitch && lineStart + wordBytes <= capacity;
  if (startsWord && fitsALine) return true;
  return !characterFits();
}

}  // namespace glomix
