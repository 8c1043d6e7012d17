#pragma once
// The choice flowchart: the branch points of one chapter as a two-level list over the stage, the
// chapter's main entries on the left and the sub-entries of the hovered one on the right.
// Choosing an entry calls the script (and label) it names. The chapters come from the "seltree"
// text, read once at start-up into twelve trees.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/focus.h"
#include "gfx/picture_cache.h"
#include "gfx/surface.h"
#include "script/script_image.h"

namespace glomix {

class TForm1;

constexpr int kFlowchartTrees = 12;
constexpr size_t kFlowchartEntriesPerTree = 500;

struct FlowchartEntry {
  std::string title;
  int32_t number = 0;  // kept from the text, unused by the screen
  std::string target;  // "SCRIPT" or "SCRIPT:LABEL"
  int depth = 0;       // 0 a main entry; the leading blanks, at most nine
};
using FlowchartTrees = std::array<std::vector<FlowchartEntry>, kFlowchartTrees>;

// Trees end at a line "END" and the text at "ALLEND" (letter case ignored); empty lines are
// skipped. An entry is "TITLE,NUMBER,TARGET" (a colon may stand for the first comma).
FlowchartTrees ParseFlowchartTrees(ImageView text);

class Flowchart {
 public:
  void Load(TForm1& form);
  // False (nothing shown) when tree `n` does not exist or is empty.
  bool Open(TForm1& form, int n);
  void MouseMove(TForm1& form, int x, int y);
  void Choose(TForm1& form);
  // The rows that answer the pointer, for the pad's focus.
  void ListFocusTargets(FocusTargets& targets) const;
  void ClosePictures(TForm1& form);

  // For tests and the state dump. Hover: 0 none, 1-5 a left row, 6-10 a right row, 11 and 12 the
  // sixth left and right rows.
  const FlowchartTrees& Trees() const { return trees_; }
  int OpenTree() const { return tree_; }
  int Hover() const { return hover_; }
  int LeftRows() const { return static_cast<int>(left_.size()); }
  int RightRows() const { return static_cast<int>(right_.size()); }
  const std::string& SelectedTarget() const { return selected_; }

 private:
  const std::vector<FlowchartEntry>& Entries() const;
  void DrawRow(TForm1& form, int column, int row, const std::string& title, const Surface& normal,
               const Surface& lit);
  void ClearRightColumn(TForm1& form);
  void ShowChildren(TForm1& form, int entry);
  Rect RowStrip(int hover) const;

  FlowchartTrees trees_;
  int tree_ = -1;
  int hover_ = 0;
  std::vector<int> left_, right_;  // entry numbers of the rows shown
  std::string selected_;
  // tree1a/tree1b (left rows), tree2a/tree2b (the first right row), tree3a/tree3b (the others).
  std::array<SharedPicture, 6> rowPictures_;
};

}  // namespace glomix
