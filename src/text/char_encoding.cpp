/*
 * Measures, decodes, cuts and converts game text in either Shift-JIS or UTF-8, so callers can step
 * through text without splitting a character. CharLength is the step every walk here builds on;
 * DecodeChar, CharCells, CountCells, CountChars and GameTextToUtf8 all advance by it. A malformed
 * UTF-8 byte counts as a one-byte character, so every walk moves at least one byte per step and
 * ends. Shift-JIS cutting and conversion go to the platform helpers.
 */
#include "text/char_encoding.h"

#include "platform/text_encoding.h"

namespace glomix {
namespace {

bool IsSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// A well-formed UTF-8 sequence at `p`: its length and scalar; length 0 when malformed (overlong
// forms, surrogates and scalars past U+10FFFF included).
int Utf8Sequence(const uint8_t* p, size_t available, char32_t* code) {
  const uint8_t lead = p[0];
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  int length = 0;
  char32_t value = 0, least = 0;
  // The lead byte's high bits give the sequence length; `least` is the smallest scalar that needs
  // that length, so overlong forms fail the range check below (C0 80 decodes to 0, below 0x80, and
  // is refused).
  if ((lead & 0xE0) == 0xC0) length = 2, value = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, value = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, value = lead & 0x07, least = 0x10000;
  else return 0;
  // A sequence cut short by the end of the text counts as malformed, so no byte past `available`
  // is read.
  if (available < static_cast<size_t>(length)) return 0;
  for (int i = 1; i < length; ++i) {
    if (!IsContinuation(p[i])) return 0;
    value = (value << 6) | (p[i] & 0x3F);
  }
  // Also refuses scalars past the Unicode range: F4 90 80 80 decodes to 0x110000 and gives length
  // 0.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

bool IsWideCodePoint(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

int CharLength(TextEncoding encoding, const uint8_t* p, size_t available) {
  if (available == 0) return 0;
  if (encoding == TextEncoding::ShiftJis) return IsSjisLead(p[0]) && available >= 2 ? 2 : 1;
  char32_t code = 0;
  const int length = Utf8Sequence(p, available, &code);
  // A malformed byte still steps by 1, which keeps every loop that walks by CharLength moving
  // forward.
  return length > 0 ? length : 1;
}

uint32_t DecodeChar(TextEncoding encoding, const uint8_t* p, size_t available) {
  if (available == 0) return 0;
  if (encoding == TextEncoding::ShiftJis) {
    // Bytes 82 A0 give the code 0x82A0; a single byte or a lead byte without its trail gives just
    // that byte.
    return CharLength(encoding, p, available) == 2 ? p[0] * 256u + p[1] : p[0];
  }
  char32_t code = 0;
  return Utf8Sequence(p, available, &code) > 0 ? code : kReplacementCharacter;
}

int CharCells(TextEncoding encoding, const uint8_t* p, size_t available) {
  // In Shift-JIS cells equal bytes: a two-byte character takes two cells, a one-byte one
  // (half-width kana included) takes one.
  if (encoding == TextEncoding::ShiftJis) return CharLength(encoding, p, available);
  return IsWideCodePoint(DecodeChar(encoding, p, available)) ? 2 : 1;
}

std::string CutAtCharBoundary(TextEncoding encoding, std::string_view text, size_t maxBytes) {
  if (encoding == TextEncoding::ShiftJis) return CutSjis(text, maxBytes);
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + static_cast<size_t>(CharLength(encoding, text, end));
    // Stops before the character that would cross the limit: with maxBytes 6 and a three-byte
    // character starting at byte 4, that character is dropped whole and 4 bytes are kept.
    if (next > maxBytes) break;
    end = next;
  }
  return std::string(text.substr(0, end));
}

size_t CountCells(TextEncoding encoding, std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  size_t cells = 0;
  // CharLength is at least 1 while `at` is inside the text, so the loop always ends.
  for (size_t at = 0; at < text.size(); at += static_cast<size_t>(CharLength(encoding, text, at))) {
    cells += static_cast<size_t>(CharCells(encoding, p + at, text.size() - at));
  }
  return cells;
}

size_t CountChars(TextEncoding encoding, std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at += static_cast<size_t>(CharLength(encoding, text, at))) ++count;
  return count;
}

size_t FirstInvalidUtf8Byte(std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  char32_t code = 0;
  for (size_t at = 0; at < text.size();) {
    const int length = Utf8Sequence(p + at, text.size() - at, &code);
    // The offset reported is where the first malformed sequence begins, not the byte inside it
    // that broke it.
    if (length == 0) return at;
    at += static_cast<size_t>(length);
  }
  return std::string_view::npos;
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

std::string GameTextToUtf8(TextEncoding encoding, std::string_view text) {
  if (encoding == TextEncoding::ShiftJis) return SjisToUtf8(text);
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    const int length = CharLength(encoding, p + at, text.size() - at);
    const uint32_t code = DecodeChar(encoding, p + at, text.size() - at);
    // Each malformed byte becomes the three bytes EF BF BD; well-formed characters are copied byte
    // for byte.
    if (code == kReplacementCharacter) out += EncodeUtf8(kReplacementCharacter);
    else out.append(text.substr(at, static_cast<size_t>(length)));
    at += static_cast<size_t>(length);
  }
  return out;
}

}  // namespace glomix
