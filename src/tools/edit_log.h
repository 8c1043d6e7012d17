#pragma once
// The edit log: saving a script source from the script editor records who changed what. A dated
// entry (login name, edited line, kinds of change, a note) heads the history block at the end of
// the source, which keeps the ten newest entries; five generations of backups (.BK1 newest to
// .BK5) are kept beside the source; the entry is also put at the top of the folder's
// "_EDITLOG.TXT". The rules live here; a host shows them (the Qt dialog).
//
// Text is UTF-8 here, as the editor shows it. A source is written back in its own encoding
// (Shift-JIS, or UTF-8 for a game whose manifest says so); the edit log is Shift-JIS. Lines end
// in CR LF. A line the edit left as it was is written with the bytes the file held for it. Text
// that the file's encoding cannot hold is refused, never written as "?".
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace glomix {

inline constexpr const char* kHistoryStartMarker = ";◇◆編集履歴ここから◆◇";
inline constexpr const char* kHistoryEndMarker = ";◇◆編集履歴ここまで◆◇";
inline constexpr const char* kNoNoteText = "申し送り事項";
inline constexpr const char* kEditLogFileName = "_EDITLOG.TXT";
inline constexpr int kHistoryEntriesKept = 10;   // lines of the dialog's history, the new one first
inline constexpr int kBackupGenerations = 5;
// The edit log is rewritten at every save with the new entry on top: only its newest lines, up to
// this many bytes (ten thousand entries or so), are read and kept, so a log that grew to
// gigabytes costs a save no more than one of a megabyte.
inline constexpr size_t kEditLogKeptBytes = 1 << 20;
inline constexpr size_t kLoginNameMax = 255;

// What the script editor hands the dialog.
struct EditedSource {
  std::vector<std::string> lines;  // the editor's text, UTF-8
  int EditedLine = 0;              // 1-based; the last line changed or inserted
  int EditCategoryBits = 0;        // bits 1, 2, 4, 8, 16, 32: the kinds of change
  std::string name;                // the source's name (file name without ".S")
  std::filesystem::path path;      // the source file
  std::filesystem::path folder;    // the authors' script folder, where "_EDITLOG.TXT" lives
  bool utf8 = false;               // the source is kept in UTF-8 instead of Shift-JIS
  // The editor's word on the bytes about to be written: false, with the reason, refuses the save
  // before anything is written (the editor refuses a script the game could no longer load).
  std::function<bool(std::string_view fileBytes, std::string* problem)> acceptBytes;
};

// The login name of the user running the program, at most 255 bytes.
std::string LoginName();
// A source file's lines as UTF-8 (from Shift-JIS unless `utf8`); CR LF or LF ends a line.
std::vector<std::string> ReadSourceLines(const std::filesystem::path& file, bool utf8);
// The file in `folder` whose name equals `name` ignoring letter case (the exact name first), or
// the path `folder / name` when there is none.
std::filesystem::path FindIgnoringCase(const std::filesystem::path& folder, const std::string& name);

class TForm7 {
 public:
  static constexpr int kCategoryCount = 6;
  static const char* CategoryCaption(int k);  // "絵", "コマンド", ... (UTF-8)

  TForm7(std::function<Host::DateTime()> clock, std::string loginName)
      : clock_(std::move(clock)), loginName_(std::move(loginName)) {}

  // Shows the dialog for a save: the check boxes from the editor's bits, the note reset, and the
  // history to write: the new entry, then up to nine entries of the source's history block.
  void FormShow(EditedSource source);
  bool IsOpen() const { return open_; }

  bool CheckBox(int k) const { return checked_[k]; }  // k 0..5
  void SetCheckBox(int k, bool checked);
  const std::string& Edit1() const { return note_; }  // the note
  void Edit1Change(std::string_view note);
  // The history block to write; the author may edit it.
  const std::vector<std::string>& Memo1() const { return memo_; }
  void SetMemo1(std::vector<std::string> lines) { memo_ = std::move(lines); }

  // The entry line for the dialog's state now.
  std::string EditLogEntry() const;

  // "保存": writes the source (backups rotated) and the edit log, then closes. False, with the
  // reason in `problem` and the dialog left open, when nothing was written because the text
  // cannot be held by the file's encoding or the source could not be written; false with the
  // dialog closed when the source was saved but the edit log could not be.
  bool Button1Click(std::string* problem);
  // "キャンセル" or the border: closes; nothing is written.
  void Button2Click() { open_ = false; }
  // Whether this showing wrote the source (the edit log may still have failed).
  bool SourceSaved() const { return sourceSaved_; }

 private:
  void RefreshEntry();
  std::vector<std::string> NewSourceLines() const;
  void RotateBackups(const std::string& oldBytes) const;
  bool WriteEditLog(const std::string& entrySjis, std::string* problem) const;

  std::function<Host::DateTime()> clock_;
  std::string loginName_;
  EditedSource source_;
  bool open_ = false;
  bool sourceSaved_ = false;
  std::array<bool, kCategoryCount> checked_{};
  std::string note_;
  std::vector<std::string> memo_;
};

}  // namespace glomix
