/*
 * Draws one bank at a time as text lines, maps picture pixels to entry numbers, and changes
 * entries through the mouse handlers and the edit box; SetByName replays the same handlers from a
 * name and value. Every handler works on the shared view_, page_ and selected_, and Draw rebuilds
 * drawing_ from the banks after each change. A gesture runs MouseDown, which sets paintMode_, then
 * MouseMove, which paints each newly entered cell. MouseUp, leaving the grid or FormClose then
 * ends it through FinishGesture. That call fires PersistentBanksEdited once if an E, CG or R bit
 * actually changed.
 */
#include "tools/variable_editor.h"

#include <charconv>
#include <cstdio>

#include "script/variable_banks.h"

namespace glomix {
namespace {

constexpr const char* kUnregistered = "\x96\xA2\x93\x6F\x98\x5E";  // 未登録
constexpr const char* kSetCell = "\x81\xA1";                       // ■
constexpr const char* kClearCell = "\x81\xA0";                     // □
constexpr const char* kNumberColumns =
    "    +0   +1   +2   +3   +4   +5   +6   +7   +8   +9  +10  +11  +12  +13  +14  +15  +16  +17  +18  +19";
constexpr const char* kBitTens =
    "    +00                  +10                 +20                 +30                 +40";
constexpr const char* kBitUnits =
    "     0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9";

// The grids' geometry in picture pixels: where the cells start, their size, how many a row.
constexpr int kGridLeft = 32, kGridRight = 832;
constexpr int kNumberTop = 20, kNumberBottom = 420, kNumberCellWidth = 40, kNumbersPerRow = 20, kNumberRows = 25;
constexpr int kBitTop = 40, kBitBottom = 440, kBitCellWidth = 16, kBitsPerRow = 50, kBitRows = 20;
constexpr int kRowHeight = 16;
// SetByName refuses entries whose cell would lie past this reach; for example F1300 gives m = 1300
// ≥ 1250 and fails, while F1200 (row 24) is reachable even though only rows 0-19 are drawn.
constexpr int kBitReach = kBitsPerRow * 25;  // the hit area's 25 rows, five of them undrawn
constexpr int kNumberEntries = 1000;

// The view's offset into its bank: "G2" and "G3" show bank CG from bit 1000 and 2000.
int ViewOffset(int view) { return view == TForm4::ViewG2 ? 1000 : view == TForm4::ViewG3 ? 2000 : 0; }
// True for E, G, R, G2 and G3, the views backed by the banks E, CG and R.
bool IsPersistentView(int view) { return view != TForm4::ViewF && TForm4::IsBitView(view); }

// Accepts only text that is wholly one decimal int32: "", "-", "12a" and values out of range fail,
// since from_chars must consume up to `last` without error.
bool ParseInt32(std::string_view text, int32_t* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // "+5" is a decimal number too
  const auto [end, error] = std::from_chars(first, last, *value);
  return first != last && error == std::errc() && end == last;
}

std::string Format(const char* pattern, int value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

// The table's order follows the View enum, so a view's number indexes its caption.
const char* TForm4::ViewCaption(int view) {
  static const char* const kCaptions[kViewCount] = {"F", "V", "S", "E", "T", "G", "R", "G2", "G3"};
  return view >= 0 && view < kViewCount ? kCaptions[view] : "";
}

void TForm4::SetNameLists(const std::vector<std::string>* seenPictures,
                          const std::vector<std::string>* recollectionScripts) {
  seenPictures_ = seenPictures;
  recollectionScripts_ = recollectionScripts;
}

void TForm4::FormShow() {
  open_ = true;
  Draw();
}

void TForm4::FormClose() {
  paintMode_ = NoPaint;
  FinishGesture();
  open_ = false;
}

void TForm4::RadioGroup2Click(int view) {
  if (view < 0 || view >= kViewCount) return;
  view_ = view;
  Draw();
}

void TForm4::RadioGroup1Click(int page) {
  if (page < 0 || page > 1) return;
  page_ = page;
  Draw();
}

// Number views show one row per 20 entries, labelled with its first entry, for example row 2 of
// page 1 gives "540". Bit rows are labelled from 0 within the view, while the bank bit adds
// ViewOffset, so row 0 of G2 reads bits 1000-1049.
void TForm4::Draw() {
  ++drawCount_;
  drawing_.clear();
  if (!IsBitView(view_)) {
    const char* label = view_ == ViewV ? "VAL" : view_ == ViewS ? "SYS" : "";
    drawing_.push_back({0, 0, std::string(label) + kNumberColumns});
    // Returning here keeps the loop below from dereferencing NumberEntry, which is null in view T.
    if (view_ == ViewT) return;  // bank T has no view: the header alone
    const int base = page_ * kPageEntries;
    for (int row = 0; row < kNumberRows; ++row) {
      std::string text = Format("%03d ", base + kNumbersPerRow * row);
      for (int column = 0; column < kNumbersPerRow; ++column)
        text += Format(" %4d", *NumberEntry(base + kNumbersPerRow * row + column));
      drawing_.push_back({0, kNumberTop + kRowHeight * row, std::move(text)});
    }
    return;
  }
  drawing_.push_back({0, 0, kBitTens});
  drawing_.push_back({0, 20, kBitUnits});
  const int offset = ViewOffset(view_);
  for (int row = 0; row < kBitRows; ++row) {
    std::string text = Format("%3d:", kBitsPerRow * row);
    for (int column = 0; column < kBitsPerRow; ++column) {
      const int bit = offset + kBitsPerRow * row + column;
      const bool set = view_ == ViewF ? banks_.F.Get(bit)
                       : view_ == ViewE ? banks_.E.Get(bit)
                       : view_ == ViewR ? banks_.R.Get(bit)
                                        : banks_.CG.Get(bit);
      text += set ? kSetCell : kClearCell;
    }
    drawing_.push_back({0, kBitTop + kRowHeight * row, std::move(text)});
  }
}

// Worked cases: in a number view on page 0, (72, 36) gives column (72-32)/40 = 1 and row
// (36-20)/16 = 1, so entry 21. In a bit view, (48, 56) gives 50*1 + 16/16 = 51.
int TForm4::HitTest(int x, int y) const {
  if (x < kGridLeft || x > kGridRight) return -1;
  if (IsBitView(view_)) {
    if (y < kBitTop || y > kBitBottom) return -1;
    return kBitsPerRow * ((y - kBitTop) / kRowHeight) + (x - kGridLeft) / kBitCellWidth;
  }
  if (y < kNumberTop || y > kNumberBottom) return -1;
  return page_ * kPageEntries + kNumbersPerRow * ((y - kNumberTop) / kRowHeight) +
         (x - kGridLeft) / kNumberCellWidth;
}

// G views index the seen-picture list by bank bit, so G2's entry 5 is item 1005, while R uses n
// directly. Other views give caption plus three digits, such as "V010".
std::string TForm4::EntryName(int view, int n) const {
  auto listed = [](const std::vector<std::string>* list, int entry) {
    return list && entry >= 0 && static_cast<size_t>(entry) < list->size() ? (*list)[entry] : std::string(kUnregistered);
  };
  switch (view) {
    case ViewG:
    case ViewG2:
    case ViewG3: return listed(seenPictures_, n + ViewOffset(view));
    case ViewR: return listed(recollectionScripts_, n);
    default: return ViewCaption(view) + Format("%03d", n);
  }
}

int32_t* TForm4::NumberEntry(int n) {
  if (n < 0 || n >= kNumberEntries) return nullptr;
  if (view_ == ViewV) return &banks_.V(n);
  if (view_ == ViewS) return &banks_.S(n);
  return nullptr;
}

// A bit beyond kBits, or one already equal to `on`, changes nothing and so never marks the gesture
// as persistent, and FinishGesture then writes nothing.
void TForm4::ChangeBit(int n, bool on) {
  const int bit = n + ViewOffset(view_);
  auto change = [&](auto& bank) {
    if (bit >= static_cast<int>(bank.kBits) || bank.Get(bit) == on) return;  // beyond the bank: ignored
    bank.Set(bit, on);
    if (IsPersistentView(view_)) persistentEdited_ = true;
  };
  switch (view_) {
    case ViewF: change(banks_.F); break;
    case ViewE: change(banks_.E); break;
    case ViewR: change(banks_.R); break;
    default: change(banks_.CG); break;
  }
}

// The flag is cleared before the callback runs, so a gesture notifies at most once.
void TForm4::FinishGesture() {
  if (!persistentEdited_) return;
  persistentEdited_ = false;
  if (PersistentBanksEdited) PersistentBanksEdited();
}

void TForm4::Image1MouseDown(MouseButton button, int x, int y) {
  // The mode is chosen before the hit test, and a press outside the grid resets it, so a later
  // move paints nothing.
  paintMode_ = button == MouseButton::Right ? PaintClear : PaintSet;
  const int n = HitTest(x, y);
  if (n < 0) {
    paintMode_ = NoPaint;
    return;
  }
  selected_ = n;
  const bool left = button == MouseButton::Left;
  if (IsBitView(view_)) {
    ChangeBit(n, left);  // the middle button clears here, and sets while dragging
    Draw();
    return;
  }
  int32_t* entry = NumberEntry(n);
  // The arithmetic is unsigned so that the step wraps without signed overflow: 2147483647 plus 1
  // becomes -2147483648, and adding ~0u subtracts 1.
  if (entry) *entry = static_cast<int32_t>(static_cast<uint32_t>(*entry) + (left ? 1u : ~0u));  // wraps
  Draw();
  // The edit box is enabled and filled only by presses in the V and S views.
  if (view_ == ViewT) return;
  editEnabled_ = true;
  if (entry) edit_ = std::to_string(*entry);
}

void TForm4::Image1MouseMove(int x, int y) {
  const int n = HitTest(x, y);
  if (n < 0) {
    // Leaving the grid ends a drag even with the button still held.
    paintMode_ = NoPaint;
    FinishGesture();
    return;
  }
  // Moving within the same cell changes nothing, so a drag changes each cell once on entering it.
  // In number views a drag only redraws.
  if (n == hovered_) return;
  hovered_ = n;
  label_ = EntryName(view_, n);
  if (paintMode_ == NoPaint) return;
  if (IsBitView(view_)) ChangeBit(n, paintMode_ == PaintSet);
  Draw();
}

void TForm4::Image1MouseUp() {
  paintMode_ = NoPaint;
  FinishGesture();
}

// edit_ keeps the raw text even when it does not parse, so Button2Click can retry it. In bit views
// NumberEntry is null and nothing is stored.
bool TForm4::Edit1Change(std::string_view text) {
  edit_ = std::string(text);
  int32_t value = 0;
  if (!ParseInt32(edit_, &value)) return false;
  if (int32_t* entry = NumberEntry(selected_)) *entry = value;
  return true;
}

bool TForm4::Button2Click() {
  const bool stored = Edit1Change(edit_);
  Draw();
  return stored;
}

bool TForm4::SetByName(std::string_view name, std::string_view value, std::string* problem) {
  auto fail = [problem](std::string why) {
    if (problem) *problem = std::move(why);
    return false;
  };
  // Splits the name at its first digit and upper-cases the letters, so "cg1500" becomes bank "CG"
  // and digits "1500".
  size_t digits = 0;
  while (digits < name.size() && !(name[digits] >= '0' && name[digits] <= '9')) ++digits;
  std::string bank(name.substr(0, digits));
  for (char& c : bank) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  int32_t n = 0, number = 0;
  // An empty or sign-led number part fails, as does one longer than four characters, so "V00010"
  // is refused.
  if (!ParseInt32(name.substr(digits), &n) || n < 0 || name.size() - digits > 4)
    return fail("a name is a bank's letter and an entry number, e.g. V010 or F003");
  if (!ParseInt32(value, &number)) return fail("the value is not a decimal number");

  if (bank == "V" || bank == "S") {
    if (n >= kNumberEntries) return fail(bank + " runs from 000 to 999");
    // The view and page are switched first so that HitTest maps the computed cell back to n. For
    // V999 that is page 1 with m = 499, x = 792 and y = 404.
    RadioGroup2Click(bank == "V" ? ViewV : ViewS);
    RadioGroup1Click(n / kPageEntries);
    const int m = n % kPageEntries;
    const int x = kGridLeft + kNumberCellWidth * (m % kNumbersPerRow), y = kNumberTop + kRowHeight * (m / kNumbersPerRow);
    // The move sets the hovered entry's name before the press. The press adds 1 and fills edit_,
    // and then Edit1Change overwrites the entry with the value.
    Image1MouseMove(x, y);
    Image1MouseDown(MouseButton::Left, x, y);
    Image1MouseUp();
    return Edit1Change(value);
  }

  const bool pictures = bank == "G" || bank == "CG";
  const size_t bankBits = bank == "F" ? banks_.F.kBits
                          : bank == "E" ? banks_.E.kBits
                          : bank == "R" ? banks_.R.kBits
                          : pictures   ? banks_.CG.kBits
                                       : 0;
  if (bankBits == 0) return fail("no view shows bank '" + bank + "' (F, V, S, E, G, R)");
  const int view = bank == "F" ? ViewF
                   : bank == "E" ? ViewE
                   : bank == "R" ? ViewR
                   : n < 1000    ? ViewG
                   : n < 2000    ? ViewG2
                                 : ViewG3;
  // For example G1500 shows in view G2 with m = 500, which is row 10 at x = 32 and y = 200.
  const int m = n - ViewOffset(view);
  if (static_cast<size_t>(n) >= bankBits || m >= kBitReach) return fail("no view reaches " + std::string(name));
  if (number != 0 && number != 1) return fail("a bit takes 0 or 1");
  RadioGroup2Click(view);
  const int x = kGridLeft + kBitCellWidth * (m % kBitsPerRow), y = kBitTop + kRowHeight * (m / kBitsPerRow);
  Image1MouseMove(x, y);
  // A left press sets the bit and a right press clears it. The MouseUp that follows fires
  // PersistentBanksEdited if an E, CG or R bit changed.
  Image1MouseDown(number ? MouseButton::Left : MouseButton::Right, x, y);
  Image1MouseUp();
  return true;
}

}  // namespace glomix
