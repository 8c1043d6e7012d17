// Saved games and system data as files: the slot layout pinned by a hand-written fixture, the
// system data merge, refusing damaged slots, and a write that fails half way.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <functional>
#include <memory>
#include <unistd.h>
#include <fstream>

#include "engine_harness.h"
#include "data/settings_store.h"
#include "player/save_data.h"
#include "script/expressions.h"

namespace glomix {
namespace {

using testing::TempFolder;

void PutWord(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
void PutText(std::vector<uint8_t>& b, size_t at, const char* text) {
  std::memcpy(b.data() + at, text, std::strlen(text));
}
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A slot file written byte by byte at the offsets the format fixes, with a valid record.
std::vector<uint8_t> HandWrittenSlot() {
  std::vector<uint8_t> b(220738, 0);
  PutText(b, 0, "2001/02/03 04:05:06  Chapter");
  PutText(b, 96, "my comment");
  b[128] = 0x81;                  // F0 and F7
  b[256 + 1023] = 0x5A;           // the last byte of the reserved table
  PutWord(b, 1280 + 4 * 7, -7);   // V007
  PutWord(b, 1280 + 4 * 999, 999);
  PutWord(b, 5280 + 4 * 25, 12);  // S025
  PutWord(b, 5280 + 4 * 199, 42);
  b[6080 + 10239] = 0x80;         // read mark 81919
  b[16320 + 1249] = 0x02;         // T9993
  const size_t rec = 17570;
  PutWord(b, rec + 0, 2);         // call depth
  PutWord(b, rec + 4, 111);       // first return position
  PutWord(b, rec + 4 * 13, 1);    // wait state
  PutWord(b, rec + 4 * 17, 6);    // text column
  PutWord(b, rec + 4 * 18, 3);    // text row
  PutWord(b, rec + 4 * 21, 4);    // backlog count
  PutWord(b, rec + 4 * 22, 4 * 70 + 5);
  PutWord(b, rec + 4 * 26, 500);  // resume position
  PutWord(b, rec + 4 * 27, 900);  // script size
  PutWord(b, rec + 4 * 30, 50);   // snapshot count
  PutWord(b, rec + 4 * 63, 0);
  PutText(b, 17826, "first backlog record");
  PutText(b, 31826, "the line");
  const size_t names = 33874;
  PutText(b, names + 0, "caller");
  // A ninth call stack name of 29 bytes: its NUL would be byte 269, where the current name begins.
  PutText(b, names + 240, "NINTHNAMEOFTWENTYNINEBYTES_XX");
  PutText(b, names + 269, "main");
  PutText(b, names + 299, "STORY_WITH_A_NAME_OF_30_BYTES!");  // fills its field, no NUL
  PutText(b, names + 329, "BG01");
  PutText(b, names + 359, "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,.");  // 52 bytes
  PutText(b, names + 419, "OFF");
  PutText(b, names + 449, "SCENE1");
  PutText(b, names + 479, "SEH0RAIN");
  PutText(b, names + 509, "V001");
  PutText(b, names + 539, "Speaker");
  PutText(b, 34898 + 64 * 9, "Title slot");
  PutText(b, 35538 + 100, "page line one");
  b[37538 + 100] = 3;
  b[39538 + 2000 * 49] = 'z';
  PutWord(b, 139538 + 4 * 49, 23);
  PutWord(b, 139738 + 4 * 499, 89);
  PutWord(b, 141738, 90);
  PutText(b, 143738 + 128 * 2, "BG02,SP1");
  PutText(b, 150138 + 256, "V002");
  PutWord(b, 162938 + 4 * 3, 1);
  b[163138] = 11;                 // blue of the top-left thumbnail pixel
  b[220737] = 99;                 // red of the bottom-right one
  return b;
}

TEST(SlotLayout, AHandWrittenFileDecodesFieldByFieldAndEncodesBackToTheSameBytes) {
  const std::vector<uint8_t> bytes = HandWrittenSlot();
  SlotContents slot;
  std::string error;
  ASSERT_TRUE(DecodeSlot(bytes, &slot, &error)) << error;
  EXPECT_EQ(slot.Description, "2001/02/03 04:05:06  Chapter");
  EXPECT_EQ(slot.Comment, "my comment");
  EXPECT_EQ(slot.F[0], 0x81);
  EXPECT_EQ(slot.SaveTable[1023], 0x5A);
  EXPECT_EQ(slot.V[7], -7);
  EXPECT_EQ(slot.V[999], 999);
  EXPECT_EQ(slot.S[25], 12);
  EXPECT_EQ(slot.S[199], 42);
  EXPECT_EQ(slot.ReadMarks[10239], 0x80);
  EXPECT_EQ(slot.T[1249], 0x02);
  EXPECT_EQ(slot.Record[RecordWord::CallDepth], 2);
  EXPECT_EQ(slot.Record[RecordWord::CallStack], 111);
  EXPECT_EQ(slot.Record[RecordWord::WaitState], 1);
  EXPECT_EQ(slot.Record[RecordWord::TextColumn], 6);
  EXPECT_EQ(slot.Record[RecordWord::TextRow], 3);
  EXPECT_EQ(slot.Record[RecordWord::ResumePos], 500);
  EXPECT_EQ(slot.Record[RecordWord::ScriptSize], 900);
  EXPECT_EQ(slot.Snapshots.Count, 50);
  EXPECT_STREQ(slot.Backlog.data(), "first backlog record");
  EXPECT_STREQ(slot.LineBuffer.data(), "the line");
  EXPECT_EQ(slot.CallStackNames[0], "caller");
  EXPECT_EQ(slot.CallStackNames[8], "NINTHNAMEOFTWENTYNINEBYTES_XX");
  EXPECT_EQ(slot.CurrentScriptName, "main");
  EXPECT_EQ(slot.LoadedScriptName, "STORY_WITH_A_NAME_OF_30_BYTES!");
  EXPECT_EQ(slot.BackgroundName, "BG01");
  EXPECT_EQ(slot.SpriteSetText, "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,.");
  EXPECT_EQ(slot.OverlayName, "OFF");
  EXPECT_EQ(slot.RecordedScene, "SCENE1");
  EXPECT_EQ(slot.LoopingEffectName, "SEH0RAIN");
  EXPECT_EQ(slot.LastVoiceName, "V001");
  EXPECT_EQ(slot.SpeakerName, "Speaker");
  EXPECT_EQ(slot.NameSlots[9], "Title slot");
  EXPECT_EQ(slot.PageText[kPageLineBytes], 'p');  // the second line
  EXPECT_EQ(slot.PageColors[kPageLineBytes], 3);
  EXPECT_EQ(slot.Snapshots.Text[kPageTextBytes * 49], 'z');
  EXPECT_EQ(slot.Snapshots.S023[49], 23);
  EXPECT_EQ(slot.Snapshots.S080[499], 89);
  EXPECT_EQ(slot.Snapshots.S090[0], 90);
  EXPECT_STREQ(slot.Snapshots.StageText.data() + 256, "BG02,SP1");
  EXPECT_STREQ(slot.Snapshots.VoiceNames.data() + 256, "V002");
  EXPECT_EQ(slot.Snapshots.NovelLayout[3], 1);
  EXPECT_EQ(slot.Thumbnail[0], 11);
  EXPECT_EQ(slot.Thumbnail[57599], 99);

  const std::vector<uint8_t> again = EncodeSlot(slot);
  ASSERT_EQ(again.size(), bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(again[i], bytes[i]) << "byte " << i;
}

TEST(SlotLayout, TextsLongerThanTheirFieldsAreCutSoTheNextFieldIsUntouched) {
  SlotContents slot;
  slot.Comment = std::string(40, 'c');
  slot.BackgroundName = std::string(40, 'b');
  slot.SpriteSetText = std::string(80, 's');
  slot.OverlayName = "OV";
  slot.SpeakerName = std::string(30, 'p');
  const std::vector<uint8_t> b = EncodeSlot(slot);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[96])), std::string(30, 'c'));
  EXPECT_EQ(b[33874 + 329 + 29], 0);
  EXPECT_EQ(b[33874 + 419], 'O');
  EXPECT_EQ(b[33874 + 559], 0);
}

// The sprite set and the speaker may fill their whole fields (60 and 20 bytes): the next field or
// the zeros after the block end them, as a loaded game's texts of that length come.
TEST(SlotLayout, TheSpriteSetAndTheSpeakerKeepTheirWholeFields) {
  SlotContents slot;
  slot.SpriteSetText = std::string(59, 's') + "!";
  slot.SpeakerName = std::string(19, 'p') + "!";
  slot.OverlayName = "OV";
  auto back = std::make_unique<SlotContents>();
  std::string error;
  ASSERT_TRUE(DecodeSlot(EncodeSlot(slot), back.get(), &error)) << error;
  EXPECT_EQ(back->SpriteSetText, slot.SpriteSetText);
  EXPECT_EQ(back->SpeakerName, slot.SpeakerName);
  EXPECT_EQ(back->OverlayName, "OV");
}

// The page's readings live in the names block's empty end (from byte 559): they come back as they
// were, as many as fit whole when there are too many, and a damaged list never reads past the block.
TEST(SlotLayout, ThePagesReadingsRoundTripWithinTheNamesBlock) {
  constexpr size_t kRubyAt = 33874 + 559, kBlockEnd = 33874 + 1024;
  std::string error;
  auto back = std::make_unique<SlotContents>();
  SlotContents slot;
  slot.SpeakerName = std::string(20, 'p');  // a full speaker field ends where the list begins
  slot.PageRubies = {{2, 1, "\x82\xAB\x82\xE5\x82\xA4"}, {14, 3, "yomi"}};
  ASSERT_TRUE(DecodeSlot(EncodeSlot(slot), back.get(), &error)) << error;
  EXPECT_EQ(back->SpeakerName, slot.SpeakerName);
  ASSERT_EQ(back->PageRubies.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back->PageRubies[i].column, slot.PageRubies[i].column);
    EXPECT_EQ(back->PageRubies[i].line, slot.PageRubies[i].line);
    EXPECT_EQ(back->PageRubies[i].reading, slot.PageRubies[i].reading);
  }

  // 40-byte readings take 43 bytes each: ten fit in the 464 bytes after the count.
  slot.PageRubies.assign(30, PageRuby{2, 1, std::string(40, 'r')});
  const std::vector<uint8_t> bytes = EncodeSlot(slot);
  EXPECT_EQ(bytes[kRubyAt], 10);
  ASSERT_TRUE(DecodeSlot(bytes, back.get(), &error)) << error;
  EXPECT_EQ(back->PageRubies.size(), 10u);

  struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    size_t kept;
  };
  const Damage damages[] = {
      {"a count past the entries", [&](auto& b) { b[kRubyAt] = 255; }, 10},
      {"a length past the block", [&](auto& b) { b[kRubyAt + 1 + 9 * 43 + 2] = 250; }, 9},
      {"a line off the page", [&](auto& b) { b[kRubyAt + 1 + 43] = 20; }, 1},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> damaged = bytes;
    d.apply(damaged);
    ASSERT_TRUE(DecodeSlot(damaged, back.get(), &error)) << d.name << ": " << error;
    EXPECT_EQ(back->PageRubies.size(), d.kept) << d.name;
    for (const PageRuby& ruby : back->PageRubies) EXPECT_LE(ruby.reading.size(), kBlockEnd - kRubyAt) << d.name;
  }
  // An old file, zeros after the speaker, has none.
  ASSERT_TRUE(DecodeSlot(EncodeSlot(SlotContents{}), back.get(), &error)) << error;
  EXPECT_TRUE(back->PageRubies.empty());
}

TEST(SlotLayout, ADamagedOrShortFileIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  };
  const size_t rec = 17570;
  const Case cases[] = {
      {"short", [](auto& b) { b.resize(100000); }, "bytes instead of"},
      {"long", [](auto& b) { b.push_back(0); }, "bytes instead of"},
      {"call depth", [&](auto& b) { PutWord(b, rec, 10); }, "call depth"},
      {"negative call depth", [&](auto& b) { PutWord(b, rec, -1); }, "call depth"},
      {"return position", [&](auto& b) { PutWord(b, rec + 8, 1 << 20); }, "return position"},
      {"script size", [&](auto& b) { PutWord(b, rec + 4 * 27, 262145); }, "script size"},
      {"read position", [&](auto& b) { PutWord(b, rec + 4 * 26, 901); }, "read position"},
      {"line position", [&](auto& b) { PutWord(b, rec + 4 * 28, 2048); }, "line position"},
      {"text column", [&](auto& b) { PutWord(b, rec + 4 * 17, -3); }, "text column"},
      {"text row", [&](auto& b) { PutWord(b, rec + 4 * 18, INT32_MAX); }, "text row"},
      {"screen mode of the map", [&](auto& b) { PutWord(b, rec + 4 * 14, 4); }, "screen mode"},
      {"screen mode 300", [&](auto& b) { PutWord(b, rec + 4 * 14, 300); }, "screen mode"},
      {"negative timed wait", [&](auto& b) { PutWord(b, rec + 4 * 11, -1); }, "timed wait"},
      {"timed wait past a day", [&](auto& b) { PutWord(b, rec + 4 * 11, 1600000); }, "timed wait"},
      {"character delay INT_MIN", [&](auto& b) { PutWord(b, rec + 4 * 12, INT32_MIN); }, "character delay"},
      {"backlog count", [&](auto& b) { PutWord(b, rec + 4 * 21, 201); }, "backlog count"},
      {"backlog length", [&](auto& b) { PutWord(b, rec + 4 * 22, 4 * 70 + 70); }, "backlog length"},
      {"snapshot count", [&](auto& b) { PutWord(b, rec + 4 * 30, -1); }, "page count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = HandWrittenSlot();
    c.damage(bytes);
    SlotContents slot;
    slot.V[0] = 1234;
    std::string error;
    EXPECT_FALSE(DecodeSlot(bytes, &slot, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(slot.V[0], 1234);  // nothing filled in
  }
}

// Values a script sets freely are no damage: the engine writes them, so they must load.
// A UTF-8 page line of more than 100 bytes: its file line keeps the whole characters that fit, and
// the line comes back whole from the long lines block after the thumbnail. A slot whose lines all
// fit has no such block, so its file is the fixed layout as older programs read it; a damaged block
// is refused.
TEST(SlotLayout, LongUtf8LinesFollowTheThumbnailAndComeBackWhole) {
  std::string alphas;
  for (int i = 0; i < 56; ++i) alphas += "\xCE\xB1";  // α
  std::string grins;
  for (int i = 0; i < kPagePlaces; ++i) grins += "\xF0\x9F\x98\x80";
  const std::string line3 = "a" + alphas;  // 113 bytes: the file line keeps 99 of them
  auto slot = std::make_unique<SlotContents>();
  std::memcpy(slot->PageText.data() + 3 * kPageLineBytes, line3.data(), line3.size());
  std::fill_n(slot->PageColors.begin() + 3 * kPageLineBytes, line3.size(), 2);
  std::memcpy(slot->Snapshots.Text.data() + 49 * kPageTextBytes + 19 * kPageLineBytes, grins.data(), grins.size());
  std::memcpy(slot->Snapshots.Text.data(), "short", 5);

  const std::vector<uint8_t> bytes = EncodeSlot(*slot, TextEncoding::Utf8);
  ASSERT_GT(bytes.size(), kSlotFileSize);
  const size_t fileLine3 = 35538 + 3 * 100;
  EXPECT_EQ(std::string(bytes.begin() + fileLine3, bytes.begin() + fileLine3 + 100), line3.substr(0, 99) + '\0');
  EXPECT_EQ(bytes[37538 + 3 * 100 + 98], 2);
  EXPECT_EQ(bytes[37538 + 3 * 100 + 99], 0);
  auto back = std::make_unique<SlotContents>();
  std::string error;
  ASSERT_TRUE(DecodeSlot(bytes, back.get(), &error)) << error;
  EXPECT_TRUE(back->PageText == slot->PageText);
  EXPECT_TRUE(back->PageColors == slot->PageColors);
  EXPECT_TRUE(back->Snapshots.Text == slot->Snapshots.Text);

  auto fits = std::make_unique<SlotContents>();
  std::memcpy(fits->PageText.data(), alphas.data(), 100);
  EXPECT_EQ(EncodeSlot(*fits, TextEncoding::Utf8).size(), kSlotFileSize);

  // The block: tag, count, then the current page's line 3 and the kept page 49's line 19.
  const size_t first = kSlotFileSize + 12, second = first + 4 + 2 * line3.size();
  ASSERT_EQ(bytes.size(), second + 4 + grins.size());
  const std::pair<const char*, std::function<void(std::vector<uint8_t>&)>> damages[] = {
      {"a byte missing", [](auto& b) { b.pop_back(); }},
      {"a byte left over", [](auto& b) { b.push_back(0); }},
      {"a line off the page", [&](auto& b) { b[first + 1] = 20; }},
      {"a page past the kept pages", [&](auto& b) { b[second] = 51; }},
      {"an empty line", [&](auto& b) { b[second + 2] = 0, b[second + 3] = 0; }},
      {"a line longer than a line", [&](auto& b) { b[second + 2] = 0x91, b[second + 3] = 1; }},
      {"one line more than counted", [&](auto& b) { b[kSlotFileSize + 8] = 1; }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> damaged = bytes;
    damage(damaged);
    EXPECT_FALSE(DecodeSlot(damaged, back.get(), &error));
    EXPECT_NE(error.find("long page lines"), std::string::npos) << error;
  }
}

TEST(SlotLayout, ValuesAScriptMaySetLoad) {
  struct Case {
    const char* name;
    size_t at;
    int32_t value;
  };
  const size_t rec = 17570;
  const Case cases[] = {
      {"S025 past the read marks", 5280 + 4 * 25, 81920},
      {"S025 negative", 5280 + 4 * 25, -7},
      {"colour index 300", rec + 4 * 20, 300},
      {"text column past 999", rec + 4 * 17, 5000},
      {"text row past 99", rec + 4 * 18, 400},
      {"the window hidden", rec + 4 * 14, 1},
      {"a wait of an hour", rec + 4 * 11, 65455},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = HandWrittenSlot();
    PutWord(bytes, c.at, c.value);
    auto slot = std::make_unique<SlotContents>();
    std::string error;
    EXPECT_TRUE(DecodeSlot(bytes, slot.get(), &error)) << error;
  }
}

struct SystemFixture {
  BitBank<1024> E;
  BitBank<4000> CG;
  BitBank<2000> R;
  BitBank<81920> ReadMarks;
  SystemBanks banks() { return {&E, &CG, &R, &ReadMarks}; }
};

TEST(SystemData, BitsOnlyAccumulateAndTheFileCarriesAValidChecksum) {
  SystemFixture first;
  first.E.Set(999, true);
  first.CG.Set(3999, true);
  first.R.Set(7, true);
  first.ReadMarks.Set(81919, true);
  int32_t sprites = 5;
  bool rebuilt = false;
  std::vector<uint8_t> file = MergeSystemData({}, first.banks(), &sprites, true, &rebuilt);
  EXPECT_TRUE(rebuilt);  // there was no file, so the read marks started again
  EXPECT_FALSE(first.ReadMarks.Get(81919));
  first.ReadMarks.Set(81919, true);
  file = MergeSystemData(file, first.banks(), &sprites, true, &rebuilt);
  EXPECT_FALSE(rebuilt);
  ASSERT_EQ(file.size(), 11140u);
  EXPECT_EQ(file[124], 0x80);          // E999
  EXPECT_EQ(file[128 + 499], 0x80);    // CG3999
  EXPECT_EQ(file[636], 5);             // the sprite change count
  EXPECT_EQ(file[640], 0x80);          // R7
  EXPECT_EQ(file[896 + 10239], 0x80);  // read mark 81919
  uint32_t sum = 0;
  std::memcpy(&sum, &file[11136], 4);
  EXPECT_EQ(sum, Crc32Update(file.data(), 11136, kSystemDataSeed));

  // A script cleared E999 and set E1; the next merge sets E999 again and keeps E1.
  SystemFixture second;
  second.E.Set(1, true);
  second.ReadMarks.Set(3, true);
  sprites = 9;
  const std::vector<uint8_t> merged = MergeSystemData(file, second.banks(), &sprites, false, &rebuilt);
  EXPECT_FALSE(rebuilt);
  EXPECT_TRUE(second.E.Get(999));
  EXPECT_TRUE(second.E.Get(1));
  EXPECT_TRUE(second.CG.Get(3999));
  EXPECT_TRUE(second.R.Get(7));
  EXPECT_TRUE(second.ReadMarks.Get(81919));
  EXPECT_TRUE(second.ReadMarks.Get(3));
  EXPECT_EQ(sprites, 9);          // not changed after start-up...
  EXPECT_EQ(merged[636], 9);      // ...and written from memory
}

TEST(SystemData, AWrongChecksumRebuildsTheFileAndClearsTheReadMarksButKeepsTheBanks) {
  SystemFixture first;
  first.E.Set(3, true);
  first.ReadMarks.Set(10, true);
  int32_t sprites = 0;
  std::vector<uint8_t> file = MergeSystemData({}, first.banks(), &sprites, true, nullptr);
  file[500] ^= 1;  // damage inside the CG bank

  SystemFixture second;
  second.E.Set(4, true);
  second.ReadMarks.Set(11, true);
  bool rebuilt = false;
  const std::vector<uint8_t> out = MergeSystemData(file, second.banks(), &sprites, false, &rebuilt);
  EXPECT_TRUE(rebuilt);
  EXPECT_FALSE(second.E.Get(3));     // nothing taken from the damaged file
  EXPECT_TRUE(second.E.Get(4));      // the banks in memory stay
  EXPECT_FALSE(second.ReadMarks.Get(11));  // the read marks start again
  EXPECT_EQ(out[0], 0x10);
  uint32_t sum = 0;
  std::memcpy(&sum, &out[11136], 4);
  EXPECT_EQ(sum, Crc32Update(out.data(), 11136, kSystemDataSeed));
}

TEST(RecollectionFile, SlotsAndNamesRoundTripAtTheirOffsets) {
  RecollectionData data;
  data.Slots[0] = 7;
  data.Slots[499] = -2;
  data.SlotNames[9] = "last";
  const std::vector<uint8_t> b = EncodeRecollection(data);
  ASSERT_EQ(b.size(), 2640u);
  EXPECT_EQ(b[0], 7);
  EXPECT_EQ(b[1996], 0xFE);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[2000 + 576])), "last");
  const RecollectionData back = DecodeRecollection(b);
  EXPECT_EQ(back.Slots, data.Slots);
  EXPECT_EQ(back.SlotNames, data.SlotNames);
  // A short file reads as far as it goes.
  EXPECT_EQ(DecodeRecollection(std::span<const uint8_t>(b.data(), 3)).Slots[0], 7);
}

// The file size limit makes the write stop part way with an error, as a full disk would.
TEST(SaveFolderWrites, AWriteThatFailsHalfWayLeavesTheOldSlotWhole) {
  TempFolder folder;
  SaveFolder saves;
  saves.Choose(folder.path(), "/nonexistent", "", "");
  const std::vector<uint8_t> old = EncodeSlot(SlotContents{});
  ASSERT_TRUE(saves.WriteSlot(3, old, nullptr));

  SlotContents changed;
  changed.V.fill(77);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  limited.rlim_cur = 100000;  // under half of a slot
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string error;
  const bool written = saves.WriteSlot(3, EncodeSlot(changed), &error);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadAll(saves.SlotPath(3)), old);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.path() / "save")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(SaveFolderWrites, CommentsAreCutToThirtyBytesAndOnlyWrittenIntoExistingSlots) {
  TempFolder folder;
  SaveFolder saves;
  saves.Choose(folder.path(), "/nonexistent", "", "");
  EXPECT_FALSE(saves.WriteComment(4, "x", nullptr));
  EXPECT_FALSE(saves.SlotExists(4));
  SlotContents slot;
  slot.Description = "2001/01/01 00:00:00  T";
  ASSERT_TRUE(saves.WriteSlot(4, EncodeSlot(slot), nullptr));
  ASSERT_TRUE(saves.WriteComment(4, std::string(40, 'k'), nullptr));
  SlotSummary summary;
  ASSERT_TRUE(saves.ReadSummary(4, &summary));
  EXPECT_EQ(summary.Description, "2001/01/01 00:00:00  T");
  EXPECT_EQ(summary.Comment, std::string(30, 'k'));
  EXPECT_EQ(ReadAll(saves.SlotPath(4)).size(), 220738u);
  EXPECT_EQ(saves.ExistingSlots(), std::vector<int>{4});
  EXPECT_TRUE(saves.DeleteSlot(4));
  EXPECT_TRUE(saves.ExistingSlots().empty());
}

// Without HOME (a service, a cron job, `env -i`) the saves and the settings still go to the
// user's own home, from the password database, never to the shared temporary folder.
TEST(SaveFolderWrites, WithoutHomeTheDataFolderIsStillInTheUsersHome) {
  TempFolder game;
  game.Touch("save", "a file, so the game folder is passed over");
  testing::ScopedEnvironmentVariable noSaveDir("GLOMIX_SAVE_DIR", std::nullopt), noData("XDG_DATA_HOME", std::nullopt),
      noConfig("XDG_CONFIG_HOME", std::nullopt);
  const passwd* user = getpwuid(getuid());
  ASSERT_TRUE(user && user->pw_dir);
  const std::filesystem::path home = user->pw_dir;
  for (const std::optional<std::string> variable : {std::optional<std::string>(), std::optional<std::string>(""),
                                                    std::optional<std::string>("relative/home")}) {
    SCOPED_TRACE(variable.value_or("(unset)"));
    testing::ScopedEnvironmentVariable homeVariable("HOME", variable);
    SaveFolder saves;
    saves.Choose("", game.path(), "Maker", "Game");
    EXPECT_EQ(saves.Root(), home / ".local" / "share" / "glomix" / "Maker" / "Game");
    EXPECT_EQ(SettingsStorePath("Maker", "Game"), home / ".config" / "glomix" / "Maker" / "Game.ini");
  }
}

TEST(SaveFolderWrites, TheGameFolderWhenWritableElseAFolderPerMakerAndGame) {
  TempFolder game, data;
  testing::ScopedEnvironmentVariable noSaveDir("GLOMIX_SAVE_DIR", std::nullopt), dataHome("XDG_DATA_HOME", data.path().string());
  SaveFolder saves;
  saves.Choose("", game.path(), "Maker", "Game");
  EXPECT_EQ(saves.Root(), game.path());
  std::filesystem::permissions(game.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  saves.Choose("", game.path(), "Ma/ker", "..");
  if (::access(game.path().c_str(), W_OK) != 0) {  // root may write anywhere
    EXPECT_EQ(saves.Root(), data.path() / "glomix" / "Ma_ker" / "_.");
  }
  saves.Choose("/chosen", game.path(), "Maker", "Game");
  EXPECT_EQ(saves.Root(), "/chosen");
  std::filesystem::permissions(game.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

}  // namespace
}  // namespace glomix
