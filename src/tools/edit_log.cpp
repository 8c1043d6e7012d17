#include "tools/edit_log.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/text_encoding.h"
#include "tools/line_matching.h"

namespace glomix {
namespace {

namespace fs = std::filesystem;

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool ReadWholeFile(const fs::path& file, std::string* bytes) { return ReadRegularFile(file, bytes); }

// The file's first lines, as many whole ones as `maxBytes` holds (all of a shorter file); only
// that much is read. Empty when the file cannot be read.
std::string ReadWholeLinesUpTo(const fs::path& file, size_t maxBytes) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return {};
  std::ifstream in(file, std::ios::binary);
  std::string bytes(maxBytes + 1, '\0');  // one byte more shows that the file goes on
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(in.bad() ? 0 : static_cast<size_t>(in.gcount()));
  if (bytes.size() > maxBytes) bytes.resize(bytes.rfind('\n', maxBytes - 1) + 1);  // npos + 1: none whole
  return bytes;
}

// The file's lines as it holds them; CR LF or LF ends a line.
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> DecodeLines(std::vector<std::string> lines, bool utf8) {
  if (!utf8)
    for (std::string& line : lines) line = SjisToUtf8(line);
  return lines;
}

// The lines joined with CR LF after each, in the file's encoding; false with the 1-based number
// of the first line that the encoding cannot hold. A Shift-JIS line whose text the file `oldBytes`
// holds (the same line, or one moved) keeps the bytes it had there: Shift-JIS has two codes for
// some characters (87 90 and 81 E0 are both "≒"), and the way back from UTF-8 knows only one.
bool EncodeLines(const std::vector<std::string>& lines, bool utf8, std::string_view oldBytes, std::string* bytes,
                 int* badLine) {
  bytes->clear();
  std::vector<std::string> oldLines, oldText;
  std::vector<int> matches(lines.size(), -1);
  std::unordered_map<std::string_view, int> firstWithText;
  if (!utf8) {
    oldLines = SplitLines(oldBytes);
    oldText = DecodeLines(oldLines, false);
    matches = MatchUnchangedLines(oldText, lines);
    for (int i = 0; i < static_cast<int>(oldText.size()); ++i) firstWithText.emplace(oldText[i], i);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    int old = matches[i];
    if (old < 0) {
      const auto moved = firstWithText.find(lines[i]);
      if (moved != firstWithText.end()) old = moved->second;
    }
    std::string line;
    if (utf8) {
      line = lines[i];
    } else if (old >= 0) {
      line = oldLines[old];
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

// The history block's first and last line: the first end marker below a start marker, and the
// start marker nearest above it. An end marker above every start marker, or a start marker that
// another one follows before the end, is no part of it. {-1, -1} when there is no block.
std::pair<int, int> FindHistoryBlock(const std::vector<std::string>& lines) {
  int start = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (lines[i] == kHistoryStartMarker) start = i;
    else if (lines[i] == kHistoryEndMarker && start >= 0) return {start, i};
  }
  return {-1, -1};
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
  if (!ReadWholeFile(file, &bytes)) return {};
  return DecodeLines(SplitLines(bytes), utf8);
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
  const auto [start, end] = FindHistoryBlock(source_.lines);
  if (start < 0) return;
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
// that make no block (an end above every start, a start without an end) remove nothing.
std::vector<std::string> TForm7::NewSourceLines() const {
  std::vector<std::string> lines = source_.lines;
  const auto [start, end] = FindHistoryBlock(lines);
  if (start >= 0) lines.erase(lines.begin() + start, lines.begin() + end + 1);
  lines.push_back(kHistoryStartMarker);
  lines.insert(lines.end(), memo_.begin(), memo_.end());
  lines.push_back(kHistoryEndMarker);
  return lines;
}

// .BK5 goes, .BK4 … .BK1 move one generation down, and the source's text as it was becomes
// .BK1 (a copy: the source itself stays in place until the new text replaces it). A generation
// moves as a second name for its file renamed over the next one, so a backup of any size is
// neither read nor copied. Each generation is replaced whole, from the oldest down, so a save
// cut short anywhere leaves every backup as it was or as it becomes, never one missing. A backup
// is found whatever the letter case of its name and moves under the usual one; a missing one
// leaves none below it.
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
  for (int k = kBackupGenerations; k >= 2; --k) {
    const fs::path newer = FindIgnoringCase(folder, backupName(k - 1));
    std::error_code ec;
    const bool kept = fs::is_regular_file(fs::symlink_status(newer, ec)) && ReplaceWithLink(newer, folder / backupName(k));
    removeOthers(k, kept);
  }
  WriteFileAtomically(folder / backupName(1), Bytes(oldBytes));
  removeOthers(1, true);
}

bool TForm7::Button1Click(std::string* problem) {
  const std::vector<std::string> lines = NewSourceLines();
  std::string oldBytes;
  const bool hadSource = ReadWholeFile(source_.path, &oldBytes);
  std::string bytes;
  int badLine = 0;
  if (!EncodeLines(lines, source_.utf8, oldBytes, &bytes, &badLine)) {
    *problem = std::to_string(badLine) + " 行目に Shift-JIS で保存できない文字があります。保存しませんでした。";
    return false;
  }
  std::string logLine;
  if (!Utf8ToSjisExact(EditLogEntry(), &logLine)) {
    *problem = "編集履歴に Shift-JIS で保存できない文字があります。保存しませんでした。";
    return false;
  }
  if (source_.acceptBytes && !source_.acceptBytes(bytes, problem)) return false;
  RemoveLeftoversOfAKilledSave(source_);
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

// The newest entry goes on top: the source's name padded to 12 bytes, ": " and a fresh entry;
// below it the newest lines of the old log, as many as kEditLogKeptBytes holds.
bool TForm7::WriteEditLog(const std::string& entrySjis, std::string* problem) const {
  std::string name = Utf8ToSjis(source_.name);
  if (name.size() < 12) name.resize(12, ' ');
  const fs::path file = FindIgnoringCase(source_.folder, kEditLogFileName);
  const std::string old = ReadWholeLinesUpTo(file, kEditLogKeptBytes);
  const std::string bytes = name + ": " + entrySjis + "\r\n" + old;
  std::string error;
  if (WriteFileAtomically(file, Bytes(bytes), &error)) return true;
  *problem = "編集ログを書けませんでした: " + error;
  return false;
}

}  // namespace glomix
