// Archive indexes and entry reading. The index counts and name widths come from outside, so
// every record range is checked against the file before anything is allocated or read.
#include "data/archive.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace glomix {
namespace {

// Values of 2^31 or more come out negative, and callers treat those as invalid counts, widths,
// offsets or sizes.
int32_t LittleEndian32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The NUL-terminated name at the start of a field of `width` bytes (the whole field when it
// holds no NUL).
std::string NameInField(const uint8_t* field, size_t width) {
  const void* nul = std::memchr(field, 0, width);
  // A field with no NUL gives all `width` bytes as the name.
  size_t length = nul ? static_cast<const uint8_t*>(nul) - field : width;
  return std::string(reinterpret_cast<const char*>(field), length);
}

class FileSource : public ByteSource {
 public:
  // size_ stays 0 when the file cannot be opened, the seek fails or ftell reports nothing, so
  // ReadAt then accepts only zero-byte reads.
  explicit FileSource(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (file_ && std::fseek(file_, 0, SEEK_END) == 0) {
      long end = std::ftell(file_);
      if (end > 0) size_ = static_cast<uint64_t>(end);
    }
  }
  ~FileSource() override {
    if (file_) std::fclose(file_);
  }
  bool IsOpen() const { return file_ != nullptr; }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
    // count is compared with size_ - offset, not offset + count, so a huge count cannot wrap the
    // check.
    if (!file_ || offset > size_ || count > size_ - offset) return false;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(buffer, 1, count, file_) == count;
  }

 private:
  std::FILE* file_;
  uint64_t size_ = 0;
};

void ClearIndex(ArchiveIndex* index) {
  // One counter is shared by every index and raised atomically, so no two reads anywhere get the
  // same stamp, and the first stamp is 1, never the default 0.
  static std::atomic<uint64_t> lastStamp{0};
  index->Stamp = ++lastStamp;
  index->Names.clear();
  index->Offsets.clear();
  index->Sizes.clear();
  index->Count = 0;
  index->NameWidth = 0;
  index->Damaged = false;
  index->NameLookup.clear();
  index->NameLookupCount = 0;
}

}  // namespace

// The slots these archives do not use are 0, so both kinds fit the same four-element
// ArchiveStamps.
ArchiveStamps ScriptArchiveStamps(const ArchiveSet& set) { return {set.Data2.Stamp, set.Data.Stamp, 0, 0}; }
ArchiveStamps PictureArchiveStamps(const ArchiveSet& set) {
  return {set.Gjp.Stamp, set.Gra[0].Stamp, set.Gra[1].Stamp, set.Gra[2].Stamp};
}

std::string UpperCaseSjis(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(out[i]);
    // In the bytes 0x82 0x61 the 0x61 looks like 'a' but is skipped as a trail byte; a lead byte
    // at the very end simply ends the loop.
    if (IsSjisLeadByte(b)) {
      ++i;  // the trail byte may look like a lower-case letter; it is part of the character
    } else if (b >= 'a' && b <= 'z') {
      out[i] = static_cast<char>(b - 'a' + 'A');
    }
  }
  return out;
}

namespace {

// FNV-1a over the stored (upper-cased) name.
uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  // The multiplication wraps modulo 2^32.
  for (char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

}  // namespace

void BuildNameLookup(ArchiveIndex* index) {
  // Slots are a power of two, at least 16 and at least twice the names: 20 names give 64. The mask
  // then replaces a modulo, and the table is never more than half full, so probing always reaches
  // a free slot.
  size_t slots = 16;
  while (slots < 2 * index->Names.size()) slots *= 2;
  index->NameLookup.assign(slots, -1);
  const size_t mask = slots - 1;
  for (size_t i = 0; i < index->Names.size(); ++i) {
    for (size_t slot = NameHash(index->Names[i]) & mask;; slot = (slot + 1) & mask) {
      int32_t& position = index->NameLookup[slot];
      if (position < 0) {
        position = static_cast<int32_t>(i);
        break;
      }
      // A duplicate takes no slot, so a lookup stops at the first position holding that name.
      if (index->Names[position] == index->Names[i]) break;  // a later duplicate: the first wins
    }
  }
  // Recording the count lets FindEntry tell whether Names has changed since the table was built.
  index->NameLookupCount = index->Names.size();
}

int ArchiveIndex::FindEntry(std::string_view name) const {
  const std::string wanted = UpperCaseSjis(name);
  if (NameLookupCount == Names.size() && !NameLookup.empty()) {
    const size_t mask = NameLookup.size() - 1;
    for (size_t slot = NameHash(wanted) & mask;; slot = (slot + 1) & mask) {
      const int32_t position = NameLookup[slot];
      // A free slot ends the probe, and because the table always has free slots, a search for a
      // missing name always stops.
      if (position < 0) return -1;
      if (Names[position] == wanted) return position;
    }
  }
  for (size_t i = 0; i < Names.size(); ++i) {
    // The name-by-name search also returns the first match, as the table does.
    if (Names[i] == wanted) return static_cast<int>(i);
  }
  return -1;
}

void ReadArchiveIndex(ByteSource& source, ArchiveLayout layout, ArchiveIndex* index) {
  ClearIndex(index);
  // Every early return below leaves the index empty and marked Damaged.
  index->Damaged = true;  // until the whole index has been read
  const uint64_t fileSize = source.Size();
  uint8_t header[8];
  // Layout A stores only the count and has a fixed name width; layout B stores the width after the
  // count.
  const size_t headerSize = layout == ArchiveLayout::A ? 4 : 8;
  if (!source.ReadAt(0, header, headerSize)) return;
  const int32_t count = LittleEndian32(header);
  const int32_t width = layout == ArchiveLayout::A ? kLayoutANameWidth : LittleEndian32(header + 4);
  if (count < 0 || width < 0) return;
  if (count == 0) {
    index->Damaged = false;  // an archive with no entries
    return;
  }
  // Each record is the name field followed by a 4-byte offset and a 4-byte size.
  const uint64_t recordSize = static_cast<uint64_t>(width) + 8;
  // The records must lie inside the file; this also bounds the allocation below.
  if (recordSize > fileSize || static_cast<uint64_t>(count) > (fileSize - headerSize) / recordSize)
    return;
  // The check above keeps count * recordSize within the file size, so this allocation is bounded.
  // With a 200-byte layout A file, (200 - 4) / 64 = 3, so a count of 4 is refused.
  std::vector<uint8_t> records(static_cast<size_t>(count * recordSize));
  if (!source.ReadAt(headerSize, records.data(), records.size())) return;

  index->Names.reserve(count);
  index->Offsets.reserve(count);
  index->Sizes.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* record = records.data() + i * recordSize;
    // Names are stored upper-cased, and FindEntry upper-cases the wanted name the same way.
    index->Names.push_back(UpperCaseSjis(NameInField(record, width)));
    index->Offsets.push_back(LittleEndian32(record + width));
    index->Sizes.push_back(LittleEndian32(record + width + 4));
  }
  index->Count = count;
  BuildNameLookup(index);
  // Layout A leaves NameWidth at 0.
  if (layout == ArchiveLayout::B) index->NameWidth = width;
  index->Damaged = false;
}

void ReadArchiveIndexFile(const std::filesystem::path& file, ArchiveLayout layout, ArchiveIndex* index) {
  ClearIndex(index);
  // ClearIndex keeps FileName, LongestEntry, EntryKind and EntryRefused, so FileName is emptied
  // here by hand.
  index->FileName.clear();
  if (file.empty()) return;
  std::error_code ec;
  // A missing file is not Damaged: the index is just empty, with no FileName.
  if (!std::filesystem::exists(file, ec)) return;
  FileSource source(file);
  if (std::filesystem::is_directory(file, ec) || !source.IsOpen()) {
    index->Damaged = true;  // there, but nothing can be read from it
    return;
  }
  index->FileName = file.string();
  ReadArchiveIndex(source, layout, index);
}

std::string ArchiveName(const ArchiveIndex& index) { return std::filesystem::path(index.FileName).filename().string(); }

bool ReadEntry(const ArchiveIndex& index, int position, std::vector<uint8_t>* out, std::string* why) {
  out->clear();
  // These refusals come with no reason, because there is no valid entry name to put in a message.
  if (position < 0 || position >= static_cast<int>(index.Names.size()) || index.FileName.empty())
    return false;
  // The reason goes to `why` when one is given, otherwise to EntryRefused, never to both.
  auto refuse = [&](const std::string& reason) {
    const std::string text = ArchiveName(index) + ": the entry " + index.Names[position] + " " + reason;
    if (why) *why = text;
    else if (index.EntryRefused) index.EntryRefused(text);
    out->clear();
    return false;
  };
  const int32_t offset = index.Offsets[position];
  const int32_t size = index.Sizes[position];
  if (offset < 0 || size < 0) {
    return refuse("has a negative offset or size (" + std::to_string(offset) + ", " + std::to_string(size) + ")");
  }
  // This is checked before the archive is opened or any memory is allocated.
  if (size > index.LongestEntry) {
    return refuse("claims " + std::to_string(size) + " bytes, more than " + index.EntryKind + " can be (" +
                  std::to_string(index.LongestEntry) + ")");
  }
  FileSource source(index.FileName);
  if (!source.IsOpen()) return refuse("cannot be read: the archive cannot be opened");
  // Both values are non-negative int32s, so their sum cannot overflow 64 bits.
  const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(size);
  if (end > source.Size()) {
    return refuse("runs past the archive's end (" + std::to_string(size) + " bytes at " + std::to_string(offset) +
                  ", the archive has " + std::to_string(source.Size()) + ")");
  }
  out->resize(static_cast<size_t>(size));
  // A zero-size entry succeeds with an empty `out` and reads nothing.
  if (size > 0 && !source.ReadAt(static_cast<uint64_t>(offset), out->data(), out->size())) {
    return refuse("cannot be read");
  }
  return true;
}

void NegateBytes(std::vector<uint8_t>* bytes) {
  // Each byte becomes 256 - b modulo 256: 1 becomes 255, and 0 stays 0.
  for (uint8_t& b : *bytes) b = static_cast<uint8_t>(-b);
}

bool ReadScriptEntry(const ArchiveIndex& index, int position, std::vector<uint8_t>* out) {
  if (!ReadEntry(index, position, out)) return false;
  NegateBytes(out);
  return true;
}

bool ReadScriptEntryByName(const ArchiveSet& set, std::string_view name, std::vector<uint8_t>* out) {
  out->clear();
  const int patch = set.Data2.FindEntry(name);
  std::string why;
  // The patch's reason is held in `why` rather than reported now, so the message can say whether
  // the base entry took over.
  if (patch >= 0 && ReadEntry(set.Data2, patch, out, &why)) {
    NegateBytes(out);
    return true;
  }
  const int base = set.Data.FindEntry(name);
  // Refusals from the base archive go straight to its own EntryRefused, because no `why` is
  // passed.
  const bool read = base >= 0 && ReadScriptEntry(set.Data, base, out);
  // This reports only a patch entry that was found and refused with a reason. A refusal without a
  // reason, such as an empty FileName, leaves `why` empty and is not reported.
  if (patch >= 0 && !why.empty() && set.Data2.EntryRefused) {
    set.Data2.EntryRefused(why + (read ? "; the one in " + ArchiveName(set.Data) + " is used instead" : ""));
  }
  return read;
}

}  // namespace glomix
