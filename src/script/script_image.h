#pragma once
// Searches over a script image: NUL-terminated Shift-JIS lines, positions are byte offsets.
// Labels are not indexed; every jump scans the image. Every search stays inside [0, size).
#include <cstdint>
#include <string>
#include <string_view>

namespace glomix {

struct ImageView {
  const uint8_t* bytes;
  int32_t size;
};

// The position just after the label line (a whole line of ':' and `name`, letter case ignored);
// -1 when none.
int32_t FindLabel(ImageView image, std::string_view name);
// The start of the next line at or after `position` that begins with `byte`; kNotFound when none.
int32_t SkipBlock(ImageView image, int32_t position, uint8_t byte);
// The first position at or after `position` holding '}' ':' `name` NUL; kNotFound when none.
int32_t FindBlockEnd(ImageView image, int32_t position, std::string_view name);
// The first position at or after `position` holding '{' ':' and text beginning with `name`.
int32_t FindBlockStart(ImageView image, int32_t position, std::string_view name);
// The first position after `position` holding `byte`; `position` itself when none.
int32_t FindByteAfter(ImageView image, int32_t position, uint8_t byte);
// The NUL-terminated text at `*position` (cut at the end of the image); moves past its NUL.
std::string ReadTableLine(ImageView image, int32_t* position);

// True when a and b are equal ignoring ASCII letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace glomix
