#pragma once
// Saved games and the data that outlives a game, as files:
//   save/saveNN.dat  one slot per file (220738 bytes, then in a UTF-8 game the long page lines
//                    block when a page line holds more than 100 bytes), slots 1-99; 99 is the
//                    quick-save slot
//   save0.dat        persistent flag banks and read marks (11140 bytes, with a checksum)
//   kaiso.dat        the recollection slots (2640 bytes)
// Every number is a little-endian 32-bit word; texts are Shift-JIS in fixed fields, NUL-terminated
// when shorter than the field. Fields are written one by one through explicit writers, never by
// copying a struct, and read back bounded by their fields. Every file is replaced atomically, so a
// crash or a full disk leaves the old file whole.
//
// This module knows nothing of the engine: TForm1 fills a SlotContents to save and applies one it
// read (player/save_game.cpp).
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "player/page_snapshots.h"
#include "script/variable_banks.h"
#include "text/message_window.h"
#include "text/char_encoding.h"

namespace glomix {

constexpr size_t kSlotFileSize = 220738;
// A page line in a slot file: 100 bytes, one for each place of a Shift-JIS line.
constexpr int kSlotLineBytes = kPagePlaces;
// A UTF-8 page line may hold up to 400 bytes. A slot whose page or kept pages have such lines
// keeps in each line's 100 bytes its first whole characters, and after the thumbnail the long
// lines whole: the tag "LONGLINE", a 32-bit count, then per line its page (0 the current page,
// 1 + i the kept page i), its line, a 16-bit length n (1-400), n bytes of text and, for the
// current page, n colour indices. A slot without long lines (every Shift-JIS slot) ends at the
// thumbnail, as it always has.
constexpr char kLongLinesTag[] = "LONGLINE";
constexpr size_t kLongLinesTagSize = sizeof kLongLinesTag - 1;
constexpr size_t kLongestSlotFile = kSlotFileSize + kLongLinesTagSize + 4 +
                                    kPageLines * (4 + 2 * kPageLineBytes) +
                                    kPageSnapshotCount * kPageLines * (4 + kPageLineBytes);
constexpr size_t kSystemFileSize = 11140;
constexpr size_t kRecollectionFileSize = 2640;
constexpr int kFirstSlot = 1, kLastSlot = 99, kQuickSaveSlot = 99;
constexpr size_t kSaveTableSize = 1024;  // the reserved block every slot carries
constexpr int kThumbnailWidth = 160, kThumbnailHeight = 120;
constexpr size_t kThumbnailBytes = size_t{kThumbnailWidth} * kThumbnailHeight * 3;
constexpr size_t kSlotCommentMax = 30;  // bytes; the field is 32 with the NUL
constexpr int kRecollectionSlotCount = 10, kRecollectionEntries = 50;
constexpr size_t kRecollectionNameSize = 64;
// Where the system data's checksum starts; any fixed value, the same for reading and writing.
constexpr uint32_t kSystemDataSeed = 0x5EED0DA7;

// Byte offsets of the blocks of a slot file.
namespace SlotOffset {
constexpr size_t Description = 0, Comment = 96, BankF = 128, SaveTable = 256, V = 1280, S = 5280,
                 ReadMarks = 6080, BankT = 16320, Record = 17570, Backlog = 17826,
                 LineBuffer = 31826, Names = 33874, NameSlots = 34898, PageText = 35538,
                 PageColors = 37538, SnapshotText = 39538, SnapshotS023 = 139538,
                 SnapshotS080 = 139738, SnapshotS090 = 141738, SnapshotStage = 143738,
                 SnapshotVoices = 150138, SnapshotNovel = 162938, Thumbnail = 163138;
}  // namespace SlotOffset

// Offsets inside the 1024-byte names block. The nine call stack fields are 30 bytes apart, but the
// ninth one's last byte is the first byte of the current script's name.
namespace NamesOffset {
constexpr size_t CallStack = 0, CurrentScript = 269, LoadedScript = 299, Background = 329,
                 SpriteSet = 359, Overlay = 419, RecordedScene = 449, LoopingEffect = 479,
                 LastVoice = 509, Speaker = 539,
                 // The page's readings, in the block's otherwise empty end: a count, then for each
                 // its line, column, length and bytes; what does not fit is left out.
                 PageRuby = 559, End = 1024;
}  // namespace NamesOffset

// The words of the interpreter record (64 words; those not named are 0).
namespace RecordWord {
constexpr int CallDepth = 0, CallStack = 1 /* 1-9 */, TextWindowShown = 10, WaitTicks = 11,
              CharDelay = 12, WaitState = 13, ScreenMode = 14, DeferUpdate = 15, KeptFlag = 16,
              TextColumn = 17, TextRow = 18, WideSpacing = 19, ColorIndex = 20, BacklogCount = 21,
              BacklogLen = 22, ScriptRunning = 23, NeedLine = 24, LineStart = 25, ResumePos = 26,
              ScriptSize = 27, LinePos = 28, NovelLayout = 29, SnapshotCount = 30, PageEmpty = 32;
constexpr int Count = 64;
}  // namespace RecordWord

// Everything a slot file holds, decoded.
struct SlotContents {
  std::string Description;  // at most 93 bytes
  std::string Comment;      // at most 30 bytes
  std::array<uint8_t, 128> F{};
  std::array<uint8_t, kSaveTableSize> SaveTable{};
  std::array<int32_t, 1000> V{};
  std::array<int32_t, 200> S{};
  std::array<uint8_t, 10240> ReadMarks{};
  std::array<uint8_t, 1250> T{};
  std::array<int32_t, RecordWord::Count> Record{};
  std::array<char, 14000> Backlog{};  // 200 records of 70 bytes
  std::array<char, 2048> LineBuffer{};
  // The names block.
  std::array<std::string, 9> CallStackNames;
  std::string CurrentScriptName, LoadedScriptName, BackgroundName, SpriteSetText, OverlayName,
      RecordedScene, LoopingEffectName, LastVoiceName, SpeakerName;
  std::array<std::string, 10> NameSlots;
  std::array<uint8_t, kPageTextBytes> PageText{};  // lines of kPageLineBytes, as the page buffer
  std::array<uint8_t, kPageTextBytes> PageColors{};
  std::vector<PageRuby> PageRubies;
  PageSnapshots Snapshots;
  std::array<uint8_t, kThumbnailBytes> Thumbnail{};  // rows top to bottom, blue green red
};

// The slot file's bytes (kSlotFileSize, and the long lines block when there are long lines). Texts
// longer than their fields are cut (UTF-8 text at a character boundary).
std::vector<uint8_t> EncodeSlot(const SlotContents& slot, TextEncoding encoding = TextEncoding::ShiftJis);
// False, with the reason in `error`, when `bytes` is not a slot file this engine can resume from:
// a wrong size, a damaged long lines block, or a record word that would break play (call depth, positions, script size,
// screen mode, timed waits, text cursor, backlog counts, snapshot count). Whether the scripts it
// names exist is the engine's check (TForm1::LoadGame). `out` is filled only on success.
bool DecodeSlot(std::span<const uint8_t> bytes, SlotContents* out, std::string* error);

// The slot's first 128 bytes as the save list shows them: description and comment.
struct SlotSummary {
  std::string Description;
  std::string Comment;
};

// The persistent banks as the system data file keeps them.
struct SystemBanks {
  BitBank<1024>* E;
  BitBank<4000>* CG;
  BitBank<2000>* R;
  BitBank<81920>* ReadMarks;
};

// Whether `file` holds system data: its first 11140 bytes carry their checksum. Bytes after them
// are not the engine's and do not count.
bool IsSystemData(std::span<const uint8_t> file);

// Merges `file` (the bytes of "save0.dat", or empty when there is none) into the banks and
// returns the bytes to write back. Bits only accumulate: every bit set in the file is set in
// memory. A file that is not system data (too short, or a wrong checksum) counts as empty, and
// then the read marks in memory are cleared too (`rebuilt` says so). `spriteChangeCount` is replaced by the
// merged word at start-up and written from memory at every later merge. With `flagsFromMemory`
// the banks E, CG and R are written as memory holds them, without the file's bits (the variable
// editor cleared some); the read marks merge all the same.
std::vector<uint8_t> MergeSystemData(std::span<const uint8_t> file, const SystemBanks& banks,
                                     int32_t* spriteChangeCount, bool startUp, bool* rebuilt,
                                     bool flagsFromMemory = false);

// The recollection slots: ten slots of fifty scene numbers, and a name for each slot.
struct RecollectionData {
  std::array<int32_t, kRecollectionSlotCount * kRecollectionEntries> Slots{};
  std::array<std::string, kRecollectionSlotCount> SlotNames;  // each at most 63 bytes
};
std::vector<uint8_t> EncodeRecollection(const RecollectionData& data,
                                        TextEncoding encoding = TextEncoding::ShiftJis);
// A file of another size is read as far as it goes; the rest stays zero.
RecollectionData DecodeRecollection(std::span<const uint8_t> bytes, TextEncoding encoding = TextEncoding::ShiftJis);

// Where one game's saves live, and the file operations on them. Every write is atomic.
class SaveFolder {
 public:
  // `override` (--save-dir) wins, then $GLOMIX_SAVE_DIR; else the game folder when it is writable
  // and its "save" folder, if any, is a folder inside it (not a link out of it), else
  // $XDG_DATA_HOME/glomix/<maker>/<game> (maker and game made safe as path components; the data
  // folder is in the user's home even without $HOME). Wherever that is, a "save" there that leads
  // out of it holds no slots: none is listed, written or deleted through it.
  void Choose(const std::filesystem::path& override, const std::filesystem::path& gameFolder,
              std::string_view makerSjis, std::string_view gameSjis);
  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path SlotPath(int slot) const;  // <root>/save/saveNN.dat
  std::filesystem::path SystemPath() const { return root_ / "save0.dat"; }
  std::filesystem::path RecollectionPath() const { return root_ / "kaiso.dat"; }

  bool SlotExists(int slot) const;
  // The slots 1-99 that have a file.
  std::vector<int> ExistingSlots() const;
  // Reads a whole file of at most `limit` bytes; false when missing or unreadable.
  static bool ReadFile(const std::filesystem::path& path, size_t limit, std::vector<uint8_t>* out);
  bool WriteSlot(int slot, std::span<const uint8_t> bytes, std::string* error) const;
  // Description and comment of an existing slot; false when it has no file.
  bool ReadSummary(int slot, SlotSummary* out) const;
  // Replaces the comment of an existing slot (cut to 30 bytes); false when there is no such
  // slot or it could not be rewritten.
  bool WriteComment(int slot, std::string_view textSjis, std::string* error,
                    TextEncoding encoding = TextEncoding::ShiftJis) const;
  bool DeleteSlot(int slot) const;

 private:
  static std::filesystem::path ChooseRoot(const std::filesystem::path& override,
                                          const std::filesystem::path& gameFolder, std::string_view makerSjis,
                                          std::string_view gameSjis);

  std::filesystem::path root_;
  bool slotsLeadOut_ = false;
};

// The save data's state that the engine keeps for the run.
struct SaveData {
  SaveFolder Folder;
  RecollectionData Recollection;
  std::array<uint8_t, kSaveTableSize> SaveTable{};  // carried by every slot, zero at start-up
  PageSnapshots Pages;
  int32_t KeptFlag = 0;  // a record word that is only saved and restored
};

// The local date and time and the title, as a slot's description shows them:
// "YYYY/MM/DD hh:mm:ss  title".
std::string SlotDescription(int year, int month, int day, int hour, int minute, int second,
                            std::string_view titleSjis, TextEncoding encoding = TextEncoding::ShiftJis);

// Shrinks an 800 x 600 (or any size) picture of 3-byte pixels to the 160 x 120 thumbnail, each
// thumbnail pixel the average of the source area it covers.
void MakeThumbnail(const uint8_t* pixels, int width, int height, int stride,
                   std::array<uint8_t, kThumbnailBytes>* out);

}  // namespace glomix
