// Archive indexes of both layouts, damaged indexes, lookups, entry reads and the CD folder.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "archive_writer.h"
#include "data/archive.h"
#include "engine_harness.h"

namespace glomix {
namespace {

using gmz::ArchiveEntry;
using gmz::Bytes;
using testing::TempFolder;

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Archive(ArchiveLayout layout, const std::vector<ArchiveEntry>& entries) {
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(gmz::BuildArchiveBytes(layout, entries, &bytes, &error)) << error;
  return bytes;
}

void Put32(Bytes* b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

ArchiveIndex IndexOf(const Bytes& bytes, ArchiveLayout layout) {
  MemorySource source(bytes);
  ArchiveIndex index;
  ReadArchiveIndex(source, layout, &index);
  return index;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(ArchiveIndexTest, BothLayoutsReadNamesOffsetsAndSizesInFileOrder) {
  for (ArchiveLayout layout : {ArchiveLayout::A, ArchiveLayout::B}) {
    const Bytes bytes = Archive(layout, {{"Bg01", Text("hello")}, {"se_\x83\x5c", Text("xy")}});
    const ArchiveIndex index = IndexOf(bytes, layout);
    ASSERT_EQ(index.Count, 2);
    EXPECT_EQ(index.Names[0], "BG01");
    // The trail byte 0x5C of a two-byte character stays; ASCII letters go upper case.
    EXPECT_EQ(index.Names[1], "SE_\x83\x5c");
    EXPECT_EQ(index.Sizes[0], 5);
    EXPECT_EQ(index.Sizes[1], 2);
    EXPECT_EQ(std::string(bytes.begin() + index.Offsets[0], bytes.begin() + index.Offsets[0] + 5), "hello");
    EXPECT_EQ(index.NameWidth, layout == ArchiveLayout::B ? 32 : 0);
  }
}

TEST(ArchiveIndexTest, LayoutARecordsAreSixtyFourBytes) {
  const Bytes bytes = Archive(ArchiveLayout::A, {{"A", Text("1")}, {"B", Text("22")}});
  ASSERT_EQ(bytes.size(), 4u + 2 * 64 + 3);
  EXPECT_EQ(bytes[4 + 64], 'B');
  EXPECT_EQ(bytes[4 + 64 + 56], 4 + 2 * 64 + 1);  // offset of B
}

TEST(ArchiveIndexTest, LookupIgnoresCaseAndTheFirstDuplicateWins) {
  Bytes bytes = Archive(ArchiveLayout::B, {{"MAIN", Text("first")}, {"XMAIN", Text("second")}});
  std::memcpy(&bytes[8 + 40], "MAIN\0", 5);  // the second record becomes a second MAIN
  const ArchiveIndex index = IndexOf(bytes, ArchiveLayout::B);
  ASSERT_EQ(index.Count, 2);
  EXPECT_EQ(index.FindEntry("main"), 0);
  EXPECT_EQ(index.FindEntry("Main"), 0);
  EXPECT_EQ(index.FindEntry("mai"), -1);
  // A lower-case trail byte in the query is not upper-cased either: 0x83 'a' stays itself.
  ArchiveIndex sjis;
  sjis.Names = {UpperCaseSjis("\x83\x61x")};
  EXPECT_EQ(sjis.Names[0], "\x83\x61X");
  EXPECT_EQ(sjis.FindEntry("\x83\x61x"), 0);
  EXPECT_EQ(sjis.FindEntry("\x83\x41x"), -1);
}

// The first position of `name` by walking every name, as the lookup table must answer.
int FirstPositionByScan(const ArchiveIndex& index, const std::string& name) {
  const std::string upper = UpperCaseSjis(name);
  for (size_t i = 0; i < index.Names.size(); ++i)
    if (index.Names[i] == upper) return static_cast<int>(i);
  return -1;
}

// Thousands of names, as a large game's picture archives hold: the table's answers (first
// duplicate, letter case, near misses, names that collide in it) agree with a walk over the
// names, also after the index is read again or changed by hand.
TEST(ArchiveIndexTest, LookupTableAgreesWithAWalkOverTheNames) {
  std::vector<ArchiveEntry> entries;
  for (int i = 0; i < 6000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, i % 2 ? "ev%04d" : "C%05d", i);
    entries.push_back({name, Text("x")});
  }
  entries.push_back({"\x83\x61\x83\x62", Text("s")});
  Bytes bytes = Archive(ArchiveLayout::B, entries);
  // Every 500th record becomes a second copy of the record before it.
  for (int i = 500; i < 6000; i += 500) std::memcpy(&bytes[8 + i * 40], &bytes[8 + (i - 1) * 40], 32);
  ArchiveIndex index = IndexOf(bytes, ArchiveLayout::B);
  ASSERT_EQ(index.Count, 6001);

  std::vector<std::string> queries = {"ev0001", "EV5999", "c00000", "C05998", "\x83\x61\x83\x62", "\x83\x41\x83\x62",
                                      "C0000", "C000000", "", "EV0499", "c00500"};
  for (int i = 0; i < 6000; i += 7) queries.push_back(index.Names[i]);
  for (const std::string& query : queries) EXPECT_EQ(index.FindEntry(query), FirstPositionByScan(index, query)) << query;
  EXPECT_EQ(index.FindEntry("EV0499"), 499);
  EXPECT_EQ(index.FindEntry("c00500"), -1);  // its record was overwritten by EV0499's

  // Changed by hand after reading: the new name is found, the old ones still are.
  index.Names.push_back("LATE");
  EXPECT_EQ(index.FindEntry("late"), 6001);
  EXPECT_EQ(index.FindEntry("EV0001"), 1);
  BuildNameLookup(&index);
  EXPECT_EQ(index.FindEntry("late"), 6001);

  // Read again from a small index: nothing of the large one is found any more.
  const Bytes smallBytes = Archive(ArchiveLayout::B, {{"ONE", Text("1")}});
  MemorySource small(smallBytes);
  ReadArchiveIndex(small, ArchiveLayout::B, &index);
  EXPECT_EQ(index.FindEntry("ONE"), 0);
  EXPECT_EQ(index.FindEntry("EV0001"), -1);
  EXPECT_EQ(index.FindEntry("LATE"), -1);
}

TEST(ArchiveIndexTest, DamagedIndexesGiveAnEmptyIndex) {
  const Bytes good = Archive(ArchiveLayout::B, {{"A", Text("abc")}, {"B", Text("de")}});
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  };
  const Case cases[] = {
      {"negative count", 0, -1},
      {"huge count", 0, 0x7FFFFFFF},
      {"count past the records", 0, 3 + static_cast<int32_t>(good.size() / 40)},
      {"negative name width", 4, -8},
      {"name width past the file", 4, 0x7FFFFFF0},
      {"name width that makes the records overrun", 4, static_cast<int32_t>(good.size())},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    Put32(&bytes, c.at, c.value);
    const ArchiveIndex index = IndexOf(bytes, ArchiveLayout::B);
    EXPECT_EQ(index.Count, 0) << c.what;
    EXPECT_TRUE(index.Names.empty()) << c.what;
  }
  Bytes a = Archive(ArchiveLayout::A, {{"A", Text("abc")}});
  Put32(&a, 0, 1000);
  EXPECT_EQ(IndexOf(a, ArchiveLayout::A).Count, 0);
  EXPECT_EQ(IndexOf(Bytes{1, 0}, ArchiveLayout::A).Count, 0);  // shorter than the count itself
}

TEST(ArchiveIndexTest, NameWidthZeroAndNamesWithoutTerminator) {
  // Width 0: records of offset and size only; the names are empty.
  Bytes zero(8 + 8 + 3, 0);
  Put32(&zero, 0, 1);
  Put32(&zero, 4, 0);
  Put32(&zero, 8, 16);
  Put32(&zero, 12, 3);
  ArchiveIndex index = IndexOf(zero, ArchiveLayout::B);
  ASSERT_EQ(index.Count, 1);
  EXPECT_EQ(index.Names[0], "");
  EXPECT_EQ(index.Sizes[0], 3);
  // A name that fills its whole field ends at the field, not in the offset after it.
  Bytes full(8 + 12 + 1, 0);
  Put32(&full, 0, 1);
  Put32(&full, 4, 4);
  std::memcpy(&full[8], "abcd", 4);
  Put32(&full, 12, 20);
  Put32(&full, 16, 1);
  index = IndexOf(full, ArchiveLayout::B);
  ASSERT_EQ(index.Count, 1);
  EXPECT_EQ(index.Names[0], "ABCD");
}

TEST(ArchiveIndexTest, CountZeroIsAnEmptyIndexAndAMissingFileHasNoName) {
  EXPECT_EQ(IndexOf(Archive(ArchiveLayout::B, {}), ArchiveLayout::B).Count, 0);
  TempFolder folder;
  ArchiveIndex index;
  ReadArchiveIndexFile(folder.path() / "nothing.gmz", ArchiveLayout::B, &index);
  EXPECT_TRUE(index.FileName.empty());
  EXPECT_EQ(index.FindEntry("A"), -1);
}

TEST(ArchiveEntryTest, ReadsEntriesAndRefusesOnesOutsideTheFile) {
  TempFolder folder;
  Bytes bytes = Archive(ArchiveLayout::B, {{"GOOD", Text("12345")}, {"PAST", Text("67")}, {"NEG", Text("8")}});
  // PAST: size runs one byte past the end. NEG: negative offset.
  Put32(&bytes, 8 + 40 + 36, 4);
  Put32(&bytes, 8 + 80 + 32, -5);
  WriteFile(folder.path() / "gz_se0.gmz", bytes);
  ArchiveIndex index;
  ReadArchiveIndexFile(folder.path() / "gz_se0.gmz", ArchiveLayout::B, &index);
  ASSERT_EQ(index.Count, 3);
  Bytes entry;
  ASSERT_TRUE(ReadEntry(index, 0, &entry));
  EXPECT_EQ(entry, Text("12345"));
  EXPECT_FALSE(ReadEntry(index, 1, &entry));
  EXPECT_TRUE(entry.empty());
  EXPECT_FALSE(ReadEntry(index, 2, &entry));
  EXPECT_FALSE(ReadEntry(index, 3, &entry));
  EXPECT_FALSE(ReadEntry(index, -1, &entry));
}

TEST(ScriptArchiveTest, EntriesAreNegatedAndTheSecondArchiveWins) {
  TempFolder folder;
  WriteFile(folder.path() / "gz_data.gmz",
            Archive(ArchiveLayout::A, {{"MAIN", gmz::ScriptTextToEntry("old\n")},
                                       {"ONLY1", gmz::ScriptTextToEntry("one\n")}}));
  WriteFile(folder.path() / "gz_data2.gmz",
            Archive(ArchiveLayout::A, {{"MAIN", gmz::ScriptTextToEntry("new\r\nline 2\n")}}));
  ArchiveSet set;
  OpenScriptArchiveSet(folder.path(), &set);
  Bytes text;
  ASSERT_TRUE(ReadScriptEntryByName(set, "main", &text));
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("new\0line 2\0", 11));
  ASSERT_TRUE(ReadScriptEntryByName(set, "only1", &text));
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("one\0", 4));
  EXPECT_FALSE(ReadScriptEntryByName(set, "nothing", &text));
  // The stored bytes are 256 - b; NUL stays NUL.
  Bytes stored = gmz::ScriptTextToEntry("A");
  EXPECT_EQ(stored, (Bytes{static_cast<uint8_t>(256 - 'A'), 0}));
}

TEST(ScriptArchiveTest, AMissingSecondArchiveLeavesItsIndexEmpty) {
  TempFolder folder;
  WriteFile(folder.path() / "gz_data.gmz", Archive(ArchiveLayout::A, {{"MAIN", {}}}));
  ArchiveSet set;
  OpenScriptArchiveSet(folder.path(), &set);
  EXPECT_EQ(set.Data.Count, 1);
  EXPECT_TRUE(set.Data2.FileName.empty());
  Bytes text{1};
  EXPECT_TRUE(ReadScriptEntryByName(set, "MAIN", &text));  // an empty entry loads
  EXPECT_TRUE(text.empty());
}

// ---- The CD folder.

class CdFallbackTest : public ::testing::Test {
 protected:
  void Make(const std::filesystem::path& path) { WriteFile(path, Archive(ArchiveLayout::B, {{"X", Text("x")}})); }
  bool Open(const CdFallbackCounts& counts, const std::string& cdDir, bool disc = false) {
    set = ArchiveSet{};
    return OpenArchiveSet(game, counts, cdDir, &set, [disc](const std::filesystem::path&) { return disc; });
  }
  TempFolder folder;
  std::filesystem::path game = folder.path() / "game";
  std::filesystem::path cd = folder.path() / "cd";
  ArchiveSet set;
};

TEST_F(CdFallbackTest, ArchivesBesideTheGameNeedNoCd) {
  Make(game / "gz_gra.gmz");
  Make(game / "gz_se0.gmz");
  EXPECT_TRUE(Open({}, "NULL"));
  EXPECT_EQ(set.Gra[0].FileName, (game / "gz_gra.gmz").string());
  EXPECT_EQ(set.Se[0].Count, 1);
  EXPECT_TRUE(set.Gra[1].FileName.empty());
  EXPECT_TRUE(set.Bgm.FileName.empty());
}

TEST_F(CdFallbackTest, FirstGraphicsArchiveMissingEverywhereFails) {
  std::filesystem::create_directories(game);
  Make(cd / "gz_gra2.gmz");
  CdFallbackCounts counts;
  counts.Gra = 3;
  EXPECT_FALSE(Open(counts, cd.string() + "/"));
  EXPECT_EQ(set.Gra[1].FileName, (cd / "gz_gra2.gmz").string());
}

TEST_F(CdFallbackTest, EachArchiveFollowsItsCount) {
  std::filesystem::create_directories(game);
  for (const char* name : {"gz_gra.gmz", "gz_gra2.gmz", "gz_gra3.gmz", "gz_gjp.gmz", "gz_wav1.gmz",
                           "gz_wav2.gmz", "gz_se0.gmz", "gz_se1.gmz", "gz_ogg1.gmz", "gz_bgm.gmz",
                           "gz_anim.gmz", "gz_anim2.gmz"})
    Make(cd / name);
  CdFallbackCounts counts;
  counts.Gra = 2;  // gz_gra.gmz and gz_gra2.gmz, not gz_gra3.gmz
  counts.Wav = 1;
  counts.Se = 1;
  counts.Ogg = 1;
  counts.Anim = 1;
  const std::string cdDir = cd.string() + "/";
  EXPECT_TRUE(Open(counts, cdDir));
  EXPECT_FALSE(set.Gra[0].FileName.empty());
  EXPECT_FALSE(set.Gra[1].FileName.empty());
  EXPECT_TRUE(set.Gra[2].FileName.empty());
  EXPECT_TRUE(set.Gjp.FileName.empty());  // GZD_GJP 0
  EXPECT_FALSE(set.Wav[0].FileName.empty());
  EXPECT_TRUE(set.Wav[1].FileName.empty());
  EXPECT_FALSE(set.Se[0].FileName.empty());
  EXPECT_TRUE(set.Se[1].FileName.empty());
  EXPECT_TRUE(set.Ogg[0].FileName.empty());  // not an optical disc
  EXPECT_FALSE(set.Bgm.FileName.empty());    // music always may come from the CD
  EXPECT_FALSE(set.Anim[0].FileName.empty());
  EXPECT_TRUE(set.Anim[1].FileName.empty());

  counts.Gjp = 1;
  counts.Anim = 2;
  EXPECT_TRUE(Open(counts, cdDir, /*disc=*/true));
  EXPECT_EQ(set.Ogg[0].FileName, (cd / "gz_ogg1.gmz").string());
  EXPECT_FALSE(set.Gjp.FileName.empty());
  EXPECT_FALSE(set.Anim[1].FileName.empty());
}

TEST_F(CdFallbackTest, CdPathIsTheFolderWithoutOneBackslashFollowedByTheName) {
  // No separator is put in: "cd\" loses its backslash and the name is appended to "cd".
  std::filesystem::create_directories(game);
  Make(folder.path() / "cdgz_gra.gmz");
  CdFallbackCounts counts;
  counts.Gra = 1;
  EXPECT_TRUE(Open(counts, cd.string() + "\\"));
  EXPECT_EQ(set.Gra[0].FileName, (folder.path() / "cdgz_gra.gmz").string());
  // A relative CD folder is taken from the game folder, never from the current directory.
  Make(game / "discgz_gra.gmz");
  EXPECT_TRUE(Open(counts, "disc"));
  EXPECT_EQ(set.Gra[0].FileName, (game / "discgz_gra.gmz").string());
  EXPECT_EQ(CdFolderFromSetting("Q:\\\\"), "Q:\\");
  EXPECT_EQ(CdFolderFromSetting("NULL"), "NULL");
}

TEST(OpticalDiscTest, OrdinaryFoldersAreNotDiscs) {
  TempFolder folder;
  EXPECT_FALSE(IsOpticalDiscFolder(folder.path()));
  EXPECT_FALSE(IsOpticalDiscFolder(folder.path() / "missing"));
}

}  // namespace
}  // namespace glomix
