#include "player/save_data.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "data/settings_store.h"
#include "platform/text_encoding.h"
#include "platform/atomic_file.h"
#include "platform/user_folders.h"
#include "script/expressions.h"
#include "script/script_state.h"
#include "text/message_window.h"

namespace glomix {
namespace {

// Little-endian field writer over a zeroed image of fixed size.
class FieldWriter {
 public:
  explicit FieldWriter(size_t size, TextEncoding encoding = TextEncoding::ShiftJis)
      : bytes_(size, 0), encoding_(encoding) {}
  void Word(size_t at, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(u >> (8 * i));
  }
  template <size_t N>
  void Words(size_t at, const std::array<int32_t, N>& v) {
    for (size_t i = 0; i < N; ++i) Word(at + 4 * i, v[i]);
  }
  template <typename T, size_t N>
  void Bytes(size_t at, const std::array<T, N>& v) {
    static_assert(sizeof(T) == 1);
    std::memcpy(bytes_.data() + at, v.data(), N);
  }
  // A text cut to `field - 1` bytes so that its NUL fits; `full` lets it fill the field. UTF-8 text
  // is cut at a character boundary.
  void Text(size_t at, size_t field, std::string_view text, bool full = false) {
    const size_t room = full ? field : field - 1;
    if (encoding_ == TextEncoding::Utf8) {
      const std::string kept = CutAtCharBoundary(encoding_, text, room);
      std::memcpy(bytes_.data() + at, kept.data(), kept.size());
      return;
    }
    std::memcpy(bytes_.data() + at, text.data(), std::min(text.size(), room));
  }
  void Bytes(size_t at, const uint8_t* v, size_t count) { std::memcpy(bytes_.data() + at, v, count); }
  void Byte(size_t at, uint8_t v) { bytes_[at] = v; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  TextEncoding encoding_;
};

class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  int32_t Word(size_t at) const {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t{bytes_[at + i]} << (8 * i);
    return static_cast<int32_t>(u);
  }
  template <size_t N>
  void Words(size_t at, std::array<int32_t, N>* v) const {
    for (size_t i = 0; i < N; ++i) (*v)[i] = Word(at + 4 * i);
  }
  template <typename T, size_t N>
  void Bytes(size_t at, std::array<T, N>* v) const {
    static_assert(sizeof(T) == 1);
    std::memcpy(v->data(), bytes_.data() + at, N);
  }
  void Bytes(size_t at, uint8_t* v, size_t count) const { std::memcpy(v, bytes_.data() + at, count); }
  uint8_t Byte(size_t at) const { return bytes_[at]; }
  // Up to the first NUL or the end of the field, whichever comes first.
  std::string Text(size_t at, size_t field) const {
    const char* p = reinterpret_cast<const char*>(bytes_.data() + at);
    return std::string(p, strnlen(p, field));
  }

 private:
  std::span<const uint8_t> bytes_;
};

bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// The page's readings at the end of the names block, as many as fit whole.
void WritePageRubies(FieldWriter& w, size_t at, size_t end, const std::vector<PageRuby>& rubies) {
  const size_t countAt = at++;
  uint8_t count = 0;
  for (const PageRuby& ruby : rubies) {
    if (ruby.reading.empty()) continue;  // an empty length ends the list
    const size_t length = std::min<size_t>(ruby.reading.size(), 255);
    if (count == 255 || at + 3 + length > end || !InRange(ruby.line, 0, kPageLines - 1) ||
        !InRange(ruby.column, 0, kPagePlaces)) {
      break;
    }
    w.Byte(at, static_cast<uint8_t>(ruby.line));
    w.Byte(at + 1, static_cast<uint8_t>(ruby.column));
    w.Byte(at + 2, static_cast<uint8_t>(length));
    for (size_t i = 0; i < length; ++i) w.Byte(at + 3 + i, static_cast<uint8_t>(ruby.reading[i]));
    at += 3 + length;
    ++count;
  }
  w.Byte(countAt, count);
}

// A reading that would stand off the page or run past the block ends the list, as an empty one does.
std::vector<PageRuby> ReadPageRubies(const FieldReader& r, size_t at, size_t end) {
  std::vector<PageRuby> rubies;
  const int count = r.Byte(at++);
  for (int n = 0; n < count && at + 3 <= end; ++n) {
    PageRuby ruby{r.Byte(at + 1), r.Byte(at), {}};
    const size_t length = r.Byte(at + 2);
    if (length == 0 || at + 3 + length > end || ruby.line >= kPageLines || ruby.column > kPagePlaces) break;
    for (size_t i = 0; i < length; ++i) ruby.reading.push_back(static_cast<char>(r.Byte(at + 3 + i)));
    rubies.push_back(std::move(ruby));
    at += 3 + length;
  }
  return rubies;
}

// ---- Page lines: 100 bytes each in the file's blocks, up to 400 of a UTF-8 game in memory.

// How many bytes of a page line carry text or, with `colors`, a colour index.
int UsedLineBytes(const uint8_t* text, const uint8_t* colors) {
  int used = kPageLineBytes;
  while (used > 0 && text[used - 1] == 0 && (colors == nullptr || colors[used - 1] == 0)) --used;
  return used;
}

// The bytes of a long line that the file's line keeps: the whole characters that fit.
int SlotLineCut(TextEncoding encoding, const uint8_t* text) {
  int at = 0;
  for (int next = 0; (next = at + CharLength(encoding, text + at, static_cast<size_t>(kPageLineBytes - at))) <= kSlotLineBytes;) {
    at = next;
  }
  return at;
}

// The records of the long lines block (see kLongLinesTag).
struct LongLinesBlock {
  std::vector<uint8_t> records;
  uint32_t count = 0;
};

// Writes the lines of a page (`colors`: the current page's colours, else null) into the file's
// blocks at `textAt` and `colorsAt`; a line longer than the file's goes to `block` whole as well.
void WritePageLines(FieldWriter& w, TextEncoding encoding, int page, const uint8_t* text, const uint8_t* colors,
                    size_t textAt, size_t colorsAt, LongLinesBlock* block) {
  for (int line = 0; line < kPageLines; ++line) {
    const uint8_t* lineText = text + line * kPageLineBytes;
    const uint8_t* lineColors = colors ? colors + line * kPageLineBytes : nullptr;
    const int used = UsedLineBytes(lineText, lineColors);
    const int kept = used <= kSlotLineBytes ? kSlotLineBytes : SlotLineCut(encoding, lineText);
    w.Bytes(textAt + line * kSlotLineBytes, lineText, static_cast<size_t>(kept));
    if (lineColors) w.Bytes(colorsAt + line * kSlotLineBytes, lineColors, static_cast<size_t>(kept));
    if (used <= kSlotLineBytes) continue;
    std::vector<uint8_t>& r = block->records;
    r.insert(r.end(), {static_cast<uint8_t>(page), static_cast<uint8_t>(line), static_cast<uint8_t>(used),
                       static_cast<uint8_t>(used >> 8)});
    r.insert(r.end(), lineText, lineText + used);
    if (lineColors) r.insert(r.end(), lineColors, lineColors + used);
    ++block->count;
  }
}

void ReadPageLines(const FieldReader& r, size_t at, uint8_t* page) {
  std::fill_n(page, kPageTextBytes, 0);
  for (int line = 0; line < kPageLines; ++line) {
    r.Bytes(at + line * kSlotLineBytes, page + line * kPageLineBytes, kSlotLineBytes);
  }
}

bool HasLongLinesTag(std::span<const uint8_t> block) {
  return block.size() >= kLongLinesTagSize && std::equal(kLongLinesTag, kLongLinesTag + kLongLinesTagSize, block.begin());
}

// A line of the long lines block, pointing into the file's bytes.
struct LongLine {
  int page = 0, line = 0;
  std::span<const uint8_t> text, colors;
};

// The lines of a long lines block (the file's bytes after the thumbnail); false when the block is
// damaged: no tag, a line off the pages, a length out of range, or bytes missing or left over.
bool ReadLongLines(std::span<const uint8_t> block, std::vector<LongLine>* out) {
  constexpr size_t kHead = kLongLinesTagSize + 4;
  if (block.size() < kHead || !HasLongLinesTag(block)) return false;
  const FieldReader r(block);
  const uint32_t count = static_cast<uint32_t>(r.Word(kLongLinesTagSize));
  size_t at = kHead;
  for (uint32_t n = 0; n < count; ++n) {
    if (block.size() - at < 4) return false;
    LongLine line;
    line.page = r.Byte(at);
    line.line = r.Byte(at + 1);
    const size_t length = r.Byte(at + 2) | size_t{r.Byte(at + 3)} << 8;
    const size_t stored = line.page == 0 ? 2 * length : length;
    if (line.page > kPageSnapshotCount || line.line >= kPageLines || length == 0 || length > kPageLineBytes ||
        block.size() - at - 4 < stored) {
      return false;
    }
    line.text = block.subspan(at + 4, length);
    if (line.page == 0) line.colors = block.subspan(at + 4 + length, length);
    out->push_back(line);
    at += 4 + stored;
  }
  return at == block.size();
}

}  // namespace

std::vector<uint8_t> EncodeSlot(const SlotContents& slot, TextEncoding encoding) {
  namespace O = SlotOffset;
  FieldWriter w(kSlotFileSize, encoding);
  w.Text(O::Description, 94, slot.Description);  // bytes 94 and 95 stay 0
  w.Text(O::Comment, 32, slot.Comment.substr(0, std::min(slot.Comment.size(), kSlotCommentMax)));
  w.Bytes(O::BankF, slot.F);
  w.Bytes(O::SaveTable, slot.SaveTable);
  w.Words(O::V, slot.V);
  w.Words(O::S, slot.S);
  w.Bytes(O::ReadMarks, slot.ReadMarks);
  w.Bytes(O::BankT, slot.T);
  w.Words(O::Record, slot.Record);
  w.Bytes(O::Backlog, slot.Backlog);
  w.Bytes(O::LineBuffer, slot.LineBuffer);
  // The names block, in this order: the ninth call stack name's last byte is then overwritten by
  // the current script's name.
  for (int i = 0; i < 9; ++i) w.Text(O::Names + NamesOffset::CallStack + 30 * i, 30, slot.CallStackNames[i]);
  w.Text(O::Names + NamesOffset::CurrentScript, 30, slot.CurrentScriptName);
  w.Text(O::Names + NamesOffset::LoadedScript, 30, slot.LoadedScriptName, true);
  w.Text(O::Names + NamesOffset::Background, 30, slot.BackgroundName);
  // The sprite set and the speaker may fill their fields: a NUL or the next field ends them.
  w.Text(O::Names + NamesOffset::SpriteSet, 60, slot.SpriteSetText, true);
  w.Text(O::Names + NamesOffset::Overlay, 30, slot.OverlayName);
  w.Text(O::Names + NamesOffset::RecordedScene, 30, slot.RecordedScene);
  w.Text(O::Names + NamesOffset::LoopingEffect, 30, slot.LoopingEffectName);
  w.Text(O::Names + NamesOffset::LastVoice, 30, slot.LastVoiceName);
  w.Text(O::Names + NamesOffset::Speaker, 20, slot.SpeakerName, true);
  WritePageRubies(w, O::Names + NamesOffset::PageRuby, O::Names + NamesOffset::End, slot.PageRubies);
  for (int i = 0; i < 10; ++i) w.Text(O::NameSlots + 64 * i, 64, slot.NameSlots[i]);
  LongLinesBlock longLines;
  WritePageLines(w, encoding, 0, slot.PageText.data(), slot.PageColors.data(), O::PageText, O::PageColors, &longLines);
  const PageSnapshots& p = slot.Snapshots;
  for (int i = 0; i < kPageSnapshotCount; ++i) {
    WritePageLines(w, encoding, 1 + i, p.Text.data() + i * kPageTextBytes, nullptr,
                   O::SnapshotText + i * kPageLines * kSlotLineBytes, 0, &longLines);
  }
  w.Words(O::SnapshotS023, p.S023);
  w.Words(O::SnapshotS080, p.S080);
  w.Words(O::SnapshotS090, p.S090);
  w.Bytes(O::SnapshotStage, p.StageText);
  w.Bytes(O::SnapshotVoices, p.VoiceNames);
  w.Words(O::SnapshotNovel, p.NovelLayout);
  w.Bytes(O::Thumbnail, slot.Thumbnail);
  std::vector<uint8_t> bytes = w.Take();
  if (longLines.count == 0) return bytes;
  bytes.insert(bytes.end(), kLongLinesTag, kLongLinesTag + kLongLinesTagSize);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(longLines.count >> (8 * i)));
  bytes.insert(bytes.end(), longLines.records.begin(), longLines.records.end());
  return bytes;
}

bool DecodeSlot(std::span<const uint8_t> bytes, SlotContents* out, std::string* error) {
  namespace O = SlotOffset;
  namespace W = RecordWord;
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  // Bytes after the thumbnail are a long lines block or do not belong to a slot.
  const auto after = bytes.size() > kSlotFileSize ? bytes.subspan(kSlotFileSize) : std::span<const uint8_t>();
  if (bytes.size() < kSlotFileSize || (!after.empty() && !HasLongLinesTag(after))) {
    return fail("the file holds " + std::to_string(bytes.size()) + " bytes instead of " +
                std::to_string(kSlotFileSize));
  }
  std::vector<LongLine> longLines;
  if (!after.empty() && !ReadLongLines(after, &longLines)) return fail("the long page lines after the picture are damaged");
  const FieldReader r(bytes);
  std::array<int32_t, W::Count> record{};
  r.Words(O::Record, &record);
  // Only what would break play is refused: positions outside the script, counts outside their
  // stores, a screen the frame loop does not serve after a load, waits that never end. Values a
  // script may set freely (the read line S025, a colour index) load as they are.
  struct Check {
    const char* what;
    int32_t value, low, high;
  };
  const int32_t size = record[W::ScriptSize];
  const int32_t count = record[W::BacklogCount];
  const bool countInRange = InRange(count, 0, kBacklogRecords);
  const Check checks[] = {
      {"the call depth", record[W::CallDepth], 0, kCallStackSize},
      {"the script size", size, 0, kScriptBufferSize},
      {"the read position", record[W::ResumePos], 0, std::max(size, 0)},
      {"the line start", record[W::LineStart], 0, std::max(size, 0)},
      {"the line position", record[W::LinePos], 0, kLineBufferSize - 1},
      // A game is saved in play, with the text window shown (0) or hidden (1).
      {"the screen mode", record[W::ScreenMode], 0, 1},
      {"the timed wait", record[W::WaitTicks], 0, kLongestTimedWait},
      {"the character delay", record[W::CharDelay], 0, kLongestTimedWait},
      {"the text column", record[W::TextColumn], 0, kLargestTextPlace},
      {"the text row", record[W::TextRow], 0, kLargestTextPlace},
      {"the backlog count", count, 0, kBacklogRecords},
      {"the backlog length", record[W::BacklogLen], countInRange ? count * kBacklogRecordSize : 0,
       countInRange ? count * kBacklogRecordSize + kBacklogRecordSize - 1 : -1},
      // Pages taken over the whole play; the ring keeps the last fifty of them.
      {"the page count", record[W::SnapshotCount], 0, INT32_MAX},
  };
  for (const Check& c : checks) {
    if (!InRange(c.value, c.low, c.high)) {
      return fail(std::string(c.what) + " " + std::to_string(c.value) + " is out of range");
    }
  }
  for (int i = 0; i < record[W::CallDepth]; ++i) {
    if (!InRange(record[W::CallStack + i], 0, kScriptBufferSize)) {
      return fail("a return position " + std::to_string(record[W::CallStack + i]) + " is out of range");
    }
  }

  SlotContents& s = *out;
  s.Description = r.Text(O::Description, 94);
  s.Comment = r.Text(O::Comment, kSlotCommentMax);
  r.Bytes(O::BankF, &s.F);
  r.Bytes(O::SaveTable, &s.SaveTable);
  r.Words(O::V, &s.V);
  r.Words(O::S, &s.S);
  r.Bytes(O::ReadMarks, &s.ReadMarks);
  r.Bytes(O::BankT, &s.T);
  s.Record = record;
  r.Bytes(O::Backlog, &s.Backlog);
  r.Bytes(O::LineBuffer, &s.LineBuffer);
  s.LineBuffer.back() = 0;
  // The ninth call stack name ends where the current script's name begins.
  for (int i = 0; i < 9; ++i) s.CallStackNames[i] = r.Text(O::Names + 30 * i, i == 8 ? 29 : 30);
  s.CurrentScriptName = r.Text(O::Names + NamesOffset::CurrentScript, 30);
  s.LoadedScriptName = r.Text(O::Names + NamesOffset::LoadedScript, 30);
  s.BackgroundName = r.Text(O::Names + NamesOffset::Background, 30);
  s.SpriteSetText = r.Text(O::Names + NamesOffset::SpriteSet, 60);
  s.OverlayName = r.Text(O::Names + NamesOffset::Overlay, 30);
  s.RecordedScene = r.Text(O::Names + NamesOffset::RecordedScene, 30);
  s.LoopingEffectName = r.Text(O::Names + NamesOffset::LoopingEffect, 30);
  s.LastVoiceName = r.Text(O::Names + NamesOffset::LastVoice, 30);
  s.SpeakerName = r.Text(O::Names + NamesOffset::Speaker, 20);
  s.PageRubies = ReadPageRubies(r, O::Names + NamesOffset::PageRuby, O::Names + NamesOffset::End);
  for (int i = 0; i < 10; ++i) s.NameSlots[i] = r.Text(O::NameSlots + 64 * i, 63);
  ReadPageLines(r, O::PageText, s.PageText.data());
  ReadPageLines(r, O::PageColors, s.PageColors.data());
  PageSnapshots& p = s.Snapshots;
  for (int i = 0; i < kPageSnapshotCount; ++i) {
    ReadPageLines(r, O::SnapshotText + i * kPageLines * kSlotLineBytes, p.Text.data() + i * kPageTextBytes);
  }
  // A long line takes the place of the file's line whole.
  auto putLine = [](std::span<const uint8_t> bytes, uint8_t* line) {
    std::copy(bytes.begin(), bytes.end(), line);
    std::fill(line + bytes.size(), line + kPageLineBytes, 0);
  };
  for (const LongLine& l : longLines) {
    uint8_t* page = l.page == 0 ? s.PageText.data() : p.Text.data() + (l.page - 1) * kPageTextBytes;
    putLine(l.text, page + l.line * kPageLineBytes);
    if (l.page == 0) putLine(l.colors, s.PageColors.data() + l.line * kPageLineBytes);
  }
  r.Words(O::SnapshotS023, &p.S023);
  r.Words(O::SnapshotS080, &p.S080);
  r.Words(O::SnapshotS090, &p.S090);
  r.Bytes(O::SnapshotStage, &p.StageText);
  r.Bytes(O::SnapshotVoices, &p.VoiceNames);
  r.Words(O::SnapshotNovel, &p.NovelLayout);
  p.Count = record[W::SnapshotCount];
  r.Bytes(O::Thumbnail, &s.Thumbnail);
  return true;
}

namespace {
constexpr size_t kSystemChecksumAt = kSystemFileSize - 4;
}  // namespace

bool IsSystemData(std::span<const uint8_t> file) {
  if (file.size() < kSystemFileSize) return false;
  const uint32_t stored = static_cast<uint32_t>(FieldReader(file).Word(kSystemChecksumAt));
  return Crc32Update(file.data(), kSystemChecksumAt, kSystemDataSeed) == stored;
}

std::vector<uint8_t> MergeSystemData(std::span<const uint8_t> file, const SystemBanks& banks,
                                     int32_t* spriteChangeCount, bool startUp, bool* rebuilt,
                                     bool flagsFromMemory) {
  constexpr size_t kE = 0, kCG = 128, kCGBytes = 508, kSpriteWord = 636, kR = 640, kMarks = 896,
                   kChecksum = kSystemChecksumAt;
  const bool valid = IsSystemData(file);
  if (rebuilt) *rebuilt = !valid;
  // A missing or damaged file merges as all zero, and the read marks start again.
  std::vector<uint8_t> merged(kSystemFileSize, 0);
  if (valid) std::copy_n(file.begin(), kSystemFileSize, merged.begin());
  else banks.ReadMarks->Clear();

  auto orInto = [&](size_t at, auto& bank, size_t count) {
    for (size_t i = 0; i < count; ++i) bank.bytes[i] |= merged[at + i];
  };
  if (!flagsFromMemory) {
    orInto(kE, *banks.E, banks.E->bytes.size());
    orInto(kCG, *banks.CG, banks.CG->bytes.size());
    orInto(kR, *banks.R, banks.R->bytes.size());
  }
  orInto(kMarks, *banks.ReadMarks, banks.ReadMarks->bytes.size());
  // The word after the CG bank merges like its bits at start-up, then follows memory.
  int32_t spriteWord = FieldReader(merged).Word(kSpriteWord);
  if (startUp) *spriteChangeCount |= spriteWord;
  spriteWord = *spriteChangeCount;

  FieldWriter w(kSystemFileSize);
  w.Bytes(kE, banks.E->bytes);
  w.Bytes(kCG, banks.CG->bytes);  // 500 bytes; the rest of the 508 stays zero
  static_assert(sizeof(banks.CG->bytes) <= kCGBytes);
  w.Word(kSpriteWord, spriteWord);
  w.Bytes(kR, banks.R->bytes);   // 250 bytes of the 256
  w.Bytes(kMarks, banks.ReadMarks->bytes);
  std::vector<uint8_t> out = w.Take();
  const uint32_t sum = Crc32Update(out.data(), kChecksum, kSystemDataSeed);
  FieldWriter tail(4);
  tail.Word(0, static_cast<int32_t>(sum));
  const std::vector<uint8_t> sumBytes = tail.Take();
  std::copy(sumBytes.begin(), sumBytes.end(), out.begin() + kChecksum);
  return out;
}

std::vector<uint8_t> EncodeRecollection(const RecollectionData& data, TextEncoding encoding) {
  FieldWriter w(kRecollectionFileSize, encoding);
  w.Words(0, data.Slots);
  for (int i = 0; i < kRecollectionSlotCount; ++i) {
    w.Text(4 * data.Slots.size() + kRecollectionNameSize * i, kRecollectionNameSize, data.SlotNames[i]);
  }
  return w.Take();
}

RecollectionData DecodeRecollection(std::span<const uint8_t> bytes, TextEncoding encoding) {
  std::vector<uint8_t> whole(kRecollectionFileSize, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), whole.size()), whole.begin());
  const FieldReader r(whole);
  RecollectionData data;
  r.Words(0, &data.Slots);
  for (int i = 0; i < kRecollectionSlotCount; ++i) {
    // A name that fills its field ends inside it: its NUL stays in the field and no two-byte
    // character is left without its second byte.
    data.SlotNames[i] = CutAtCharBoundary(
        encoding, r.Text(4 * data.Slots.size() + kRecollectionNameSize * i, kRecollectionNameSize),
        kRecollectionNameSize - 1);
  }
  return data;
}

void SaveFolder::Choose(const std::filesystem::path& override, const std::filesystem::path& gameFolder,
                        std::string_view makerSjis, std::string_view gameSjis) {
  root_ = ChooseRoot(override, gameFolder, makerSjis, gameSjis);
  // Whichever folder holds the saves, its "save" folder must be a folder inside it: a link there
  // (a game archive can carry one, a save folder may be copied from anywhere) would have slots
  // written wherever it points.
  slotsLeadOut_ = !FolderStaysInside(root_, root_ / "save");
}

std::filesystem::path SaveFolder::ChooseRoot(const std::filesystem::path& override,
                                             const std::filesystem::path& gameFolder, std::string_view makerSjis,
                                             std::string_view gameSjis) {
  if (!override.empty()) return override;
  // The same as --save-dir, for runs started by other programs (test suites above all).
  if (const char* dir = std::getenv("GLOMIX_SAVE_DIR"); dir && dir[0] != 0) return dir;
  // A game folder whose "save" leads out of it is passed over for the data folder.
  if (::access(gameFolder.c_str(), W_OK | X_OK) == 0 && FolderStaysInside(gameFolder, gameFolder / "save")) {
    return gameFolder;
  }
  return UserDataFolder() / "glomix" / SafePathComponent(makerSjis) / SafePathComponent(gameSjis);
}

std::filesystem::path SaveFolder::SlotPath(int slot) const {
  char name[16];
  std::snprintf(name, sizeof name, "save%02d.dat", slot);
  return root_ / "save" / name;
}

bool SaveFolder::SlotExists(int slot) const {
  std::error_code ec;
  return !slotsLeadOut_ && slot >= kFirstSlot && slot <= kLastSlot && std::filesystem::is_regular_file(SlotPath(slot), ec);
}

std::vector<int> SaveFolder::ExistingSlots() const {
  std::vector<int> slots;
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    if (SlotExists(slot)) slots.push_back(slot);
  }
  return slots;
}

bool SaveFolder::ReadFile(const std::filesystem::path& path, size_t limit, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(limit + 1, 0);  // one byte more, so a longer file shows as longer
  in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(out->size()));
  out->resize(static_cast<size_t>(in.gcount()));
  return !in.bad();
}

bool SaveFolder::WriteSlot(int slot, std::span<const uint8_t> bytes, std::string* error) const {
  if (slot < kFirstSlot || slot > kLastSlot) {
    if (error) *error = "no such slot";
    return false;
  }
  if (slotsLeadOut_) {
    if (error) {
      *error = (root_ / "save").string() + " is not a folder inside " + root_.string() +
               " (a link out of it, or a file): no game is saved through it";
    }
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(root_ / "save", ec);
  return WriteFileAtomically(SlotPath(slot), bytes, error);
}

bool SaveFolder::ReadSummary(int slot, SlotSummary* out) const {
  std::vector<uint8_t> head;
  if (!SlotExists(slot) || !ReadFile(SlotPath(slot), 128, &head)) return false;
  head.resize(128, 0);
  const FieldReader r(head);
  out->Description = r.Text(SlotOffset::Description, 94);
  out->Comment = r.Text(SlotOffset::Comment, kSlotCommentMax);
  return true;
}

bool SaveFolder::WriteComment(int slot, std::string_view textSjis, std::string* error, TextEncoding encoding) const {
  std::vector<uint8_t> bytes;
  if (!SlotExists(slot) || !ReadFile(SlotPath(slot), kLongestSlotFile, &bytes) || bytes.size() < 128) {
    if (error) *error = "there is no saved game in that slot";
    return false;
  }
  std::fill_n(bytes.begin() + SlotOffset::Comment, 32, 0);
  const std::string kept = encoding == TextEncoding::Utf8 ? CutAtCharBoundary(encoding, textSjis, kSlotCommentMax)
                                                          : std::string(textSjis.substr(0, kSlotCommentMax));
  std::memcpy(bytes.data() + SlotOffset::Comment, kept.data(), kept.size());
  return WriteFileAtomically(SlotPath(slot), bytes, error);
}

bool SaveFolder::DeleteSlot(int slot) const {
  std::error_code ec;
  return SlotExists(slot) && std::filesystem::remove(SlotPath(slot), ec);
}

std::string SlotDescription(int year, int month, int day, int hour, int minute, int second,
                            std::string_view titleSjis, TextEncoding encoding) {
  char head[64];
  std::snprintf(head, sizeof head, "%04d/%02d/%02d %02d:%02d:%02d  ", year, month, day, hour, minute, second);
  std::string text = head;
  if (encoding == TextEncoding::Utf8) return CutAtCharBoundary(encoding, text + CutAtCharBoundary(encoding, titleSjis, 63), 93);
  text.append(titleSjis.substr(0, std::min<size_t>(titleSjis.size(), 63)));
  return text.substr(0, std::min<size_t>(text.size(), 93));
}

void MakeThumbnail(const uint8_t* pixels, int width, int height, int stride,
                   std::array<uint8_t, kThumbnailBytes>* out) {
  out->fill(0);
  if (!pixels || width <= 0 || height <= 0) return;
  for (int ty = 0; ty < kThumbnailHeight; ++ty) {
    const int y0 = ty * height / kThumbnailHeight;
    const int y1 = std::max(y0 + 1, (ty + 1) * height / kThumbnailHeight);
    for (int tx = 0; tx < kThumbnailWidth; ++tx) {
      const int x0 = tx * width / kThumbnailWidth;
      const int x1 = std::max(x0 + 1, (tx + 1) * width / kThumbnailWidth);
      uint32_t sum[3] = {0, 0, 0};
      for (int y = y0; y < y1 && y < height; ++y) {
        const uint8_t* p = pixels + static_cast<size_t>(y) * stride + x0 * 3;
        for (int x = x0; x < x1 && x < width; ++x, p += 3) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
      const uint32_t n = static_cast<uint32_t>((std::min(y1, height) - y0) * (std::min(x1, width) - x0));
      uint8_t* t = out->data() + (static_cast<size_t>(ty) * kThumbnailWidth + tx) * 3;
      for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(n ? sum[c] / n : 0);
    }
  }
}

}  // namespace glomix
