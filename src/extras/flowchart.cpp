/*
 * Reads the "seltree" text into trees of indented entries and runs one tree as a two-column
 * chooser. Open draws the tree's top-level entries as left rows, each in a normal look on
 * StageSurface and a lit look on SceneSurface, and keeps the clean stage in BackgroundSurface.
 * MouseMove turns the pointer into a hover number, presents the lit strip from the scene and fills
 * the right column with the hovered left row's children. left_ and right_ hold entry indices,
 * selected_ the hovered row's target. ChoiceKind 6 marks the chooser as open until Choose or
 * ClosePictures resets it.
 */
#include "extras/flowchart.h"

#include <algorithm>

#include "app/form1.h"
#include "data/archive.h"
#include "extras/script_jump.h"
#include "platform/text_encoding.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "gfx/stage.h"

namespace glomix {
namespace {

// Caps the leading spaces counted as depth; any further spaces stay in the title.
constexpr int kMaxDepth = 9;
// Rows 46 apart from y 352; the left column from x 100 (280 wide), the right from x 380 (330 wide).
constexpr int kRowTop = 352, kRowPitch = 46, kTitleDrop = 8, kTitlePitch = 12;
constexpr int kLeftX = 100, kLeftWidth = 280, kLeftTitleX = 230;
constexpr int kRightX = 380, kRightWidth = 330, kRightTitleX = 560;
// The columns reach the stage's bottom edge: five rows fit the frame, and a sixth (from y 582)
// still shows its top and answers the pointer there. The row tables hold larger trees' rows too.
constexpr int kColumnHeight = kStageHeight - kRowTop;
// Counts the rows whose first pointer row (kRowTop + 1 + 46t, as MouseMove tests) lies above the
// stage's last row. Rows beyond this are drawn and recorded but never hovered or listed as
// targets.
constexpr int kHittableRows = (kColumnHeight - 2) / kRowPitch + 1;
constexpr size_t kMaxLeftRows = 15, kMaxRightRows = 8;

// Hover numbers: 1-5 the left rows and 6-10 the right rows, as the state dump has always shown
// them; 11 and 12 the sixth left and right rows.
constexpr int kFiveRows = 5, kSixthRowHover = 11;
// Left row 0 gives 1, right row 2 gives 8, and the sixth left and right rows give 11 and 12.
int HoverOf(int column, int row) { return row < kFiveRows ? column * kFiveRows + row + 1 : kSixthRowHover + column; }
struct HoveredRow {
  int column = 0, row = 0;  // column 0 left, 1 right; row from 0
};
// Used only for hover 1 and above; callers test for 0 first.
HoveredRow RowOfHover(int hover) {
  if (hover >= kSixthRowHover) return {hover - kSixthRowHover, kFiveRows};
  return {(hover - 1) / kFiveRows, (hover - 1) % kFiveRows};
}
constexpr int kBlinkFrames = 8, kBlinkMs = 80;
enum Picture { kLeftNormal, kLeftLit, kFirstRightNormal, kFirstRightLit, kRightNormal, kRightLit };
constexpr const char* kPictureNames[] = {"tree1a", "tree1b", "tree2a", "tree2b", "tree3a", "tree3b"};

// "  Chapter 2,3,LABEL" gives depth 2, title "Chapter 2", number 3 and target LABEL. The title
// ends at a comma or colon, a missing or bad number gives 0, and a missing target stays empty.
FlowchartEntry ParseEntry(std::string_view line) {
  FlowchartEntry entry;
  while (entry.depth < kMaxDepth && !line.empty() && line.front() == ' ') {
    line.remove_prefix(1);
    entry.depth += 1;
  }
  const size_t titleEnd = std::min(line.find_first_of(",:"), line.size());
  entry.title = std::string(line.substr(0, titleEnd));
  line.remove_prefix(std::min(titleEnd + 1, line.size()));
  const size_t numberEnd = std::min(line.find(','), line.size());
  entry.number = StrictNumber(line.substr(0, numberEnd)).value_or(0);
  line.remove_prefix(std::min(numberEnd + 1, line.size()));
  entry.target = std::string(line.substr(0, std::min(line.find(','), line.size())));
  return entry;
}

}  // namespace

// END closes the current tree and ALLEND stops reading, both in any letter case. Blank lines are
// skipped, and a tree stops taking lines once it holds kFlowchartEntriesPerTree entries.
FlowchartTrees ParseFlowchartTrees(ImageView text) {
  FlowchartTrees trees;
  int32_t position = 0;
  for (int tree = 0; tree < kFlowchartTrees && position < text.size; ++tree) {
    while (position < text.size && trees[tree].size() < kFlowchartEntriesPerTree) {
      std::string line = ReadTableLine(text, &position);
      while (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      const std::string upper = UpperCaseSjis(line);
      if (upper == "ALLEND") return trees;
      if (upper == "END") break;
      trees[tree].push_back(ParseEntry(line));
    }
  }
  return trees;
}

void Flowchart::Load(TForm1& form) {
  trees_ = FlowchartTrees();
  if (form.LoadScript("seltree", 2)) trees_ = ParseFlowchartTrees(form.TableImage());
}

// With no tree open (tree_ is -1 after ClosePictures), this gives an empty list.
const std::vector<FlowchartEntry>& Flowchart::Entries() const {
  static const std::vector<FlowchartEntry> kNone;
  return tree_ >= 0 && tree_ < kFlowchartTrees ? trees_[tree_] : kNone;
}

// A bad number or an empty tree returns false before any surface changes. The current scene is
// saved to PreviousScreen for the closing fade. Only depth-0 entries become left rows.
// BackgroundSurface receives the stage with normal left rows and an empty right column, which
// ClearRightColumn copies back.
bool Flowchart::Open(TForm1& form, int n) {
  if (n < 0 || n >= kFlowchartTrees || trees_[n].empty()) return false;
  CopyOverlapping(form.SceneSurface, form.PreviousScreen);
  PictureCache& pictures = form.ExtrasPictures;
  DrawStackedSprite(form.SceneSurface, 0, 304, *pictures.Get(form.Archives, "tree_base"));
  DrawStackedSprite(form.SceneSurface, 34, 248, *pictures.Get(form.Archives, "treelv" + std::to_string(n + 1)));
  for (int i = 0; i < 6; ++i) rowPictures_[i] = pictures.Get(form.Archives, kPictureNames[i]);

  tree_ = n;
  hover_ = 0;
  selected_.clear();
  left_.clear();
  right_.clear();
  CopyOverlapping(form.SceneSurface, form.StageSurface);
  const std::vector<FlowchartEntry>& entries = Entries();
  for (size_t e = 0; e < entries.size() && left_.size() < kMaxLeftRows; ++e) {
    if (entries[e].depth != 0) continue;
    DrawRow(form, 0, static_cast<int>(left_.size()), entries[e].title, *rowPictures_[kLeftNormal], *rowPictures_[kLeftLit]);
    left_.push_back(static_cast<int>(e));
  }
  CopyOverlapping(form.StageSurface, form.BackgroundSurface);
  form.host().Present(form.StageSurface, form.StageSurface.Bounds());
  form.State.ChoiceKind = 6;
  return true;
}

// A row in both looks: the normal one on the stage, the lit one on the scene.
void Flowchart::DrawRow(TForm1& form, int column, int row, const std::string& title, const Surface& normal,
                        const Surface& lit) {
  // Row 0 sits at y 352 and row 2 at 444; the title is 8 rows below the row's top.
  const int x = column == 0 ? kLeftX : kRightX, titleX = column == 0 ? kLeftTitleX : kRightTitleX;
  const int y = kRowTop + kRowPitch * row;
  const uint32_t color = form.DefaultTextColor();
  DrawStackedSprite(form.StageSurface, x, y, normal);
  DrawTextCellsCentered(form.Glyphs, form.Config.ENCODING, title, form.StageSurface, titleX, y + kTitleDrop, kTitlePitch,
                        0, color);
  DrawStackedSprite(form.SceneSurface, x, y, lit);
  DrawTextCellsCentered(form.Glyphs, form.Config.ENCODING, title, form.SceneSurface, titleX, y + kTitleDrop, kTitlePitch,
                        2, color);
}

// Restores the right column on both surfaces from BackgroundSurface.
void Flowchart::ClearRightColumn(TForm1& form) {
  CopyArea(form.BackgroundSurface, kRightX, kRowTop, kRightWidth, kColumnHeight, form.SceneSurface, kRightX, kRowTop);
  CopyArea(form.BackgroundSurface, kRightX, kRowTop, kRightWidth, kColumnHeight, form.StageSurface, kRightX, kRowTop);
  right_.clear();
}

// The entries after `entry` at the depth of the one right after it, up to the first shallower one.
void Flowchart::ShowChildren(TForm1& form, int entry) {
  const std::vector<FlowchartEntry>& entries = Entries();
  if (static_cast<size_t>(entry) + 1 >= entries.size()) return;
  const int depth = entries[entry + 1].depth;
  for (size_t e = entry + 1; e < entries.size() && entries[e].depth >= depth && right_.size() < kMaxRightRows; ++e) {
    if (entries[e].depth != depth) continue;
    const bool first = right_.empty();
    DrawRow(form, 1, static_cast<int>(right_.size()), entries[e].title,
            *rowPictures_[first ? kFirstRightNormal : kRightNormal], *rowPictures_[first ? kFirstRightLit : kRightLit]);
    right_.push_back(static_cast<int>(e));
  }
}

// Hover 7 is right row 1, giving {380, 398, 330, 46}.
Rect Flowchart::RowStrip(int hover) const {
  const HoveredRow h = RowOfHover(hover);
  if (h.column == 1) return {kRightX, kRowTop + kRowPitch * h.row, kRightWidth, kRowPitch};
  return {kLeftX, kRowTop + kRowPitch * h.row, kLeftWidth, kRowPitch};
}

// Lists only hittable rows, named like "flowchart left 1", each with its title in UTF-8 and its
// strip clipped to the stage.
void Flowchart::ListFocusTargets(FocusTargets& targets) const {
  if (tree_ < 0) return;
  const std::vector<FlowchartEntry>& entries = Entries();
  auto add = [&](const std::vector<int>& rows, int column, const char* name) {
    for (int t = 0; t < std::min<int>(static_cast<int>(rows.size()), kHittableRows); ++t) {
      const int entry = rows[t];
      std::string title = entry >= 0 && entry < static_cast<int>(entries.size()) ? SjisToUtf8(entries[entry].title) : std::string();
      AddAreaTarget(targets, std::string("flowchart ") + name + " " + std::to_string(t + 1),
                    ClipRect(RowStrip(HoverOf(column, t)), kStageWidth, kStageHeight), std::move(title));
    }
  };
  add(left_, 0, "left");
  add(right_, 1, "right");
}

// A left row answers for x from 100 to 379 and a right row for x from 380 to 709; row t answers
// for y from 353 + 46t to 397 + 46t. In the band from x 360 to 729 between the rows, the previous
// hover is kept. While a left row is hovered, that band reaches y 611, so the pointer can reach
// the row's children.
void Flowchart::MouseMove(TForm1& form, int x, int y) {
  if (form.State.ChoiceKind != 6) return;
  auto rowAt = [&](int rows, int left, int right) {
    for (int t = 0; t < std::min(rows, kHittableRows); ++t) {
      if (x > left && x < right && y >= kRowTop + 1 + kRowPitch * t && y < kRowTop + 46 + kRowPitch * t) return t;
    }
    return -1;
  };
  int d = 0;
  if (const int t = rowAt(LeftRows(), kLeftX - 1, kLeftX + kLeftWidth); t >= 0) d = HoverOf(0, t);
  if (const int j = rowAt(RightRows(), kRightX - 1, kRightX + kRightWidth); j >= 0) d = HoverOf(1, j);
  // The pointer may cross from a left row into the right column without losing the children.
  const bool leftRowHovered = hover_ > 0 && RowOfHover(hover_).column == 0;
  if (d == 0 && x >= 360 && x < 730 && y > 322 && y < (leftRowHovered ? 612 : 382 + kRowPitch * RightRows())) {
    d = hover_;
  }
  if (d == hover_) return;
  Host& host = form.host();
  const std::vector<FlowchartEntry>& entries = Entries();
  const HoveredRow row = RowOfHover(d);
  if (d > 0 && row.column == 0) {
    ClearRightColumn(form);
    host.Present(form.StageSurface, {kLeftX, kRowTop, kLeftWidth, kColumnHeight});
    host.Present(form.SceneSurface, RowStrip(d));
    const int entry = left_[row.row];
    selected_ = entries[entry].target;
    ShowChildren(form, entry);
    host.Present(form.StageSurface, {kRightX, kRowTop, kRightWidth, kColumnHeight});
  } else if (d > 0) {
    host.Present(form.StageSurface, {kRightX, kRowTop, kRightWidth, kColumnHeight});
    host.Present(form.SceneSurface, RowStrip(d));
    selected_ = entries[right_[row.row]].target;
  } else {
    ClearRightColumn(form);
    host.Present(form.StageSurface, form.StageSurface.Bounds());
    selected_.clear();
  }
  hover_ = d;
}

// Blinks the strip for 8 frames of 80 ms, ending on the lit look. The surfaces are then shuffled
// so that the saved screen is on the stage and the flowchart view is in PreviousScreen before
// CrossFadeLoop runs.
void Flowchart::Choose(TForm1& form) {
  if (selected_.empty()) return;
  Host& host = form.host();
  const Rect strip = RowStrip(hover_);
  for (int frame = 0; frame < kBlinkFrames; ++frame) {
    host.Present(frame % 2 == 0 ? form.StageSurface : form.SceneSurface, strip);
    form.WaitUntil(host.Now() + kBlinkMs);
  }
  // Cross-fade from the flowchart back to the scene it covered.
  CopyOverlapping(form.StageSurface, form.SceneSurface);
  CopyOverlapping(form.PreviousScreen, form.StageSurface);
  CopyOverlapping(form.SceneSurface, form.PreviousScreen);
  form.CrossFadeLoop(8, 15);
  CopyOverlapping(form.StageSurface, form.SceneSurface);
  // Copied first because ClosePictures clears selected_.
  const std::string target = selected_;
  ClosePictures(form);
  CallTarget(form, target);
}

// ChoiceKind 0 makes MouseMove ignore the pointer until the next Open.
void Flowchart::ClosePictures(TForm1& form) {
  form.State.ChoiceKind = 0;
  rowPictures_.fill(NoPicture());
  tree_ = -1;
  hover_ = 0;
  selected_.clear();
  left_.clear();
  right_.clear();
}

}  // namespace glomix
