#pragma once
// The save/load list: one row per slot with its date, description and the player's comment, sorted
// by any column, a comment that can be registered, a slot that can be deleted, the picture of the
// selected slot, and the slot chosen to save to or load from. The rules live here; a host shows
// them (the Qt dialog, or the headless runner answering from its input script).
//
// Texts are Shift-JIS, as the slot files hold them.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"

namespace glomix {

class TForm1;

class TForm9 {
 public:
  enum Column { SlotColumn = 0, DateColumn = 1, DetailColumn = 2, CommentColumn = 3, ColumnCount = 4 };
  static constexpr int kLastSaveRow = 98;  // slot 99 is the quick save's: loaded from, never saved to here
  static constexpr int kLastLoadRow = 99;
  static constexpr size_t kCommentMax = 30;  // bytes; whole characters are kept

  struct Row {
    int slot = 0;
    std::array<std::string, ColumnCount> columns;  // caption "NN", date, description, comment
    bool Empty() const;                            // no saved game in the slot
  };

  explicit TForm9(TForm1& form) : form_(form) {}

  // Shows the list for saving or loading: fills the rows in slot order and selects the row
  // selected last time (at most the last row).
  void Open(bool saving);
  bool IsOpen() const { return open_; }
  bool Saving() const { return saving_; }
  // "セーブ" or "ロード": the caption, the heading and the choose button.
  const char* Heading() const;
  static const char* ColumnTitle(int column);

  const std::vector<Row>& Rows() const { return rows_; }
  int RowOfSlot(int slot) const;  // -1 when not listed
  int SelectedRow() const { return selected_; }  // -1 when none
  // Selects a row and shows its comment and picture.
  void Select(int row);

  // Sorts by a column: ascending, or descending when the same column is clicked again.
  void ClickColumn(int column);
  int SortColumn() const { return sortColumn_; }
  bool Descending() const { return lastClickedColumn_ == -1; }

  // The comment box and its button, which works only for a slot holding a game.
  const std::string& CommentText() const { return comment_; }
  void SetCommentText(std::string_view textSjis) { comment_ = std::string(textSjis); }
  // The box's text as the desktop gives it (UTF-8), kept in the game's encoding.
  void SetCommentUtf8(std::string_view utf8);
  // A text of the list or the box (in the game's encoding) as UTF-8, for the window.
  std::string TextUtf8(std::string_view text) const;
  bool CommentEnabled() const { return commentEnabled_; }
  // Writes the box's text (cut to 30 bytes) as the selected slot's comment.
  void RegisterComment();
  // Deletes the selected slot's file, without asking.
  void DeleteSelected();

  // The picture of the selected slot's game (160 x 120); empty (0 x 0) for an empty slot.
  const Surface& Thumbnail() const { return thumbnail_; }

  // Saves to or loads from the selected slot and closes the list. Loading an empty slot, or
  // choosing with no row selected, does nothing and leaves the list open. `hide` is called just
  // before the game is saved or loaded, so the list is not in the picture. False when nothing
  // was chosen.
  bool Choose(const std::function<void()>& hide = {});
  bool ChooseEnabled() const { return chooseEnabled_; }
  void Close() { open_ = false; }

 private:
  Row ReadRow(int slot) const;
  void SortRows();
  void ShowDetails();

  TForm1& form_;
  bool open_ = false;
  bool saving_ = false;
  std::vector<Row> rows_;
  std::string comment_;
  bool commentEnabled_ = false;
  bool chooseEnabled_ = true;
  Surface thumbnail_;
  // Kept for the whole run: the row, the sort column and the last clicked column (-1: the next
  // sort is descending). A clicked column sorts the rows until the list closes; the next opening
  // lists them in slot order again, and a click on the same column then sorts the other way.
  int selected_ = -1;
  int rememberedRow_ = 0;
  int sortColumn_ = 0;
  int lastClickedColumn_ = -1;
};

}  // namespace glomix
