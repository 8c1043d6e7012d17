// The "_config" section: line rules, each kind of key, the NAME table, reading from the archives.
#include <gtest/gtest.h>

#include <fstream>

#include "archive_writer.h"
#include "data/config_section.h"
#include "data/game_config.h"
#include "engine_harness.h"

namespace glomix {
namespace {

// Each line gets a trailing NUL, the form ParseConfigSection reads: {"A:1", "B"} gives "A:1\0B\0"
// (6 bytes), and an empty list gives an empty image.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string image;
  for (std::string_view line : lines) {
    image += line;
    image += '\0';
  }
  return image;
}

// Every call parses into a fresh GameConfig, so each test starts from default values; problems is
// optional and collects one message per rejected value.
GameConfig Parse(std::initializer_list<std::string_view> lines, std::vector<std::string>* problems = nullptr) {
  GameConfig config;
  ParseConfigSection(Lines(lines), &config, problems);
  return config;
}

TEST(GameConfigTest, EachKindOfKey) {
  const GameConfig c = Parse({
      "title:My Game, Part 2",      // key upper-cased, value keeps its case, first field only
      "FONT_NAME:\x82\x6c\x82\x72 Gothic",
      "FONT_SIZE:24",
      "TXW_OFS_X: -12 ",            // blanks around a number
      "CFG_VOL1:10:20",             // ':' separates fields like ','
      "CFG_WM_WIN:1,2,3",           // a missing field is 0
      "CFG_RIGHT_CLICK:1,2,3,4,5,6,7,8,9,10,11,12,13",
      "CFG_GRA:sys_cfg1,sys_cfg2",
      "VOLUME3:77",
      "PANEL_BASE:100,200",
      "GZD_GRA:2",
      "LOG_LINES:9",
  });
  // The key "title" still matches because keys are upper-cased, and the value stops at the first
  // ',', so only "My Game" is kept.
  EXPECT_EQ(c.TITLE, "My Game");
  // The value's bytes pass through unaltered, including those above 0x7F.
  EXPECT_EQ(c.FONT_NAME, "\x82\x6c\x82\x72 Gothic");
  EXPECT_EQ(c.FONT_SIZE, 24);
  EXPECT_EQ(c.TXW_OFS_X, -12);
  // The digit at the end of CFG_VOL1 picks the element, counting from 1, so it fills CFG_VOL[0];
  // VOLUME3 below fills VOLUME[2] the same way.
  EXPECT_EQ(c.CFG_VOL[0], (std::array<int32_t, 2>{10, 20}));
  EXPECT_EQ(c.CFG_WM_WIN, (std::array<int32_t, 4>{1, 2, 3, 0}));
  EXPECT_EQ(c.CFG_RIGHT_CLICK[11], 12);
  EXPECT_EQ(c.CFG_GRA[0], "sys_cfg1");
  EXPECT_EQ(c.CFG_GRA[1], "sys_cfg2");
  // Only the third element is set; the other three keep their starting 0.
  EXPECT_EQ(c.VOLUME, (std::array<int32_t, 4>{0, 0, 77, 0}));
  EXPECT_EQ(c.PANEL_BASE, (std::array<int32_t, 2>{100, 200}));
  EXPECT_EQ(c.GZD_GRA, 2);
  EXPECT_EQ(c.LOG_LINES, 9);
}

TEST(GameConfigTest, LineRules) {
  const GameConfig c = Parse({
      "; TITLE:comment",
      "*TITLE:command-like",
      "",
      "TITLE without colon",
      "UNKNOWN_KEY:5",
      "TXW_OFS_Y:10",
      "TXW_OFS_Y:20",  // a later line replaces the earlier value
      "CFG_WM_WIN:1,2,3,4",
      "CFG_WM_WIN:9",  // ... the whole value
      "end",
      "TITLE:after the end",
  });
  // The comment line, the '*' line, the line without a colon and everything after "end" are all
  // skipped, so TITLE is never set.
  EXPECT_EQ(c.TITLE, "");
  EXPECT_EQ(c.TXW_OFS_Y, 20);
  // The one-field line resets the last three elements to 0 instead of keeping 2, 3, 4 from the
  // earlier line.
  EXPECT_EQ(c.CFG_WM_WIN, (std::array<int32_t, 4>{9, 0, 0, 0}));
}

TEST(GameConfigTest, EveryValueStartsEmpty) {
  const GameConfig c = Parse({});
  EXPECT_EQ(c.FONT_SIZE, 0);
  EXPECT_EQ(c.TITLE, "");
  EXPECT_FALSE(c.NAME[0].Defined);
}

TEST(GameConfigTest, NumbersThatAreNotDecimalReadZeroAndAreReported) {
  std::vector<std::string> problems;
  // Each bad value reads as 0 and adds one problem: "big" has no digits, "0x10" has a hex prefix,
  // and 99999999999 is above the int32 maximum 2147483647. NP_SZ_X is valid and adds none, giving
  // 3 problems.
  const GameConfig c = Parse({"FONT_SIZE:big", "TXW_SIZE_X:0x10", "TXW_SIZE_Y:99999999999", "NP_SZ_X:7"}, &problems);
  EXPECT_EQ(c.FONT_SIZE, 0);
  EXPECT_EQ(c.TXW_SIZE_X, 0);
  EXPECT_EQ(c.TXW_SIZE_Y, 0);
  EXPECT_EQ(c.NP_SZ_X, 7);
  EXPECT_EQ(problems.size(), 3u);
}

TEST(GameConfigTest, SpeakerTable) {
  std::vector<std::string> problems;
  const GameConfig c = Parse({"NAME:3,Guide,GG0", "NAME:4,Plain,", "NAME:5,Mixed,f9a", "NAME:6,Odd,zG",
                              "NAME:59,Last,000", "NAME:60,Out,GGG", "NAME:-1,Neg,GGG"},
                             &problems);
  EXPECT_TRUE(c.NAME[3].Defined);
  EXPECT_EQ(c.NAME[3].Name, "Guide");
  // Each colour character is a hex digit times 16, with 'G' giving 255 and any other non-hex
  // character 0. The result is stored as B<<16 | G<<8 | R, so "GG0" gives R 255, G 255, B 0.
  EXPECT_EQ(c.NAME[3].Color, 0x00FFFFu);  // R 255, G 255, B 0: yellow
  EXPECT_EQ(c.NAME[4].Color, 0xFFFFFFu);  // empty colour: white
  // "f9a" becomes "F9A", so R = 15*16 = 240, G = 9*16 = 144 and B = 10*16 = 160.
  EXPECT_EQ(c.NAME[5].Color, (10u * 16) << 16 | (9u * 16) << 8 | 15u * 16);  // upper-cased first
  EXPECT_EQ(c.NAME[6].Color, 0x00FF00u);  // 'Z' gives 0, a missing third character 0
  EXPECT_EQ(c.NAME[59].Color, 0u);
  EXPECT_FALSE(c.NAME[0].Defined);
  // Index 59 is accepted and 60 is not, so indexes 0 through 59 fill the table.
  EXPECT_EQ(problems.size(), 2u);  // 60 and -1 are outside the table
}

TEST(GameConfigTest, ALastLineWithoutItsNulStillCounts) {
  GameConfig config;
  // The explicit length 14 keeps the embedded NUL, which a C-string constructor would stop at. The
  // unknown key A is skipped and the final unterminated line is still parsed.
  ParseConfigSection(std::string("A:1\0TITLE:Tail", 14), &config);
  EXPECT_EQ(config.TITLE, "Tail");
}

TEST(GameConfigTest, ReadFromTheScriptArchivesPreferringTheSecond) {
  testing::TempFolder folder;
  // Packs the text as a single _CONFIG entry in layout A and writes it under the given file name.
  auto write = [&](const char* file, const std::string& text) {
    gmz::Bytes bytes;
    std::string error;
    ASSERT_TRUE(gmz::BuildArchiveBytes(ArchiveLayout::A, {{"_CONFIG", gmz::ScriptTextToEntry(text)}}, &bytes, &error));
    std::ofstream(folder.path() / file, std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), bytes.size());
  };
  write("gz_data.gmz", "TITLE:Old\nGAME_ID:one\n");
  ArchiveSet set;
  OpenScriptArchiveSet(folder.path(), &set);
  EXPECT_EQ(ReadGameConfigurationFrom(set).GAME_ID, "one");
  // The CRLF line end is accepted and the '\r' is not kept in the value.
  write("gz_data2.gmz", "TITLE:New\r\n");
  // The set must be reopened so the newly written gz_data2.gmz is seen.
  OpenScriptArchiveSet(folder.path(), &set);
  const GameConfig c = ReadGameConfigurationFrom(set);
  EXPECT_EQ(c.TITLE, "New");
  EXPECT_EQ(c.GAME_ID, "");  // the whole section comes from gz_data2.gmz
  // An empty archive set yields the all-default configuration.
  EXPECT_EQ(ReadGameConfigurationFrom(ArchiveSet{}).TITLE, "");
}

}  // namespace
}  // namespace glomix
