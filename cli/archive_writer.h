#pragma once
// Writing archives and script entries: the other direction of src/data/archive.h.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "converters.h"
#include "data/archive.h"
#include "platform/atomic_file.h"

namespace glomix::gmz {

struct ArchiveEntry {
  std::string name;  // Shift-JIS, as it goes into the index (already upper-cased)
  Bytes data;
};

// gz_data.gmz and gz_data2.gmz (any gz_data*.gmz) use layout A, every other archive layout B.
ArchiveLayout LayoutForArchive(const std::filesystem::path& archive);
// Whether sounds of this archive use the music codec (gz_bgm*.gmz).
bool IsMusicArchive(const std::filesystem::path& archive);

// The archive's bytes: the index, then the entries in order. False when a name does not fit its
// field (55 bytes in layout A), two entries share a name, or the archive would pass 2 GiB.
bool BuildArchiveBytes(ArchiveLayout layout, const std::vector<ArchiveEntry>& entries, Bytes* out,
                       std::string* error);

// Every file gmz writes (archives and extracted entries) goes through the engine's atomic write.
using glomix::WriteFileAtomically;

// Script text (.S, Shift-JIS, LF or CR LF line ends) to an entry: each line NUL-terminated,
// every byte negated. A final line end does not start another line.
Bytes ScriptTextToEntry(std::string_view text);
// An entry back to text: negation undone, each line followed by CR LF.
std::string ScriptEntryToText(const Bytes& entry);

// The entry name for a source file: its stem (UTF-8 on disk) in Shift-JIS, upper-cased.
std::string EntryNameForFile(const std::filesystem::path& file);
// A file name for an entry that stays inside the target folder whatever the entry name holds.
std::string FileNameForEntry(std::string_view entryName, std::string_view extension);

}  // namespace glomix::gmz
