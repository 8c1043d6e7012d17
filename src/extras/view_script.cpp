/*
 * Cuts the view script into upper-cased lines once and walks its sections. ViewScript keeps each
 * line next to its colon split. A ViewSectionReader over it finds a ":NAME" line, then hands out
 * the header block and each page block as pointers into that ViewScript, which must outlive them.
 * SplitViewLine, ViewField and the two number readers take those lines apart for the gallery.
 */
#include "extras/view_script.h"

#include "data/archive.h"

namespace glomix {

ViewLine SplitViewLine(std::string_view line) {
  ViewLine out;
  const size_t colon = line.find(':');
  // With no colon the whole line is the key, as for "{" or "}". A section line ":NAME" gives an
  // empty key and the value NAME.
  if (colon == std::string_view::npos) {
    out.key = line;
    return out;
  }
  out.key = line.substr(0, colon);
  out.value = line.substr(colon + 1);
  out.hasColon = true;
  return out;
}

std::string ViewField(std::string_view value, int n) {
  size_t start = 0;
  // Skips n separators. For "A,B:C", n = 2 gives "C" and n = 3 gives the empty string; ",," yields
  // an empty field.
  for (int i = 0; i < n; ++i) {
    const size_t next = value.find_first_of(",:", start);
    if (next == std::string_view::npos) return {};
    start = next + 1;
  }
  const size_t end = value.find_first_of(",:", start);
  return std::string(value.substr(start, end == std::string_view::npos ? value.size() - start : end - start));
}

bool StrictViewNumber(std::string_view field, int32_t* out) {
  size_t i = 0;
  const bool negative = !field.empty() && field[0] == '-';
  if (negative || (!field.empty() && field[0] == '+')) i = 1;
  // A bare sign or an empty field fails. Ten digits fail even as "0000000001".
  if (i >= field.size() || field.size() - i > 9) return false;  // nine digits cannot overflow
  int32_t v = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    v = v * 10 + (field[i] - '0');
  }
  *out = negative ? -v : v;
  return true;
}

int32_t LenientViewNumber(std::string_view field) {
  int64_t v = 0;
  for (char c : field) {
    // A leading sign is not a digit, so "-5" reads as 0; "12AB" reads as 12.
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(v);
}

ViewScript::ViewScript(ImageView text) {
  for (int32_t position = 0; position < text.size;) {
    // ReadTableLine moves position. lines_ and split_ grow together, so Text(i) and Split(i)
    // describe the same line.
    lines_.push_back(UpperCaseSjis(ReadTableLine(text, &position)));
    split_.push_back(SplitViewLine(lines_.back()));
  }
}

bool ViewSectionReader::Find(std::string_view name) {
  // Every search starts at the first line. The post-increment leaves position_ on the line after
  // the match.
  position_ = 0;
  const std::string wanted = ":" + UpperCaseSjis(name);
  while (!AtEnd()) {
    if (script_.Text(position_++) == wanted) return true;
  }
  return false;
}

std::vector<const ViewLine*> ViewSectionReader::Header() {
  std::vector<const ViewLine*> lines;
  while (!AtEnd()) {
    const std::string& line = script_.Text(position_++);
    // The closing brace is consumed, so the next Page starts on the first page block.
    if (line == "}") break;
    if (line.empty() || line == "{") continue;
    // position_ has already moved past this line, hence the minus one.
    lines.push_back(&script_.Split(position_ - 1));
  }
  return lines;
}

std::vector<const ViewLine*> ViewSectionReader::Page() {
  std::vector<const ViewLine*> lines;
  // i counts every line read, skipped and closing ones included, so 51 lines without "}" end the
  // page and the next call carries on from there.
  for (int i = 0; i < kViewPageLines && !AtEnd(); ++i) {
    const std::string& line = script_.Text(position_++);
    if (line == "}") break;
    if (line.empty() || line == "{") continue;
    lines.push_back(&script_.Split(position_ - 1));
  }
  return lines;
}

}  // namespace glomix
