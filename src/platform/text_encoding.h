#pragma once
// Shift-JIS (code page 932) <-> UTF-8, used only at the edges: captions, dialogs, file names,
// exported text. Bytes that do not convert become U+FFFD (or '?' the other way) instead of
// cutting the text short.
#include <string>
#include <string_view>

namespace glomix {

std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace glomix
