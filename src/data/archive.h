#pragma once
// Packed data files: an index of named entries followed by the entries' bytes. Every index is
// read once at start-up; a reader then looks a name up, opens the file, reads the entry and
// closes the file again. Game data is outside input: every read is checked against the file.
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glomix {

struct ArchiveIndex {
  std::string FileName;            // path to open; empty when the archive does not exist
  std::vector<std::string> Names;  // upper-cased, in file order
  std::vector<int32_t> Offsets;
  std::vector<int32_t> Sizes;
  int32_t Count = 0;
  int32_t NameWidth = 0;  // layout B only
  bool Damaged = false;   // the file is there but its index is cut short or makes no sense
  // What the archive holds for the engine: its entries can be at most this long, and the kind's
  // name says so in a message ("a script"). Kept when the index is read again.
  int64_t LongestEntry = INT32_MAX;
  std::string EntryKind = "an entry";
  // Told, with a reason that names the archive and the entry, when an entry is refused (longer
  // than the archive or than its kind can be, or unreadable). Kept when the index is read again.
  std::function<void(const std::string& why)> EntryRefused;
  // Changes every time the index is read again (or cleared), and no two reads share one: what was
  // decoded from an archive stays good while its stamp does.
  uint64_t Stamp = 0;

  // Where each name lies, by the hash of the name: a table of positions (-1 free) twice the
  // size of the index or more, filled when the index is read. A lookup then compares one or two
  // names instead of every name, which matters to lint and play with thousands of pictures.
  // It serves only while it was built for as many names as Names holds; an index changed by
  // hand afterwards is searched name by name until BuildNameLookup runs again.
  std::vector<int32_t> NameLookup;
  size_t NameLookupCount = 0;

  // Position of the first entry whose name equals `name` ignoring letter case; -1 when none.
  int FindEntry(std::string_view name) const;
};

// Fills the index's NameLookup from its Names (the first of two equal names keeps the slot).
void BuildNameLookup(ArchiveIndex* index);

// Reads entry `position` of `index` into `out`. False (and `out` empty) when the position, the
// file or the entry's offset and size do not hold up; an entry longer than the archive or than
// LongestEntry is refused before anything is allocated or read. The reason, naming archive and
// entry, goes to `why` when given, else to the index's EntryRefused.
bool ReadEntry(const ArchiveIndex& index, int position, std::vector<uint8_t>* out, std::string* why = nullptr);
// The archive's file name without its folder, as messages name it.
std::string ArchiveName(const ArchiveIndex& index);

// All archives of a game, by their role.
struct ArchiveSet {
  ArchiveIndex Data;      // gz_data.gmz, layout A
  ArchiveIndex Data2;     // gz_data2.gmz, layout A
  ArchiveIndex Gra[3];    // gz_gra.gmz, gz_gra2.gmz, gz_gra3.gmz
  ArchiveIndex Gjp;       // gz_gjp.gmz
  ArchiveIndex Wav[5];    // gz_wav1..5.gmz
  ArchiveIndex Se[3];     // gz_se0..2.gmz
  ArchiveIndex Ogg[3];    // gz_ogg1..3.gmz
  ArchiveIndex Bgm;       // gz_bgm.gmz
  ArchiveIndex Anim[2];   // gz_anim.gmz, gz_anim2.gmz
};

// The stamps of the archives scripts and pictures come from: a copy taken when something was read
// from them equals a later one exactly while none of those archives was read again.
using ArchiveStamps = std::array<uint64_t, 4>;
ArchiveStamps ScriptArchiveStamps(const ArchiveSet& set);   // gz_data2.gmz, gz_data.gmz
ArchiveStamps PictureArchiveStamps(const ArchiveSet& set);  // gz_gjp.gmz, gz_gra*.gmz

// ---- Reading indexes.

// Where an index is read from: a file, or bytes in memory (tests and fuzzing).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly `count` bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
};

// Bytes already in memory; the caller keeps them alive while the source is read.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
    if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
    std::memcpy(buffer, bytes_.data() + offset, count);
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
};

enum class ArchiveLayout { A, B };
inline constexpr int kLayoutARecordSize = 64;  // 56 name bytes, offset, size
inline constexpr int kLayoutANameWidth = 56;

// Reads an index of either layout. An index whose count or name width is negative or larger
// than the source can hold comes out empty (Count 0) and Damaged. FileName is left alone.
void ReadArchiveIndex(ByteSource& source, ArchiveLayout layout, ArchiveIndex* index);
// Reads the index of `file`; an archive that cannot be opened leaves an empty index with an
// empty FileName (Damaged when the file is there all the same), otherwise FileName is `file`.
void ReadArchiveIndexFile(const std::filesystem::path& file, ArchiveLayout layout, ArchiveIndex* index);

// Upper case as archive names are stored: ASCII letters only, and never the second byte of a
// two-byte Shift-JIS character.
std::string UpperCaseSjis(std::string_view text);
inline bool IsSjisLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// ---- Script entries. They are stored negated (each byte b as 256 - b); these undo it.
void NegateBytes(std::vector<uint8_t>* bytes);
bool ReadScriptEntry(const ArchiveIndex& index, int position, std::vector<uint8_t>* out);
// A script entry by name: gz_data2.gmz first, then gz_data.gmz. False when neither holds it. A
// patch entry in gz_data2.gmz that cannot be read gives way to the older one of gz_data.gmz, and
// the patch's EntryRefused is told so.
bool ReadScriptEntryByName(const ArchiveSet& set, std::string_view name, std::vector<uint8_t>* out);

// ---- Opening the set (archive_set.cpp).

// The counts of the game configuration that let archives come from the CD folder.
struct CdFallbackCounts {
  int32_t Gra = 0, Gjp = 0, Wav = 0, Ogg = 0, Se = 0, Anim = 0;
};

// Reads gz_data.gmz and gz_data2.gmz beside the game.
void OpenScriptArchiveSet(const std::filesystem::path& gameFolder, ArchiveSet* set);

// The CD folder as the archives use it: the setting with one trailing backslash removed.
std::string CdFolderFromSetting(const std::string& cdDir);
// Whether a folder is on an optical disc whose volume can be read (Ogg archives come from the CD
// folder only then). Tests replace it.
using OpticalDiscTest = std::function<bool(const std::filesystem::path&)>;
bool IsOpticalDiscFolder(const std::filesystem::path& folder);

// Resolves and reads every other archive: pictures, JPEG, waves, effects, Ogg, music,
// animations. False when the first graphics archive exists neither beside the game nor in the
// CD folder.
bool OpenArchiveSet(const std::filesystem::path& gameFolder, const CdFallbackCounts& counts,
                    const std::string& cdDirSetting, ArchiveSet* set,
                    const OpticalDiscTest& isOpticalDisc = IsOpticalDiscFolder);

// The file `relative` (a name from game data) inside `gameFolder`, when it exists there; a name
// that leads out of the folder names nothing.
bool ExistingFileInside(const std::filesystem::path& gameFolder, std::string_view relative,
                        std::filesystem::path* file);

// The path an archive is read from: the plain file when it exists; else, when `useCd`, the CD
// folder followed directly by the file name when that exists; else empty. A relative CD path
// is taken from the game folder.
std::filesystem::path ResolveArchivePath(const std::filesystem::path& gameFolder,
                                         const std::string& fileName, bool useCd,
                                         const std::string& cdFolder);

}  // namespace glomix
