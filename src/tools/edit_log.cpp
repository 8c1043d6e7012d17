#include "tools/edit_log.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

namespace fs = std::filesystem;

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool ReadWholeFile(const fs::path& file, std::string* bytes) { return ReadRegularFile(file, bytes); }

// The lines joined with CR LF after each, in the file's encoding; false with the 1-based number
// of the first line that the encoding cannot hold.
bool EncodeLines(const std::vector<std::string>& lines, bool utf8, std::string* bytes, int* badLine) {
  bytes->clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line;
    if (utf8) {
      line = lines[i];
    } else if (!Utf8ToSjisExact(lines[i], &line)) {
      *badLine = static_cast<int>(i) + 1;
      return false;
    }
    *bytes += line;
    *bytes += "\r\n";
  }
  return true;
}

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

int FindLine(const std::vector<std::string>& lines, const char* marker) {
  const auto it = std::find(lines.begin(), lines.end(), marker);
  return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

}  // namespace

std::string LoginName() {
  std::string name;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) name = pw->pw_name;
  else if (const char* user = std::getenv("USER")) name = user;
  if (name.size() > kLoginNameMax) name.resize(kLoginNameMax);
  return name;
}

std::vector<std::string> ReadSourceLines(const fs::path& file, bool utf8) {
  std::string bytes;
  std::vector<std::string> lines;
  if (!ReadWholeFile(file, &bytes)) return lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(utf8 ? line : SjisToUtf8(line));
    start = end + 1;
  }
  return lines;
}

fs::path FindIgnoringCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder / name, ec))) return folder / name;
  const std::string wanted = LowerAscii(name);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (LowerAscii(it->path().filename().string()) == wanted) return it->path();
  }
  return folder / name;
}

namespace {

// The temporary files a save that was killed half way left beside the source, its backups and
// the edit log (the tools run inside the game, which holds its instance lock).
void RemoveLeftoversOfAKilledSave(const EditedSource& source) {
  const std::string name = source.path.filename().string();
  const std::string base = name.substr(0, name.rfind('.') + 1);
  RemoveLeftoverTemporaries(source.path.parent_path(), [&](std::string_view leftover) {
    if (leftover == name) return true;
    for (int k = 1; k <= kBackupGenerations; ++k)
      if (leftover == base + "BK" + std::to_string(k)) return true;
    return false;
  });
  const std::string log = FindIgnoringCase(source.folder, kEditLogFileName).filename().string();
  RemoveLeftoverTemporaries(source.folder, [&](std::string_view leftover) { return leftover == log; });
}

}  // namespace

const char* TForm7::CategoryCaption(int k) {
  static const char* const kCaptions[kCategoryCount] = {"絵", "コマンド", "変数", "文章", "分岐等", "その他"};
  return kCaptions[k];
}

void TForm7::FormShow(EditedSource source) {
  source_ = std::move(source);
  open_ = true;
  sourceSaved_ = false;
  memo_.clear();
  note_ = kNoNoteText;
  for (int k = 0; k < kCategoryCount; ++k) checked_[k] = (source_.EditCategoryBits >> k) & 1;
  memo_.push_back(EditLogEntry());
  const int start = FindLine(source_.lines, kHistoryStartMarker);
  const int end = FindLine(source_.lines, kHistoryEndMarker);
  if (start < 0 || end < 0) return;
  for (int i = start + 1; i < end && static_cast<int>(memo_.size()) < kHistoryEntriesKept; ++i)
    memo_.push_back(source_.lines[i]);
}

void TForm7::SetCheckBox(int k, bool checked) {
  checked_[k] = checked;
  RefreshEntry();
}

void TForm7::Edit1Change(std::string_view note) {
  note_ = std::string(note);
  RefreshEntry();
}

void TForm7::RefreshEntry() {
  if (!memo_.empty()) memo_[0] = EditLogEntry();
}

std::string TForm7::EditLogEntry() const {
  const Host::DateTime t = clock_();
  char head[64];
  std::snprintf(head, sizeof head, ";%04d/%02d/%02d %02d:%02d:%02d ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::string entry = head + loginName_ + " [行:" + std::to_string(source_.EditedLine) + "]";
  for (int k = 0; k < kCategoryCount; ++k)
    if (checked_[k]) entry += std::string("[") + CategoryCaption(k) + "]";
  if (note_ != kNoNoteText) entry += " " + note_;
  return entry;
}

// The editor's text without its old history block, then the dialog's block at the end. Markers
// in the wrong order, or a start without an end, remove nothing.
std::vector<std::string> TForm7::NewSourceLines() const {
  std::vector<std::string> lines = source_.lines;
  const int start = FindLine(lines, kHistoryStartMarker);
  const int end = FindLine(lines, kHistoryEndMarker);
  if (start >= 0 && end >= start) lines.erase(lines.begin() + start, lines.begin() + end + 1);
  lines.push_back(kHistoryStartMarker);
  lines.insert(lines.end(), memo_.begin(), memo_.end());
  lines.push_back(kHistoryEndMarker);
  return lines;
}

// .BK5 goes, .BK4 … .BK1 move one generation down, and the source's text as it was becomes
// .BK1 (a copy: the source itself stays in place until the new text replaces it). Each
// generation is replaced whole, from the oldest down, so a save cut short anywhere leaves every
// backup as it was or as it becomes, never one missing. A backup is found whatever the letter
// case of its name and rewritten under the usual one; a missing one leaves none below it.
void TForm7::RotateBackups(const std::string& oldBytes) const {
  const fs::path folder = source_.path.parent_path();
  std::string base = source_.path.filename().string();
  base = base.substr(0, base.rfind('.') + 1);  // up to and including the last '.'
  auto backupName = [&](int k) { return base + "BK" + std::to_string(k); };
  // The files of generation k under another letter case, and the usual name too unless kept.
  auto removeOthers = [&](int k, bool keepUsualName) {
    const std::string usual = backupName(k), wanted = LowerAscii(usual);
    std::vector<fs::path> others;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (LowerAscii(name) == wanted && !(keepUsualName && name == usual)) others.push_back(it->path());
    }
    for (const fs::path& other : others) fs::remove(other, ec);
  };
  for (int k = kBackupGenerations; k >= 1; --k) {
    std::string newer = oldBytes;
    const bool kept = k == 1 || ReadWholeFile(FindIgnoringCase(folder, backupName(k - 1)), &newer);
    if (kept) WriteFileAtomically(folder / backupName(k), Bytes(newer));
    removeOthers(k, kept);
  }
}

bool TForm7::Button1Click(std::string* problem) {
  const std::vector<std::string> lines = NewSourceLines();
  std::string bytes;
  int badLine = 0;
  if (!EncodeLines(lines, source_.utf8, &bytes, &badLine)) {
    *problem = std::to_string(badLine) + " 行目に Shift-JIS で保存できない文字があります。保存しませんでした。";
    return false;
  }
  std::string logLine;
  if (!Utf8ToSjisExact(EditLogEntry(), &logLine)) {
    *problem = "編集履歴に Shift-JIS で保存できない文字があります。保存しませんでした。";
    return false;
  }
  RemoveLeftoversOfAKilledSave(source_);
  std::string oldBytes;
  const bool hadSource = ReadWholeFile(source_.path, &oldBytes);
  std::string error;
  const bool saved = WriteFileAtomically(source_.path, Bytes(bytes), &error, [&] {
    if (hadSource) RotateBackups(oldBytes);
  });
  if (!saved) {
    *problem = "保存できませんでした: " + error;
    return false;
  }
  open_ = false;
  sourceSaved_ = true;
  return WriteEditLog(logLine, problem);
}

// The newest entry goes on top: the source's name padded to 12 bytes, ": " and a fresh entry.
bool TForm7::WriteEditLog(const std::string& entrySjis, std::string* problem) const {
  std::string name = Utf8ToSjis(source_.name);
  if (name.size() < 12) name.resize(12, ' ');
  const fs::path file = FindIgnoringCase(source_.folder, kEditLogFileName);
  std::string old;
  ReadWholeFile(file, &old);
  const std::string bytes = name + ": " + entrySjis + "\r\n" + old;
  std::string error;
  if (WriteFileAtomically(file, Bytes(bytes), &error)) return true;
  *problem = "編集ログを書けませんでした: " + error;
  return false;
}

}  // namespace glomix
