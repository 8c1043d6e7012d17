#pragma once
// The view script: sections of upper-cased "KEY:VALUE" lines that lay out the galleries. A section
// is the line ":NAME", a header block ended by "}", then one page block per page (up to 51 lines,
// ended early by "}"). Both the comma and the colon separate a value's fields. These readers only
// walk the text; the gallery (extras/gallery_viewer.h) gives the keys their meaning.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_image.h"

namespace glomix {

constexpr int kViewPageLines = 51;   // lines of a page block, empty ones included
constexpr int kViewMaxPages = 18;
constexpr int kViewSlotsPerPage = 51;  // slots 0-50; slot 0 is never drawn
constexpr int kViewSlotPositions = 80;
constexpr int kViewVariants = 50;

struct ViewLine {
  std::string key;    // before the first colon
  std::string value;  // after it
  bool hasColon = false;
};

// Splits an upper-cased line at its first colon.
ViewLine SplitViewLine(std::string_view line);
// Field n of a value (comma and colon both separate); the empty string when there is none.
std::string ViewField(std::string_view value, int n);
// Strict: the whole field is a decimal integer (a sign allowed); false otherwise.
bool StrictViewNumber(std::string_view field, int32_t* out);
// Lenient: the leading digits, 0 when there are none.
int32_t LenientViewNumber(std::string_view field);

// The view script split once into its upper-cased lines, each also split at its colon, so that a
// gallery opened again walks lines instead of reading and converting the text anew. A text
// converts implicitly, for callers that read it once.
class ViewScript {
 public:
  ViewScript() = default;
  ViewScript(ImageView text);  // NOLINT(google-explicit-constructor)
  size_t LineCount() const { return lines_.size(); }
  const std::string& Text(size_t line) const { return lines_[line]; }
  const ViewLine& Split(size_t line) const { return split_[line]; }

 private:
  std::vector<std::string> lines_;
  std::vector<ViewLine> split_;
};

// Walks one section of the view script.
class ViewSectionReader {
 public:
  explicit ViewSectionReader(const ViewScript& script) : script_(script) {}
  // Moves just past the line ":NAME" (upper-cased comparison); false when the text ends first.
  bool Find(std::string_view name);
  // The header block's lines, without empty and "{" lines.
  std::vector<const ViewLine*> Header();
  // The next page block's lines, without empty and "{" lines.
  std::vector<const ViewLine*> Page();

 private:
  bool AtEnd() const { return position_ >= script_.LineCount(); }
  const ViewScript& script_;
  size_t position_ = 0;
};

}  // namespace glomix
