/*
 * Converts between Shift-JIS (CP932) and UTF-8 through iconv. One helper feeds the input through a
 * 1 KiB buffer and puts a marker in place of each byte that fails. The three conversions differ
 * only in direction, marker, and whether failure is reported. CutSjis works on raw bytes, judging
 * width from lead bytes alone.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace glomix {
namespace {

// Converts `in`; a sequence that does not convert becomes `bad` and sets *failed when given.
std::string Convert(std::string_view in, const char* to, const char* from, std::string_view bad,
                    bool* failed = nullptr) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (failed) *failed = true;
    // When iconv lacks either encoding, the input comes back unchanged.
    return std::string(in);
  }
  std::string out;
  out.reserve(in.size() * 2 + 4);
  char buffer[1024];
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (r == static_cast<size_t>(-1)) {
      // E2BIG only means the buffer filled; its bytes are already appended, so the loop goes on
      // with an empty buffer.
      if (errno == E2BIG) continue;
      // An invalid or truncated sequence: mark it and go on after its first byte.
      out.append(bad);
      if (failed) *failed = true;
      // The failing byte is skipped and the shift state reset. For example, UTF-8 "a\xFFb" to
      // CP932 gives "a?b".
      ++src;
      --srcLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) { return Convert(sjis, "UTF-8", "CP932", "\xEF\xBF\xBD"); }
std::string Utf8ToSjis(std::string_view utf8) { return Convert(utf8, "CP932", "UTF-8", "?"); }

bool Utf8ToSjisExact(std::string_view utf8, std::string* sjis) {
  bool failed = false;
  std::string out = Convert(utf8, "CP932", "UTF-8", "", &failed);
  if (failed) return false;
  *sjis = std::move(out);
  return true;
}

std::string CutSjis(std::string_view sjis, size_t maxBytes) {
  size_t end = 0;
  while (end < sjis.size()) {
    const auto b = static_cast<uint8_t>(sjis[end]);
    // A lone or trailing lead byte is dropped: "\x82\xA0" cut to 1 byte gives an empty string.
    const size_t width = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;  // a lead byte
    if (end + width > maxBytes || end + width > sjis.size()) break;
    end += width;
  }
  return std::string(sjis.substr(0, end));
}

}  // namespace glomix
