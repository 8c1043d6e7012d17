/*
 * Lists the archive names in character order (other ASCII, then digits, then letters without
 * regard to case, then Shift-JIS and other high bytes), narrows them to names holding a mask at a
 * character boundary once typing has paused, and picks one by row or by name. FormShow sorts and,
 * with a mask kept from before, schedules the filter; Edit1Change restarts the delay; Timer1Timer
 * runs the filter once the ticks pass kFilterDelayTicks. Button1Click hands back the selected
 * name, BitBtn1Click an empty one.
 */
#include "tools/script_selector.h"

#include <algorithm>

#include "data/archive.h"

namespace glomix {

bool ContainsAtCharacter(std::string_view name, std::string_view mask) {
  // Steps a whole character at a time, so the mask is never matched starting on the trail byte of
  // a double-byte character.
  for (size_t i = 0; i + mask.size() <= name.size(); i += IsSjisLeadByte(static_cast<uint8_t>(name[i])) ? 2 : 1) {
    if (name.compare(i, mask.size(), mask) == 0) return true;
  }
  return false;
}

namespace {

// One character's place in the list's order: its class, then its code within the class.
std::pair<int, unsigned> SortKey(std::string_view text, size_t* at) {
  const auto lead = static_cast<uint8_t>(text[*at]);
  if (IsSjisLeadByte(lead) && *at + 1 < text.size()) {
    const unsigned code = lead << 8 | static_cast<uint8_t>(text[*at + 1]);
    *at += 2;
    return {3, code};
  }
  ++*at;
  if (lead >= '0' && lead <= '9') return {1, lead};
  // Lower-case letters get their upper-case code, so "abc" and "ABC" tie here and the byte-order
  // fallback below decides.
  if (lead >= 'a' && lead <= 'z') return {2, lead - 'a' + 'A'};
  if (lead >= 'A' && lead <= 'Z') return {2, lead};
  // A high byte at the very end, with no trail byte, still sorts among the double-byte characters.
  return {lead < 0x80 ? 0 : 3, lead};
}

}  // namespace

bool ListsBefore(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ka = SortKey(a, &i), kb = SortKey(b, &j);
    if (ka != kb) return ka < kb;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();  // a prefix comes first
  return a < b;  // names alike but for letter case: in byte order, so the list is the same each time
}

void TForm5::FormShow(const std::vector<std::string>& archiveNames) {
  open_ = true;
  result_.clear();  // closing by the border must not choose last time's script again
  all_ = archiveNames;
  std::sort(all_.begin(), all_.end(), ListsBefore);
  shown_ = all_;
  selected_ = -1;
  filterPending_ = false;
  if (!mask_.empty()) {
    // Starting at the delay makes the next Timer1Timer call run the filter at once.
    filterTicks_ = kFilterDelayTicks;
    filterPending_ = true;
  }
}

void TForm5::Edit1Change(std::string_view maskSjis) {
  mask_ = std::string(maskSjis);
  if (mask_.empty()) return;
  shown_ = all_;
  selected_ = -1;
  // Each change restarts the delay, so the filter runs only after the typing pauses.
  filterTicks_ = 0;
  filterPending_ = true;
}

void TForm5::Timer1Timer() {
  if (!filterPending_) return;
  if (++filterTicks_ > kFilterDelayTicks) RunFilter();
}

void TForm5::RunFilter() {
  filterPending_ = false;
  const std::string mask = UpperCaseSjis(mask_);
  shown_.clear();
  selected_ = -1;
  for (const std::string& name : all_)
    if (ContainsAtCharacter(name, mask)) shown_.push_back(name);
}

void TForm5::Select(int row) { selected_ = row >= 0 && row < static_cast<int>(shown_.size()) ? row : -1; }

bool TForm5::SelectName(std::string_view nameSjis) {
  // The wanted name is upper-cased before an exact comparison, so only listed names written in
  // upper case can be found.
  const std::string wanted = UpperCaseSjis(nameSjis);
  const auto it = std::find(shown_.begin(), shown_.end(), wanted);
  Select(it == shown_.end() ? -1 : static_cast<int>(it - shown_.begin()));
  return selected_ >= 0;
}

void TForm5::Button1Click() {
  if (selected_ < 0) return;
  result_ = shown_[selected_];
  open_ = false;
}

void TForm5::BitBtn1Click() {
  result_.clear();
  open_ = false;
}

}  // namespace glomix
