#pragma once
// The text encoding of a game's scripts and of every text the engine keeps from them (page,
// backlog, names, save descriptions). Shift-JIS games take the same byte paths as always; a game
// whose configuration says `ENCODING:UTF-8` keeps UTF-8 and works on whole UTF-8 characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glomix {

enum class TextEncoding : uint8_t { ShiftJis, Utf8 };

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Length in bytes of the character at `p` (at most `available` bytes): 1 or 2 in Shift-JIS
// (a lead byte without its trail byte counts 1); 1 to 4 in UTF-8, where a byte that does not
// begin a well-formed sequence is a character of one byte of its own (drawn as U+FFFD).
// 0 only when nothing is available.
int CharLength(TextEncoding encoding, const uint8_t* p, size_t available);
inline int CharLength(TextEncoding encoding, std::string_view text, size_t at) {
  return at < text.size() ? CharLength(encoding, reinterpret_cast<const uint8_t*>(text.data()) + at, text.size() - at) : 0;
}

// The character at `p` as a code: a Shift-JIS code (lead * 256 + trail, or the byte), or a
// Unicode scalar for UTF-8 (U+FFFD for a byte that is not well-formed UTF-8).
uint32_t DecodeChar(TextEncoding encoding, const uint8_t* p, size_t available);

// How many text cells the character takes: 2 for a full-width character (a Shift-JIS two-byte
// character; in UTF-8 the East Asian wide and full-width ranges), else 1.
int CharCells(TextEncoding encoding, const uint8_t* p, size_t available);

// `text` cut to at most `maxBytes` bytes at a character boundary.
std::string CutAtCharBoundary(TextEncoding encoding, std::string_view text, size_t maxBytes);

// How many text cells `text` takes.
size_t CountCells(TextEncoding encoding, std::string_view text);

// How many characters `text` holds.
size_t CountChars(TextEncoding encoding, std::string_view text);

// Offset of the first byte that does not begin a well-formed UTF-8 character; npos when none.
size_t FirstInvalidUtf8Byte(std::string_view text);

// A Unicode scalar as UTF-8.
std::string EncodeUtf8(char32_t code);

// Game text as UTF-8 for the world outside (captions, dialogs, exported text): Shift-JIS is
// converted; UTF-8 is passed on with each malformed byte replaced by U+FFFD.
std::string GameTextToUtf8(TextEncoding encoding, std::string_view text);

}  // namespace glomix
