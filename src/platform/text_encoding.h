#pragma once
// Shift-JIS (code page 932) <-> UTF-8, used only at the edges: captions, dialogs, file names,
// exported text. Bytes that do not convert become U+FFFD (or '?' the other way) instead of
// cutting the text short.
#include <string>
#include <string_view>

namespace glomix {

std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);
// The same conversion for text the player typed: false (and `sjis` untouched) when the text is not
// valid UTF-8 or holds a character that Shift-JIS cannot hold, so that nothing is ever kept as "?".
bool Utf8ToSjisExact(std::string_view utf8, std::string* sjis);
// Shift-JIS text cut to at most `maxBytes` bytes without splitting a two-byte character.
std::string CutSjis(std::string_view sjis, size_t maxBytes);

}  // namespace glomix
