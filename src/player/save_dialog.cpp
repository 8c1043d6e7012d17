#include "player/save_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/form1.h"
#include "data/archive.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

constexpr const char* kSaveHeading = "\x83\x5A\x81\x5B\x83\x75";  // セーブ
constexpr const char* kLoadHeading = "\x83\x8D\x81\x5B\x83\x68";  // ロード
constexpr const char* kEmptySlot = " \x96\xA2\x93\x6F\x98\x5E";    // " 未登録"
constexpr const char* kColumnTitles[TForm9::ColumnCount] = {
    "\x83\x58\x83\x8D\x83\x62\x83\x67",                  // スロット
    "\x8D\x58\x90\x56\x93\xFA\x8E\x9E",                  // 更新日時
    "\x8F\xDA\x8D\xD7",                                  // 詳細
    "\x83\x86\x81\x5B\x83\x55\x81\x5B\x83\x52\x83\x81\x83\x93\x83\x67",  // ユーザーコメント
};
// Where the date ends and the description begins in a slot's description field.
constexpr size_t kDateLength = 19, kDetailStart = 20, kDetailEnd = 94;

// Compares ASCII letters without regard to case, every other byte by its value.
int CompareText(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    const int ca = fold(static_cast<unsigned char>(a[i])), cb = fold(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

void TForm9::SetCommentUtf8(std::string_view utf8) {
  comment_ = form_.Config.ENCODING == TextEncoding::Utf8 ? std::string(utf8) : Utf8ToSjis(utf8);
}

std::string TForm9::TextUtf8(std::string_view text) const {
  if (text == kEmptySlot) return SjisToUtf8(text);  // the engine's own caption, not the game's text
  return GameTextToUtf8(form_.Config.ENCODING, text);
}

bool TForm9::Row::Empty() const { return columns[DateColumn] == kEmptySlot; }

const char* TForm9::Heading() const { return saving_ ? kSaveHeading : kLoadHeading; }

const char* TForm9::ColumnTitle(int column) {
  return column >= 0 && column < ColumnCount ? kColumnTitles[column] : "";
}

void TForm9::Open(bool saving) {
  saving_ = saving;
  open_ = true;
  chooseEnabled_ = true;
  rows_.clear();
  const int last = saving ? kLastSaveRow : kLastLoadRow;
  // Slot order at every opening; the remembered column and direction serve the next click.
  for (int slot = 1; slot <= last; ++slot) rows_.push_back(ReadRow(slot));
  Select(std::min(rememberedRow_, static_cast<int>(rows_.size()) - 1));
}

TForm9::Row TForm9::ReadRow(int slot) const {
  Row row;
  row.slot = slot;
  char caption[8];
  std::snprintf(caption, sizeof caption, "%02d", slot);
  row.columns[SlotColumn] = caption;
  SlotSummary summary;
  if (!form_.Saves.Folder.ReadSummary(slot, &summary)) {
    row.columns[DateColumn] = kEmptySlot;
    row.columns[DetailColumn] = " ";
    row.columns[CommentColumn] = " ";
    return row;
  }
  const std::string& d = summary.Description;
  row.columns[DateColumn] = d.substr(0, std::min(d.size(), kDateLength));
  if (d.size() > kDetailStart) {
    row.columns[DetailColumn] = form_.Config.ENCODING == TextEncoding::Utf8
                                    ? CutAtCharBoundary(TextEncoding::Utf8, d.substr(kDetailStart), kDetailEnd - kDetailStart)
                                    : d.substr(kDetailStart, kDetailEnd - kDetailStart);
  }
  row.columns[CommentColumn] = summary.Comment;
  return row;
}

int TForm9::RowOfSlot(int slot) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].slot == slot) return static_cast<int>(i);
  }
  return -1;
}

void TForm9::Select(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    selected_ = -1;
    return;
  }
  selected_ = rememberedRow_ = row;
  ShowDetails();
  // Self-voicing reads the row as the list shows it: slot, date, description, comment.
  std::string said;
  for (const std::string& column : rows_[row].columns) {
    if (!column.empty()) said += (said.empty() ? "" : " ") + column;
  }
  form_.SayGameText(said);
}

// The comment box, its button and the picture follow the selected row's file.
void TForm9::ShowDetails() {
  const Row& row = rows_[selected_];
  thumbnail_ = Surface();
  SlotSummary summary;
  if (row.Empty() || !form_.Saves.Folder.ReadSummary(row.slot, &summary)) {
    comment_.clear();
    commentEnabled_ = false;
    return;
  }
  commentEnabled_ = true;
  comment_ = summary.Comment;
  std::vector<uint8_t> bytes;
  // The thumbnail ends the fixed blocks; long page lines may follow it.
  if (SaveFolder::ReadFile(form_.Saves.Folder.SlotPath(row.slot), kSlotFileSize, &bytes) &&
      bytes.size() >= kSlotFileSize) {
    thumbnail_.Resize(kThumbnailWidth, kThumbnailHeight);
    std::memcpy(thumbnail_.pixels.data(), bytes.data() + SlotOffset::Thumbnail, kThumbnailBytes);
  }
}

void TForm9::ClickColumn(int column) {
  if (column < 0 || column >= ColumnCount) return;
  sortColumn_ = column;
  lastClickedColumn_ = column == lastClickedColumn_ ? -1 : column;
  // The selection stays on its slot while the rows move.
  const int slot = selected_ >= 0 ? rows_[selected_].slot : -1;
  SortRows();
  if (slot >= 0) selected_ = rememberedRow_ = RowOfSlot(slot);
}

void TForm9::SortRows() {
  const int column = sortColumn_;
  const bool descending = Descending();
  std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
    const int order = CompareText(a.columns[column], b.columns[column]);
    return descending ? order > 0 : order < 0;
  });
}

void TForm9::RegisterComment() {
  if (selected_ < 0 || rows_[selected_].Empty()) return;
  comment_ = CutAtCharBoundary(form_.Config.ENCODING, comment_, kCommentMax);
  if (form_.WriteComment(rows_[selected_].slot, comment_)) rows_[selected_].columns[CommentColumn] = comment_;
}

void TForm9::DeleteSelected() {
  if (selected_ < 0) return;
  Row& row = rows_[selected_];
  form_.DeleteSave(row.slot);
  row.columns[DateColumn] = kEmptySlot;
  row.columns[DetailColumn].clear();
  row.columns[CommentColumn].clear();
  thumbnail_ = Surface();
}

bool TForm9::Choose(const std::function<void()>& hide) {
  if (selected_ < 0 || !chooseEnabled_) return false;
  const Row& row = rows_[selected_];
  if (!saving_ && row.Empty()) return false;
  const int slot = row.slot;
  chooseEnabled_ = false;  // a second click while the game is saved does nothing
  if (hide) hide();
  if (saving_) {
    // The box's text becomes the new game's comment (a save starts with none).
    const std::string comment = CutAtCharBoundary(form_.Config.ENCODING, comment_, kCommentMax);
    if (form_.SaveGame(slot, true) && !comment.empty()) form_.WriteComment(slot, comment);
  } else {
    form_.LoadGame(slot, true);
  }
  chooseEnabled_ = true;
  open_ = false;
  return true;
}

}  // namespace glomix
