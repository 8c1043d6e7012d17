/*
 * Reads the "sys_flashbak" list of scene titles and scripts, split into tabs and pages, marks
 * reached scenes in bank R, and runs a recollection screen. On that screen reached scenes appear
 * in a three-column grid and can be dragged into the rows of the save's play-list slots, replayed
 * one at a time or a slot at once, or previewed. Open saves the script's return point and draws
 * the frame, list and slot panel. Highlights and drag labels are drawn into shown_, a copy of the
 * stage, so presenting the stage again removes them. DrawList fills cells_, which the hit tests
 * read, and NextScene walks playlist_ until it is used up, then restores the return point and
 * redraws the screen.
 */
#include "extras/recollection_screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/text_encoding.h"
#include "app/form1.h"
#include "data/archive.h"
#include "extras/view_script.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "gfx/stage.h"
#include "text/glyph_renderer.h"

namespace glomix {
namespace {

constexpr const char* kFontFace = "\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ Ｐゴシック
constexpr const char* kUnreached = "\x81\x48\x81\x48\x81\x48";  // ？？？
constexpr uint32_t kTextWhite = 0xFFFFFF, kTextBlack = 0, kTextSilver = 0xC0C0C0, kTextLime = 0x00FF00, kTextBlue = 0xFF0000;  // 0xBBGGRR
// Text heights for the grid titles, the slot panel rows and the slot name.
constexpr int kListTextHeight = 11, kPanelTextHeight = 12, kNameTextHeight = 17;
constexpr int kReplayMusic = 11;
// StartDrag sets doubleClick_ to 5 and each TimerTick lowers it, so a second left press within
// five ticks replays the scene.
constexpr int kDoubleClickTicks = 5;
constexpr int kPreviewStepMs = 100;

// Five tabs in a row, 148 pixels apart; the other three are empty rectangles that Inside never
// matches.
constexpr Rect kTabs[kRecollectionTabs] = {{18, 83, 137, 59}, {166, 83, 137, 59}, {314, 83, 137, 59},
                                           {462, 83, 137, 59}, {610, 83, 137, 59}, {}, {}, {}};
constexpr int kPagerX = 519, kPagerY = 159, kPagerWidth = 28, kPagerCell = 58;
constexpr int kCellX = 25, kCellY = 155, kCellWidth = 166, kCellHeight = 15;
constexpr int kPanelX = 568, kPanelY = 155, kPanelWidth = 208, kPanelHeight = 348, kRowHeight = 14;
constexpr int kSlotButtonX = 72, kSlotButtonY = 514, kSlotButtonWidth = 44, kSlotButtonHeight = 43;
constexpr Rect kNameArea = {84, 562, 316, 21};
constexpr int kNameTextY = 564;
// Index 0 is unused; MouseDown treats 1 as close, 2 as play the slot, 3 as clear the slot and 7 as
// name the slot. Entries 4-6 have no size and lie off the stage, so they are never hit and are
// left out of the focus targets.
constexpr Rect kActions[8] = {{}, {561, 547, 110, 42}, {674, 547, 110, 42}, {674, 504, 103, 30},
                              {999, 999, 0, 0}, {999, 999, 0, 0}, {999, 999, 0, 0}, {418, 559, 102, 28}};
constexpr int kLabelWidth = 160, kLabelHeight = 16;
// Where a dragged label is dropped, from its top left corner; the pad holds its label so that
// this point lies under the pointer.
constexpr int kDropPointX = 50, kDropPointY = 10;

bool Inside(const Rect& r, int x, int y) { return r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h; }
// Cell c lies in column c % 3 and row c / 3; cell 7 is at (25 + 166, 155 + 30) = (191, 185).
int CellX(int c) { return kCellX + (c % 3) * kCellWidth; }
int CellY(int c) { return kCellY + (c / 3) * kCellHeight; }

}  // namespace

RecollectionList ReadRecollectionList(ImageView file) {
  RecollectionList list;
  int32_t position = 0;
  bool inList = false, inTabs = false;
  while (position < file.size) {
    // Reading stops at ":END", and an ":END" title is always appended after the loop, so every
    // page search has an end.
    const std::string line = UpperCaseSjis(ReadTableLine(file, &position));
    if (line == ":END") break;
    if (line.empty()) continue;
    if (!inList) {
      // Before the list proper, a ":SETTING" line starts the tab lines, and a repeated one starts
      // the tabs over. Each following line is one tab, whose comma-separated page names get a
      // colon in front; "A,B" gives pages ":A" and ":B", a page count of 2. Any other colon line
      // starts the list.
      if (line.rfind(":SETTING", 0) == 0) {
        inTabs = true;
        list.tabCount = 0;
      } else if (line[0] == ':') {
        inList = true;
        list.titles.push_back(line);
        list.scripts.emplace_back();
      } else if (inTabs && list.tabCount < kRecollectionTabs) {
        auto& tab = list.tabs[list.tabCount];
        int pages = 0;
        for (size_t start = 0; pages < kRecollectionPagesPerTab;) {
          const size_t comma = line.find(',', start);
          tab[pages++] = ":" + line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
        list.pageCounts[list.tabCount++] = pages;
      }
      continue;
    }
    // Page labels (":") and headings ("*") get an empty script, so that titles and scripts keep
    // the same indexes.
    if (line[0] == ':' || line[0] == '*') {
      list.titles.push_back(line);
      list.scripts.emplace_back();
    } else {
      list.titles.push_back(ViewField(line, 0));  // title and script, split as the view script's fields
      list.scripts.push_back(ViewField(line, 1));
    }
  }
  list.titles.push_back(":END");
  list.scripts.emplace_back();
  list.loaded = true;
  return list;
}

void MarkRecollectionReached(const RecollectionList& list, std::string_view upperName, BitBank<2000>& r) {
  // Without this, an empty name would match the empty script of the first label or heading.
  if (upperName.empty()) return;
  const auto at = std::find(list.scripts.begin(), list.scripts.end(), upperName);
  if (at == list.scripts.end()) return;
  const int n = static_cast<int>(at - list.scripts.begin());
  // The scene's first matching entry is marked, then the nearest heading above it that has text,
  // so the heading is also drawn in the list.
  r.Set(n, true);
  for (int i = n - 1; i >= 1; --i) {
    const std::string& title = list.titles[i];
    if (!title.empty() && title[0] == '*' && title != "*") {
      r.Set(i, true);
      return;
    }
  }
}

// ---- Slot editing.

int SlotEntries::Count() const {
  // The filled rows run up to the first zero, at most kSlotRowsUsed.
  int n = 0;
  while (n < kSlotRowsUsed && entries[n] != 0) ++n;
  return n;
}

int32_t SlotEntries::TakeOut(int row) {
  // A row out of range returns 0 and changes nothing; otherwise later rows move up one, so
  // [5,8,9,0] taking row 1 returns 8 and leaves [5,9,0,0].
  if (row < 0 || row >= kSlotRowsUsed) return 0;
  const int32_t taken = entries[row];
  std::copy(entries + row + 1, entries + kSlotRowsUsed, entries + row);
  entries[kSlotRowsUsed - 1] = 0;
  return taken;
}

void SlotEntries::InsertAt(int row, int32_t entry) {
  const int count = Count();
  // Inside the filled rows the entry pushes the rest down, and whatever stood in the last used row
  // is dropped; [5,9,0] with 7 at row 1 gives [5,7,9]. At or past the count it is appended if
  // there is room, and otherwise ignored.
  if (row >= 0 && row < count) {
    std::copy_backward(entries + row, entries + kSlotRowsUsed - 1, entries + kSlotRowsUsed);
    entries[row] = entry;
  } else if (count < kSlotRowsUsed) {
    entries[count] = entry;
  }
}

void SlotEntries::MakeContiguous() {
  const int count = Count();
  // Clears everything after the first zero across all kRecollectionEntries, including any rows
  // beyond kSlotRowsUsed.
  std::fill(entries + count, entries + kRecollectionEntries, 0);
}

// ---- The screen.

struct RecollectionScreen::Fonts {
  GlyphRenderer regular, bold;
};

// Defaulted here, where Fonts is complete, because unique_ptr needs the whole type to destroy it.
RecollectionScreen::RecollectionScreen() = default;
RecollectionScreen::~RecollectionScreen() = default;

void RecollectionScreen::Load(TForm1& form) {
  // Without the script the list stays as it was, unloaded, and the titles are drawn in the
  // encoding the config names.
  if (!form.LoadScript("sys_flashbak", 2)) return;
  list_ = ReadRecollectionList(form.TableImage());
  titleEncoding_ = form.Config.ENCODING;
}

void RecollectionScreen::Text(Surface& on, std::string_view text, int x, int y, int height, uint32_t color,
                              bool bold, bool shadow, uint32_t shadowColor, TextEncoding encoding) {
  // The fonts are opened only when the first text is drawn.
  if (!fonts_) {
    fonts_ = std::make_unique<Fonts>();
    fonts_->regular.OpenFace(kFontFace, false);
    fonts_->bold.OpenFace(kFontFace, true);
  }
  GlyphRenderer& font = bold ? fonts_->bold : fonts_->regular;
  // The shadow goes one pixel right and down first, so the text is drawn over it.
  if (shadow) font.DrawLine(text, height, &on, x + 1, y + 1, shadowColor, encoding);
  font.DrawLine(text, height, &on, x, y, color, encoding);
}

SlotEntries RecollectionScreen::CurrentSlot(TForm1& form) {
  // A view onto the save's entries, kRecollectionEntries per slot, so changes through it change
  // the save; clamping slot_ keeps the pointer inside the slot array.
  return {form.Saves.Recollection.Slots.data() + std::clamp(slot_, 0, kRecollectionSlotCount - 1) * kRecollectionEntries};
}

void RecollectionScreen::Open(TForm1& form) {
  base_ = form.ExtrasPictures.Get(form.Archives, "ss_kaiso");
  lit_ = form.ExtrasPictures.Get(form.Archives, "ss_kaiso2");
  pager_ = form.ExtrasPictures.Get(form.Archives, "ss_kaiso_p");
  label_.Resize(kLabelWidth, kLabelHeight);
  slot_ = 0;
  tab_ = 0;
  // The page chosen on each tab is kept from one opening to the next; only negative pages are
  // reset to 0.
  for (int& page : pages_) page = std::max(page, 0);
  // The return point NextScene restores once a replay started here ends.
  returnPoint_.Save(form.Script);
  form.State.ScreenMode = Screen::Recollection;
  hover_ = 0;
  DrawAll(form);
}

void RecollectionScreen::DrawAll(TForm1& form) {
  DrawFrame(form);
  DrawList(form);
  DrawSlotPanel(form);
  form.host().Present(form.StageSurface, form.StageSurface.Bounds());
}

void RecollectionScreen::DrawFrame(TForm1& form) {
  Surface& stage = form.StageSurface;
  if (stage.width != kStageWidth || stage.height != kStageHeight) stage.Resize(kStageWidth, kStageHeight);
  CopyOverlapping(*base_, stage);
  const Rect tab = kTabs[tab_];
  CopyArea(*lit_, tab.x, tab.y, tab.w, tab.h, stage, tab.x, tab.y);
  // Pager column 0 of "ss_kaiso_p" holds every page's unlit cell, and the column at x 28 holds the
  // lit ones. Page 2 of 3 copies the lit cell from y 116 to y 159 + 116 = 275.
  const int pages = list_.pageCounts[tab_];
  if (pages > 1) {
    CopyArea(*pager_, 0, 0, kPagerWidth, kPagerCell * pages, stage, kPagerX, kPagerY);
    const int page = pages_[tab_];
    CopyArea(*pager_, kPagerWidth, kPagerCell * page, kPagerWidth, kPagerCell, stage, kPagerX, kPagerY + kPagerCell * page);
  }
  form.Banks.S(26) = 0;
  form.Banks.S(60) = 0;
  form.State.SkipActive = 0;
}

void RecollectionScreen::DrawList(TForm1& form) {
  cells_.fill(0);
  const int page = std::clamp(pages_[tab_], 0, kRecollectionPagesPerTab - 1);
  const std::string& label = list_.tabs[tab_][page];
  // The list follows the first title equal to the page's label; an empty label or a label not
  // found leaves the grid empty.
  const auto at = label.empty() ? list_.titles.end() : std::find(list_.titles.begin(), list_.titles.end(), label);
  if (at == list_.titles.end()) return;  // a page the list does not have stays empty
  Surface& stage = form.StageSurface;
  const BitBank<2000>& reached = form.Banks.R;
  int c = 0;
  const int first = static_cast<int>(at - list_.titles.begin()) + 1;
  for (int e = first; e < static_cast<int>(list_.titles.size()) && e - first < kRecollectionCells - 1; ++e) {
    const std::string& title = list_.titles[e];
    // The next page label ends this page.
    if (!title.empty() && title[0] == ':') break;
    if (c >= kRecollectionCells) break;
    if (!title.empty() && title[0] == '*') {
      // A heading starts a new grid row by rounding c up to a multiple of three: 4 becomes 6,
      // while 3 stays 3.
      c = (c + 2) / 3 * 3;
      const std::string text = title.substr(1);
      if (reached.Get(e)) {
        if (c < kRecollectionCells) Text(stage, text, CellX(c), CellY(c), kListTextHeight, kTextWhite, true, true, 0, titleEncoding_);
        // A reached heading with text uses up its row; an unreached heading uses one too, without
        // drawing anything.
        if (!text.empty()) c += 3;
      } else {
        c += 3;
      }
      continue;
    }
    if (reached.Get(e)) {
      cells_[c] = e;
      Text(stage, title, CellX(c), CellY(c), kListTextHeight, kTextWhite, false, true, 0, titleEncoding_);
    } else {
      Text(stage, kUnreached, CellX(c), CellY(c), kListTextHeight, kTextSilver, false, true);
    }
    c += 1;
  }
}

void RecollectionScreen::DrawSlotPanel(TForm1& form) {
  Surface& stage = form.StageSurface;
  // The rows are drawn into a 208 x 348 panel copied from the base picture, so long titles are
  // clipped at the panel's edges.
  panel_.Resize(kPanelWidth, kPanelHeight);
  CopyArea(*base_, kPanelX, kPanelY, kPanelWidth, kPanelHeight, panel_, 0, 0);
  CopyArea(*base_, kSlotButtonX, kSlotButtonY, 10 * kSlotButtonWidth, kSlotButtonHeight, stage, kSlotButtonX, kSlotButtonY);
  const int bx = kSlotButtonX + kSlotButtonWidth * slot_;
  CopyArea(*lit_, bx, kSlotButtonY, kSlotButtonWidth, kSlotButtonHeight, stage, bx, kSlotButtonY);
  std::string& name = form.Saves.Recollection.SlotNames[slot_];
  // An unnamed slot gets the name "Record Slot N", and that name is written into the save.
  if (name.empty()) {
    char text[32];
    std::snprintf(text, sizeof text, "Record Slot %d", slot_ + 1);
    name = text;
  }
  CopyArea(*base_, kNameArea.x, kNameArea.y, kNameArea.w, kNameArea.h, stage, kNameArea.x, kNameArea.y);
  Text(stage, name, kNameArea.x, kNameTextY, kNameTextHeight, kTextWhite, false, false, 0, titleEncoding_);
  SlotEntries slot = CurrentSlot(form);
  for (int row = 0; row < slot.Count(); ++row) {
    const int32_t e = slot.entries[row];
    // Rows that hold no scene are left blank but keep their place.
    if (list_.IsScene(e)) {
      Text(panel_, list_.titles[e], 0, kRowHeight * row, kPanelTextHeight, kTextWhite, false, false, 0, titleEncoding_);
    }
  }
  CopyArea(panel_, 0, 0, kPanelWidth, kPanelHeight, stage, kPanelX, kPanelY);
}

void RecollectionScreen::ShowStageWith(TForm1& form, Rect lit) {
  // The highlight is drawn on a copy, so the stage keeps the unlit screen.
  shown_ = form.StageSurface;
  if (!lit.Empty()) CopyArea(*lit_, lit.x, lit.y, lit.w, lit.h, shown_, lit.x, lit.y);
  form.host().Present(shown_, shown_.Bounds());
}

int32_t RecollectionScreen::EntryAt(TForm1& form, int x, int y) {
  if (x >= kCellX && x <= 522 && y >= kCellY && y < 500) {
    // For example (200, 190) gives column 175 / 166 = 1 and row 35 / 15 = 2, which is cell 7.
    const int cell = (x - kCellX) / kCellWidth + (y - kCellY) / kCellHeight * 3;
    return cell < kRecollectionCells ? cells_[cell] : 0;
  }
  if (x >= kPanelX && x < kPanelX + 200 && y >= kPanelY && y < kPanelY + 350) {
    const int row = (y - kPanelY) / kRowHeight;
    const SlotEntries slot = CurrentSlot(form);
    // A panel row counts only within the slot's filled rows and only when it holds a scene.
    if (row < slot.Count() && list_.IsScene(slot.entries[row])) return slot.entries[row];
  }
  return 0;
}

int32_t RecollectionScreen::HoveredEntry(TForm1& form) {
  using namespace RecollectionElement;
  if (hover_ >= FirstCell && hover_ < FirstCell + kRecollectionCells) return cells_[hover_ - FirstCell];
  if (hover_ >= FirstSlotRow && hover_ < FirstSlotRow + kSlotRowsUsed) {
    const int32_t e = CurrentSlot(form).entries[hover_ - FirstSlotRow];
    return list_.IsScene(e) ? e : 0;
  }
  return 0;
}

void RecollectionScreen::MouseMove(TForm1& form, int x, int y) {
  using namespace RecollectionElement;
  // Pointer moves are ignored while a preview runs; during a drag only the label follows the
  // pointer.
  if (preview_ != 0) return;
  if (dragSource_ != 0) {
    // A pad carry counts as moved once the pointer leaves the drop point, so PadTakeOrDrop then
    // drops the scene instead of replaying it.
    if (padCarry_ && (x != labelX_ + kDropPointX || y != labelY_ + kDropPointY)) padCarryMoved_ = true;
    return MoveLabel(form, x, y);
  }
  if (x >= kCellX && x <= 522 && y >= kCellY && y < 500) {
    const int cell = (x - kCellX) / kCellWidth + (y - kCellY) / kCellHeight * 3;
    // Only a new cell that holds a scene is lit, in lime; an empty cell keeps the earlier hover.
    if (cell < kRecollectionCells && cells_[cell] != 0 && hover_ != FirstCell + cell) {
      shown_ = form.StageSurface;
      Text(shown_, list_.titles[cells_[cell]], CellX(cell), CellY(cell), kListTextHeight, kTextLime, false, false, 0,
           titleEncoding_);
      form.host().Present(shown_, shown_.Bounds());
      hover_ = FirstCell + cell;
    }
    return;
  }
  if (x > kPanelX - 1 && x < kPanelX + 200 && y > kPanelY - 1 && y < kPanelY + 350) {
    const int row = (y - kPanelY) / kRowHeight;
    SlotEntries slot = CurrentSlot(form);
    if (row < kSlotRowsUsed && row < slot.Count()) {
      if (hover_ != FirstSlotRow + row && list_.IsScene(slot.entries[row])) {
        shown_ = form.StageSurface;
        Text(shown_, list_.titles[slot.entries[row]], kPanelX, kPanelY + kRowHeight * row, kPanelTextHeight, kTextBlue,
             false, false, 0, titleEncoding_);
        form.host().Present(shown_, shown_.Bounds());
        hover_ = FirstSlotRow + row;
      }
      return;
    }
  }
  for (int n = 1; n <= 7; ++n) {
    if (!Inside(kActions[n], x, y)) continue;
    if (hover_ != FirstAction + n) ShowStageWith(form, kActions[n]);
    hover_ = FirstAction + n;
    return;
  }
  if (x < kSlotButtonX || x > 511 || y < kSlotButtonY || y > 556) {
    if (hover_ != None) ShowStageWith(form, {});
    hover_ = None;
    return;
  }
  // Slot buttons are 44 pixels wide from x 72; the current slot's own button is never lit.
  const int k = std::min((x - kSlotButtonX) / kSlotButtonWidth, kRecollectionSlotCount - 1);
  if (k == slot_) {
    if (hover_ != None) ShowStageWith(form, {});
    hover_ = None;
  } else if (hover_ != FirstSlotButton + k) {
    ShowStageWith(form, {kSlotButtonX + kSlotButtonWidth * k, kSlotButtonY, kSlotButtonWidth, kSlotButtonHeight});
    hover_ = FirstSlotButton + k;
  }
}

void RecollectionScreen::ListFocusTargets(TForm1& form, FocusTargets& targets) {
  if (preview_ != 0) return;
  if (dragSource_ != 0) {
    if (padCarry_) ListDropTargets(form, targets);
    return;
  }
  for (int t = 0; t < list_.tabCount; ++t) {
    // Every target except the current tab, page and slot, so pressing a target always changes
    // something; scenes and rows carry their titles as UTF-8.
    if (t != tab_) AddAreaTarget(targets, "tab " + std::to_string(t + 1), kTabs[t]);
  }
  for (int page = 0; page < list_.pageCounts[tab_] && list_.pageCounts[tab_] > 1; ++page) {
    if (page != pages_[tab_]) {
      AddAreaTarget(targets, "page " + std::to_string(page + 1),
                    {kPagerX, kPagerY + kPagerCell * page, kPagerWidth, kPagerCell});
    }
  }
  for (int cell = 0; cell < kRecollectionCells; ++cell) {
    if (list_.IsScene(cells_[cell])) {
      AddAreaTarget(targets, "scene " + std::to_string(cells_[cell]), {CellX(cell), CellY(cell), kCellWidth, kCellHeight},
                    SjisToUtf8(list_.titles[cells_[cell]]));
    }
  }
  const SlotEntries slot = CurrentSlot(form);
  for (int row = 0; row < slot.Count(); ++row) {
    if (list_.IsScene(slot.entries[row])) {
      AddAreaTarget(targets, "row " + std::to_string(row + 1), {kPanelX, kPanelY + kRowHeight * row, 200, kRowHeight},
                    SjisToUtf8(list_.titles[slot.entries[row]]));
    }
  }
  for (int n = 1; n <= 7; ++n) {
    if (kActions[n].w > 0 && kActions[n].x < kStageWidth) AddAreaTarget(targets, "action " + std::to_string(n), kActions[n]);
  }
  for (int k = 0; k < kRecollectionSlotCount; ++k) {
    if (k != slot_) {
      AddAreaTarget(targets, "slot " + std::to_string(k + 1),
                    {kSlotButtonX + kSlotButtonWidth * k, kSlotButtonY, kSlotButtonWidth, kSlotButtonHeight});
    }
  }
}

// A carried scene goes before any row of the slot or after its last; one taken from the slot
// can also leave it.
void RecollectionScreen::ListDropTargets(TForm1& form, FocusTargets& targets) {
  // A carried scene can be dropped before any filled row or one row after the last, unless the
  // slot is full; three filled rows give drop rows 1-4.
  const int rows = std::min(CurrentSlot(form).Count() + 1, kSlotRowsUsed);
  for (int row = 0; row < rows; ++row) {
    AddAreaTarget(targets, "drop row " + std::to_string(row + 1), {kPanelX, kPanelY + kRowHeight * row, 200, kRowHeight});
  }
  // Only a scene taken from the slot can be dropped on the grid, which removes it.
  if (dragSource_ >= RecollectionElement::FirstSlotRow) {
    AddAreaTarget(targets, "drop away", {kCellX, kCellY, 3 * kCellWidth, kCellHeight * (kRecollectionCells / 3)});
  }
}

bool RecollectionScreen::PadTakeOrDrop(TForm1& form, int x, int y) {
  using namespace RecollectionElement;
  if (preview_ != 0) return false;
  // The second press drops a scene that has moved; one that has not moved is replayed, so taking
  // and pressing again in the same place plays it.
  if (padCarry_) {
    padCarry_ = false;
    if (padCarryMoved_) {
      MouseUp(form, x, y);
    } else {
      const int32_t entry = dragEntry_;
      dragSource_ = 0;
      dragEntry_ = 0;
      form.host().Present(form.StageSurface, form.StageSurface.Bounds());  // the label goes
      ReplaySingle(form, entry);
    }
    return true;
  }
  if (dragSource_ != 0) return false;  // the mouse drags
  const bool onCell = hover_ >= FirstCell && hover_ < FirstCell + kRecollectionCells;
  const bool onRow = hover_ >= FirstSlotRow && hover_ < FirstSlotRow + kSlotRowsUsed;
  const int32_t entry = HoveredEntry(form);
  if ((!onCell && !onRow) || entry == 0) return false;
  // The label is placed so that its drop point lies under the pointer.
  StartDrag(form, hover_, entry, x - kDropPointX, y - kDropPointY, x, y);
  padCarry_ = true;
  padCarryMoved_ = false;
  return true;
}

bool RecollectionScreen::PadPutBack(TForm1& form) {
  if (!padCarry_) return false;
  padCarry_ = false;
  dragSource_ = 0;
  dragEntry_ = 0;
  hover_ = RecollectionElement::None;
  form.host().Present(form.StageSurface, form.StageSurface.Bounds());  // the label goes
  return true;
}

void RecollectionScreen::MouseDown(TForm1& form, MouseButton button, int x, int y) {
  using namespace RecollectionElement;
  // Preview's loop reads 2 as a request to stop.
  if (preview_ == 1) {
    preview_ = 2;
    return;
  }
  if (padCarry_) {  // the mouse takes over a scene the pad carries: a click drops it
    padCarry_ = false;
    return MouseUp(form, x, y);
  }
  for (int t = 0; t < list_.tabCount; ++t) {
    if (t != tab_ && Inside(kTabs[t], x, y)) {
      tab_ = t;
      return DrawAll(form);
    }
  }
  const int pages = list_.pageCounts[tab_];
  if (pages > 1 && x > kPagerX - 1 && x < kPagerX + kPagerWidth && y > kPagerY - 1 && y < kPagerY + kPagerCell * pages) {
    // For example y 230 gives (230 - 159) / 58 = 1, which shows the second page.
    pages_[tab_] = std::clamp((y - kPagerY) / kPagerCell, 0, pages - 1);
    return DrawAll(form);
  }
  // The entry under the press: the hovered one, or the one at the point when the pointer has not
  // moved since the last release (a double click without a move in between).
  int32_t hovered = HoveredEntry(form);
  if (hovered == 0) hovered = EntryAt(form, x, y);
  if (button == MouseButton::Left && doubleClick_ > 0 && hovered != 0) return ReplaySingle(form, hovered);
  // A right press previews the scene under the pointer, if any, and clears the hover.
  if (button == MouseButton::Right) {
    if (hovered != 0) Preview(form, hovered);
    hover_ = None;
    return;
  }
  if (button != MouseButton::Left) return;
  // A left press on a filled cell starts dragging its scene, with the label starting at the cell.
  if (x > kCellX - 1 && x < 523 && y > kCellY - 1 && y < 575) {
    const int cell = (x - kCellX) / kCellWidth + (y - kCellY) / kCellHeight * 3;
    if (cell >= 0 && cell < kRecollectionCells && cells_[cell] != 0) {
      return StartDrag(form, FirstCell + cell, cells_[cell], CellX(cell), CellY(cell), x, y);
    }
  }
  if (hover_ >= FirstSlotRow && hover_ < FirstSlotRow + kSlotRowsUsed) {
    const int row = hover_ - FirstSlotRow;
    if (hovered != 0) StartDrag(form, hover_, hovered, kPanelX, kPanelY + kRowHeight * row, x, y);
    return;
  }
  if (hover_ > FirstAction && hover_ <= FirstAction + 7) {
    const int action = hover_ - FirstAction;
    ShowStageWith(form, kActions[action]);
    if (action == 1) {
      Close(form);
    } else if (action == 2) {
      PlaySlot(form);
    } else if (action == 3) {
      // Clearing writes zeros to every entry of the slot in the save.
      std::fill_n(CurrentSlot(form).entries, kRecollectionEntries, 0);
      DrawSlotPanel(form);
      form.host().Present(form.StageSurface, form.StageSurface.Bounds());
    } else if (action == 7) {
      NameSlot(form);
    }
    return;
  }
  if (hover_ >= FirstSlotButton && hover_ < FirstSlotButton + kRecollectionSlotCount) {
    slot_ = hover_ - FirstSlotButton;
    DrawSlotPanel(form);
    form.host().Present(form.StageSurface, form.StageSurface.Bounds());
  }
}

void RecollectionScreen::StartDrag(TForm1& form, int source, int32_t entry, int originX, int originY, int x, int y) {
  dragSource_ = source;
  dragEntry_ = entry;
  // The label is drawn grey with the title in bold and shadowed.
  label_.Fill(128, 128, 128);
  Text(label_, list_.titles[entry], 0, 0, kPanelTextHeight, kTextWhite, true, true, 0, titleEncoding_);
  // The grab offset keeps the label at the same place relative to the pointer as it moves.
  grabX_ = x - originX;
  grabY_ = y - originY;
  labelX_ = originX;
  labelY_ = originY;
  MoveLabel(form, x, y);
  doubleClick_ = kDoubleClickTicks;
}

// The label follows the pointer over the stage; only the window shows it.
void RecollectionScreen::MoveLabel(TForm1& form, int x, int y) {
  labelX_ = x - grabX_;
  labelY_ = y - grabY_;
  shown_ = form.StageSurface;
  CopyArea(label_, 0, 0, kLabelWidth, kLabelHeight, shown_, labelX_, labelY_);
  form.host().Present(shown_, shown_.Bounds());
}

void RecollectionScreen::MouseUp(TForm1& form, int, int) {
  if (dragSource_ == 0) return;
  hover_ = RecollectionElement::None;
  // The drop point is the label's corner plus (50, 10), the same point the pad holds under the
  // pointer.
  const int dropX = labelX_ + 50, dropY = labelY_ + 10;
  SlotEntries slot = CurrentSlot(form);
  const bool fromSlot = dragSource_ >= RecollectionElement::FirstSlotRow;
  if (dropX >= kPanelX && dropX < kPanelX + 200 && dropY >= kPanelY && dropY < kPanelY + 350) {
    int row = (dropY - kPanelY) / kRowHeight;
    int32_t entry = dragEntry_;
    if (fromSlot) {
      const int from = dragSource_ - RecollectionElement::FirstSlotRow;
      entry = slot.TakeOut(from);
      // Taking the scene out moves the later rows up one. Dragging row 0 of [A,B,C,D] to row 3
      // inserts at row 2 of [B,C,D], giving [B,C,A,D].
      if (from < row) row -= 1;
    }
    if (entry != 0) slot.InsertAt(row, entry);
  } else if (fromSlot) {
    slot.TakeOut(dragSource_ - RecollectionElement::FirstSlotRow);
  }
  slot.MakeContiguous();
  dragSource_ = 0;
  dragEntry_ = 0;
  DrawSlotPanel(form);
  form.host().Present(form.StageSurface, form.StageSurface.Bounds());
}

void RecollectionScreen::TimerTick() {
  if (doubleClick_ > 0) doubleClick_ -= 1;
}

// ---- Replays.

bool RecollectionScreen::PlayScene(TForm1& form, int32_t entry) {
  // Non-scene entries return false; a scene plays the script named by its list entry with "k_" in
  // front.
  if (!list_.IsScene(entry)) return false;
  return StartReplay(form, Replay::FromRecollection, "k_" + list_.scripts[entry], "");
}

void RecollectionScreen::ReplaySingle(TForm1& form, int32_t entry) {
  // A play list of one, so NextScene returns to the screen after it.
  playlist_.fill(0);
  playIndex_ = 0;
  playlist_[0] = entry;
  dragSource_ = 0;
  if (PlayScene(form, entry)) hover_ = RecollectionElement::None;
}

void RecollectionScreen::PlaySlot(TForm1& form) {
  const SlotEntries slot = CurrentSlot(form);
  std::copy_n(slot.entries, kRecollectionEntries, playlist_.begin());
  if (playlist_[0] == 0) return;
  // -1 so that NextScene starts at the first entry.
  playIndex_ = -1;
  NextScene(form, false);
  // N1 is shown only while a later scene remains in the play list.
  form.Menus.Show({"N1"}, form.State.ReplayMode == Replay::FromRecollection && playIndex_ + 1 < kRecollectionEntries &&
                              playlist_[playIndex_ + 1] != 0);
  form.host().MenusChanged(form.Menus);
}

void RecollectionScreen::NextScene(TForm1& form, bool stop) {
  form.StopLoopingEffect();
  // A stop skips straight to the return to the screen.
  if (!stop) {
    // The next scene of the play list whose script is there; one that is not is passed over.
    while (++playIndex_ < kRecollectionEntries && playlist_[playIndex_] != 0) {
      if (!PlayScene(form, playlist_[playIndex_])) continue;
      const bool last = playIndex_ + 1 >= kRecollectionEntries || playlist_[playIndex_ + 1] == 0;
      if (last) form.Menus.Show({"N1"}, false);
      form.host().MenusChanged(form.Menus);
      hover_ = RecollectionElement::None;
      return;
    }
    // The list ran out without anything started from the screen, so there is nothing to return
    // from.
    if (form.State.ReplayMode != Replay::FromRecollection) return;  // nothing started from the screen
  }
  form.State.ReplayMode = Replay::None;
  form.ResetWaitStates();
  // The screen state is restored only after the replay mode and the wait states are cleared.
  returnPoint_.Restore(form);
  form.Stage.OverlayName.clear();
  form.Banks.S(35) = 0;
  form.State.TextWindowShown = 0;
  form.State.ScreenMode = Screen::Recollection;
  DrawAll(form);
  form.Menus.Show({"N1", "N2", "N19"}, false);
  hover_ = RecollectionElement::None;
  form.SetMusic(kReplayMusic);
  form.Menus.Enable({"N5", "N8", "N9", "N10"}, true);
  form.host().MenusChanged(form.Menus);
  form.Banks.S(28) = 0;
  form.Banks.S(9) = form.Banks.S(10) = form.Banks.S(11) = 0;
}

void RecollectionScreen::Close(TForm1& form) {
  // Releases the pictures and surfaces that Open and the drawing built.
  base_ = lit_ = pager_ = NoPicture();
  label_ = panel_ = shown_ = Surface();
  form.Menus.Show({"N1", "N2", "N19"}, false);
  form.host().MenusChanged(form.Menus);
  form.State.ScreenMode = Screen::Play;
}

// The scene's pictures in the order its script shows them, 100 ms a step, until the end or the
// next press.
void RecollectionScreen::Preview(TForm1& form, int32_t entry) {
  // Only the script's GRA, GRB and SPR lines are kept, matched at columns 1-3 with the argument
  // from column 5.
  if (!list_.IsScene(entry) || !form.LoadScript(list_.scripts[entry], 2)) return;
  std::vector<std::string> lines;
  const ImageView script = form.TableImage();
  for (int32_t p = 0; p < script.size;) {
    const std::string line = UpperCaseSjis(ReadTableLine(script, &p));
    if (line.size() >= 4 && (line.compare(1, 3, "GRA") == 0 || line.compare(1, 3, "GRB") == 0 || line.compare(1, 3, "SPR") == 0)) {
      lines.push_back(line);
    }
  }
  preview_ = 1;
  for (const std::string& line : lines) {
    if (preview_ != 1) break;
    const std::string argument = line.size() > 5 ? line.substr(5) : std::string();
    const std::string command = line.substr(1, 3);
    const char first = argument.empty() ? 0 : argument[0];
    int hold = 0;
    // GRB only sets the background, without showing a step.
    if (command == "GRB") {
      form.SetBackground(argument);
      continue;
    }
    if (command == "SPR") {
      form.LoadSpriteSet(argument);
      hold = 1;
    } else if (first == '#') {
      form.SetBackground(argument);
      form.Stage.SpriteCount = 0;
      hold = 5;
    } else if (first == 'A') {
      LoadPicture(form.Archives, argument.substr(0, argument.find(',')), form.BackgroundSurface);
      form.Stage.SpriteCount = 0;
      hold = 5;
    } else if (first == 'B') {
      form.LoadSpriteSet(argument);
      hold = 1;
    } else {
      continue;  // a colour fill or anything else shows nothing
    }
    form.ComposeScene();
    CrossFadeFrame(form.StageSurface, form.SceneSurface, 80, form.TransitionWork);
    form.host().Present(form.TransitionWork, form.TransitionWork.Bounds());
    for (int step = 0; step < hold && preview_ == 1; ++step) {
      // When PassTime returns false, the preview ends as if a press had stopped it.
      if (!form.PassTime(kPreviewStepMs)) preview_ = 2;
    }
  }
  form.host().Present(form.StageSurface, form.StageSurface.Bounds());
  // Cleared last, so presses made during the preview are swallowed by it rather than handled by
  // the screen.
  preview_ = 0;
}

void RecollectionScreen::NameSlot(TForm1& form) {
  SlotNameDialog.Encoding = form.Config.ENCODING;
  // The dialog edits the save's slot name, which is written back and redrawn once the dialog
  // closes.
  SlotNameDialog.Edit1 = form.Saves.Recollection.SlotNames[slot_];
  SlotNameDialog.FormShow();
  form.host().ShowSlotNameDialog(SlotNameDialog);
  SlotNameDialog.FormClose();
  form.Saves.Recollection.SlotNames[slot_] = SlotNameDialog.Edit1;
  DrawSlotPanel(form);
  form.host().Present(form.StageSurface, form.StageSurface.Bounds());
}

// ---- TForm1's entry points.

void TForm1::MarkRecollectionReached(const std::string& upperName) {
  // Marks the scene whose script has the given upper-case name, and its heading, in bank R.
  glomix::MarkRecollectionReached(Recollection.List(), upperName, Banks.R);
}
void TForm1::NextRecollectionScene() { Recollection.NextScene(*this, false); }
void TForm1::RecollectionTick() { Recollection.TimerTick(); }
void TForm1::RecollectionClick(MouseButton button, int x, int y) { Recollection.MouseDown(*this, button, x, y); }
void TForm1::RecollectionRelease(int x, int y) { Recollection.MouseUp(*this, x, y); }
void TForm1::RecollectionMove(int x, int y) { Recollection.MouseMove(*this, x, y); }

}  // namespace glomix
