/*
 * Serializes .gmz archives and script entries. An archive's file name picks its index layout.
 * BuildArchiveBytes checks the entry names and the total size. It then writes a little-endian
 * index of fixed-width name fields, each followed by an offset and a size, and appends the entry
 * data in the same order. Script text and script entries convert both ways: each line is
 * NUL-terminated and every byte is negated. Entry names are file stems upper-cased in Shift-JIS.
 */
#include "archive_writer.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "data/settings_store.h"
#include "platform/text_encoding.h"

namespace glomix::gmz {
namespace {

// Stores the low 32 bits of value at byte `at`, least significant byte first. Indexing does not
// grow the vector, so `out` must already reach past at + 3.
void PutLittleEndian32(Bytes* out, size_t at, int64_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Only the bytes 'A' to 'Z' change, and the result is used just for prefix tests on file names.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

ArchiveLayout LayoutForArchive(const std::filesystem::path& archive) {
  const std::string name = LowerAscii(archive.filename().string());
  // rfind at position 0 is a prefix test. "GZ_DATA2.GMZ" lowers to gz_data2.gmz and gets layout A,
  // while gz_bgm.gmz gets layout B.
  return name.rfind("gz_data", 0) == 0 ? ArchiveLayout::A : ArchiveLayout::B;
}

bool IsMusicArchive(const std::filesystem::path& archive) {
  return LowerAscii(archive.filename().string()).rfind("gz_bgm", 0) == 0;
}

bool BuildArchiveBytes(ArchiveLayout layout, const std::vector<ArchiveEntry>& entries, Bytes* out,
                       std::string* error) {
  // First pass: refuse empty names, names holding a NUL (the NUL ends the name field) and
  // duplicates, and find the longest name to size the name field.
  size_t longest = 0;
  std::set<std::string> seen;
  for (const ArchiveEntry& e : entries) {
    if (e.name.empty() || e.name.find('\0') != std::string::npos) {
      *error = "an entry has an empty or unusable name";
      return false;
    }
    // Lookups compare upper-cased names, so "a" and "A" would be one entry.
    if (!seen.insert(UpperCaseSjis(e.name)).second) {
      *error = "two entries are named " + SjisToUtf8(e.name);
      return false;
    }
    longest = std::max(longest, e.name.size());
  }
  size_t width = kLayoutANameWidth;
  if (layout == ArchiveLayout::A) {
    if (longest + 1 > width) {
      *error = "entry names of script archives are at most 55 bytes";
      return false;
    }
  } else {
    // Layout B example: a longest name of 33 bytes gives (33+1+3)/4*4 = 36. A longest name of 10
    // gives 12, which is raised to the minimum of 32.
    width = std::max<size_t>(32, (longest + 1 + 3) / 4 * 4);  // room for the NUL, whole words
  }
  // Layout A's header holds only the entry count, while layout B also stores the name width. Each
  // record of width + 8 bytes therefore starts after 4 or 8 header bytes.
  const size_t header = layout == ArchiveLayout::A ? 4 : 8;
  const size_t indexSize = header + entries.size() * (width + 8);
  // The sum is kept in 64 bits so it can be checked against the signed 32-bit limit before
  // PutLittleEndian32 cuts any offset to 32 bits.
  uint64_t total = indexSize;
  for (const ArchiveEntry& e : entries) total += e.data.size();
  if (total > 0x7FFFFFFF) {
    *error = "the archive would pass 2 GiB; split it";
    return false;
  }

  // Zero-filling the index leaves every name NUL-padded to its field width.
  out->assign(indexSize, 0);
  PutLittleEndian32(out, 0, static_cast<int64_t>(entries.size()));
  if (layout == ArchiveLayout::B) PutLittleEndian32(out, 4, static_cast<int64_t>(width));
  // Offsets count from the start of the archive, and the first entry's data begins right after the
  // index.
  size_t offset = indexSize;
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t record = header + i * (width + 8);
    std::copy(entries[i].name.begin(), entries[i].name.end(), out->begin() + record);
    PutLittleEndian32(out, record + width, static_cast<int64_t>(offset));
    PutLittleEndian32(out, record + width + 4, static_cast<int64_t>(entries[i].data.size()));
    offset += entries[i].data.size();
  }
  out->reserve(offset);
  for (const ArchiveEntry& e : entries) out->insert(out->end(), e.data.begin(), e.data.end());
  return true;
}

Bytes ScriptTextToEntry(std::string_view text) {
  Bytes entry;
  size_t start = 0;
  // Example: "a\r\nb\n" gives the lines "a" and "b". After the final newline, start equals the
  // size, so no empty third line is added.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool lastLine = end == std::string_view::npos;
    if (lastLine) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    entry.insert(entry.end(), line.begin(), line.end());
    entry.push_back(0);
    start = end + 1;
  }
  // Negation works modulo 256, so the NUL terminators stay 0 and ScriptEntryToText undoes it with
  // the same operation.
  for (uint8_t& b : entry) b = static_cast<uint8_t>(-b);
  return entry;
}

std::string ScriptEntryToText(const Bytes& entry) {
  std::string text;
  size_t lineStart = 0;
  for (size_t i = 0; i < entry.size(); ++i) {
    const char c = static_cast<char>(static_cast<uint8_t>(-entry[i]));
    if (c == '\0') {
      text += "\r\n";
      lineStart = text.size();
    } else {
      text += c;
    }
  }
  // lineStart marks the end of the last CR LF written, so only trailing characters that had no NUL
  // get a line end.
  if (text.size() > lineStart) text += "\r\n";  // a last line without its NUL
  return text;
}

std::string EntryNameForFile(const std::filesystem::path& file) {
  return UpperCaseSjis(Utf8ToSjis(file.stem().string()));
}

std::string FileNameForEntry(std::string_view entryName, std::string_view extension) {
  return SafePathComponent(entryName) + std::string(extension);
}

}  // namespace glomix::gmz
