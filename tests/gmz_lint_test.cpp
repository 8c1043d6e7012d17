// gmz lint: each kind of fault in a script is reported once, on its own script and line; the
// demo game lints clean.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "archive_files.h"
#include "archive_writer.h"
#include "data/config_section.h"
#include "engine_harness.h"
#include "gfx/picture_encoder.h"
#include "picture_test_util.h"
#include "gmz_commands.h"
#include "lint.h"
#include "script/script_image.h"

namespace glomix {
namespace {

namespace fs = std::filesystem;
using testing::WriteArchive;

gmz::ArchiveEntry Script(const std::string& name, const std::string& text) {
  return {name, gmz::ScriptTextToEntry(text)};
}

gmz::ArchiveEntry Blob(const std::string& name) { return {name, {1, 2, 3}}; }

// A picture entry play can show (lint decodes every picture).
gmz::ArchiveEntry Picture(const std::string& name) { return {name, EncodeCompressedPicture(Surface(2, 2))}; }

// A game whose main script holds, after a run of lines that are all fine, one of each fault.
void WriteFaultyGame(const fs::path& folder) {
  const std::string main =
      ";lint fixture\n"          // 1
      "*bg BG01\n"               // 2
      ":start\n"                 // 3
      "*go START\n"              // 4
      "*spr C01,-,5\n"           // 5
      "*ovr OFF,1\n"             // 6
      "*chain other:Here\n"      // 7
      "*cv V01\n"                // 8
      "*se SE01\n"               // 9
      "*music 1\n"               // 10
      "*clickmap room1\n"        // 11
      "{(F001=1)door\n"          // 12
      "{window\n"                // 13
      "}\n"                      // 14
      "*switch sw\n"             // 15
      "{:sw(V001==1)\n"          // 16
      "}:sw\n"                   // 17
      "*if (V001==1) *go start\n"  // 18
      "*bogus thing\n"           // 19
      "*go nowhere\n"            // 20
      "*chain other:missing\n"   // 21
      "*call nosuch\n"           // 22
      "*gra A99,3\n"             // 23
      "*se SE99\n"               // 24
      "*music 7\n"               // 25
      "*clickmap room9\n"        // 26
      "{a\n"                     // 27
      "}\n"                      // 28
      "{:blk\n"                  // 29
      "}\n"                      // 30
      + std::string(2048, 'x') + "\n"  // 31
      "\x82\x20 half a character\n"    // 32
      "*if (V001==1) gone\n"     // 33
      "*call $1\n"               // 34
      "*spr C01,B77\n"           // 35
      "{\n";                     // 36
  std::string big;
  while (big.size() <= 262144) big += ";filler\n";
  WriteArchive(folder / "gz_data.gmz", {Script("MAIN", main), Script("OTHER", ":here\n*end\n"),
                                        Script("MAP", ":ROOM1\n1\n*door,0,0,10,10\n"), Script("BIG", big)});
  WriteArchive(folder / "gz_gra.gmz", {Picture("BG01"), Picture("C01"), Picture("MC01")});
  WriteArchive(folder / "gz_se0.gmz", {Blob("SE01")});
  WriteArchive(folder / "gz_ogg1.gmz", {Blob("V01")});
  WriteArchive(folder / "gz_bgm.gmz", {Blob("M01")});
}

TEST(GmzLintTest, ReportsEachFaultOnceAtItsLine) {
  testing::TempFolder folder;
  WriteFaultyGame(folder.path());
  std::vector<gmz::LintProblem> problems;
  std::string error;
  ASSERT_TRUE(gmz::LintGame(folder.path(), &problems, &error)) << error;

  struct Expected {
    const char* where;  // "SCRIPT:LINE: severity"
    const char* what;   // a word of the message
  };
  const std::vector<Expected> expected = {
      {"MAIN:31: error", "2048 bytes"},         {"MAIN:32: error", "Shift-JIS"},
      {"MAIN:19: error", "bogus"},              {"MAIN:20: error", "nowhere"},
      {"MAIN:21: error", "missing in OTHER"},   {"MAIN:22: error", "nosuch"},
      {"MAIN:23: error", "A99"},                {"MAIN:24: error", "SE99"},
      {"MAIN:25: error", "M07"},                {"MAIN:26: error", "room9"},
      {"MAIN:29: error", "}:blk"},              {"MAIN:30: error", "without an open block"},
      {"MAIN:33: error", "gone"},               {"MAIN:34: warning", "$1"},
      {"MAIN:35: error", "B77"},                {"MAIN:36: error", "without a closing"},
      {"BIG:1: error", "262144"},
  };
  std::vector<std::string> lines;
  for (const gmz::LintProblem& problem : problems) lines.push_back(gmz::FormatLintProblem(problem));
  ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(std::string(expected[i].where) + ": ", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(expected[i].what), std::string::npos) << lines[i];
  }

  // The command prints the same lines and fails because there are errors.
  std::ostringstream out, err;
  EXPECT_EQ(gmz::RunGmz({"lint", folder.path().string()}, out, err), 1);
  EXPECT_EQ(out.str().substr(0, lines[0].size() + 1), lines[0] + "\n");
}

// What the engine would miss at run time: a label named only inside the calling line, pictures
// of direct and of the picture tags in text, movie files; a present movie is fine.
TEST(GmzLintTest, ReportsLabelsPicturesAndMoviesThatPlayWouldMiss) {
  testing::TempFolder folder;
  WriteArchive(folder.path() / "gz_data.gmz",
               {Script("MAIN",
                       "*call main:nolabel\n"          // 1
                       "*direct P99,10,0,0\n"          // 2
                       "*direct A01,10,0,0\n"          // 3
                       "*grb B98 L\n"                  // 4
                       "*movie nosuch.mpg\n"           // 5
                       "*movie op.mpg\n"               // 6
                       "*movie ../op.mpg\n"            // 7
                       "Text[gra A94]and [spr b93,R]and [bg A92,2]done\\\n"  // 8
                       "[bg A01][gra A01]\\\n"        // 9
                       "; [gra A91] in a comment\n")}); // 10
  WriteArchive(folder.path() / "gz_gra.gmz", {Picture("A01")});
  std::ofstream(folder.path() / "op.mpg") << "movie";
  std::ofstream(folder.path().parent_path() / "op.mpg") << "outside";
  std::vector<gmz::LintProblem> problems;
  std::string error;
  ASSERT_TRUE(gmz::LintGame(folder.path(), &problems, &error)) << error;
  std::vector<std::string> lines;
  for (const gmz::LintProblem& problem : problems) lines.push_back(gmz::FormatLintProblem(problem));
  const std::vector<std::string> expected = {
      "MAIN:1: error: call: no label :nolabel",
      "MAIN:2: error: no picture P99",
      "MAIN:4: error: no picture B98",
      "MAIN:5: error: movie nosuch.mpg: no such file in the game folder",
      "MAIN:7: error: movie ../op.mpg: no such file in the game folder",
      "MAIN:8: error: no picture A94",
      "MAIN:8: error: no picture b93",
      "MAIN:8: error: no picture A92",
  };
  EXPECT_EQ(lines, expected);
  fs::remove(folder.path().parent_path() / "op.mpg");
}

// A picture that is there but cannot be decoded shows nothing in play: lint decodes every picture
// entry and names each one it cannot; pictures play can show, four-ink JPEGs among them, pass.
TEST(GmzLintTest, PicturesPlayCannotDecodeAreErrors) {
  testing::TempFolder folder;
  WriteArchive(folder.path() / "gz_data.gmz", {Script("MAIN", "*bg INK\n*bg GOOD\n*bg BADJPEG\n*bg CUT\n")});
  const gmz::Bytes ink = testing::EncodeInkJpeg(8, 8, gmz::Bytes(8 * 8 * 4, 40), JCS_CMYK, true);
  gmz::Bytes badJpeg = ink;
  badJpeg.resize(30);  // cut inside its headers
  gmz::Bytes cut = EncodeCompressedPicture(testing::GradientPicture(20, 20));
  cut.resize(cut.size() / 2);
  WriteArchive(folder.path() / "gz_gjp.gmz", {{"INK", ink}, {"BADJPEG", badJpeg}, {"NOTJPEG", Picture("X").data}});
  WriteArchive(folder.path() / "gz_gra.gmz", {Picture("GOOD"), {"CUT", cut}, {"JPEGHERE", ink}});
  std::vector<gmz::LintProblem> problems;
  std::string error;
  ASSERT_TRUE(gmz::LintGame(folder.path(), &problems, &error)) << error;
  std::vector<std::string> lines;
  for (const gmz::LintProblem& problem : problems) lines.push_back(gmz::FormatLintProblem(problem));
  // JPEGs only from gz_gjp.gmz, compressed bitmaps from the others, as play reads them.
  const std::vector<std::string> expected = {
      "gz_gjp.gmz: error: picture BADJPEG: the picture cannot be decoded (",
      "gz_gjp.gmz: error: picture NOTJPEG: the picture cannot be decoded (",
      "gz_gra.gmz: error: picture CUT: the picture cannot be decoded (",
      "gz_gra.gmz: error: picture JPEGHERE: the picture cannot be decoded (",
  };
  ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
}

// Lint keeps each script's labels in a table; it must find exactly what the engine's label
// search finds in the same image: whole label lines, letter case ignored (ASCII bytes only), no
// ':' inside a line, no last line without its NUL.
TEST(GmzLintTest, LabelsAreFoundExactlyAsTheEngineFindsThem) {
  struct Case {
    std::string image;  // the entry's text, NULs included; "*go LABEL" is added in front of it
    std::string label;
  };
  const std::vector<Case> cases = {
      {std::string(":start\0", 7), "START"},
      {std::string(":Start\0", 7), "sTaRt"},
      {std::string(":start now\0", 11), "start"},
      {std::string("text :start\0", 12), "start"},
      {std::string(":\x83\x61b\0", 5), "\x83\x41B"},  // the engine upper-cases a trail byte too
      {std::string(":last", 5), "last"},                  // cut short: no NUL after it
      {std::string(":\0", 2), ""},
      {std::string("::double\0", 9), ":double"},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder;
    std::string text = "*go " + c.label + std::string(1, '\0') + c.image;
    gmz::Bytes entry(text.begin(), text.end());
    NegateBytes(&entry);
    WriteArchive(folder.path() / "gz_data.gmz", {{"MAIN", entry}});
    WriteArchive(folder.path() / "gz_gra.gmz", {Picture("BG01")});
    std::vector<gmz::LintProblem> problems;
    std::string error;
    ASSERT_TRUE(gmz::LintGame(folder.path(), &problems, &error)) << error;
    bool missing = false;
    for (const gmz::LintProblem& problem : problems) missing |= problem.message.find("no label") != std::string::npos;
    const gmz::Bytes image(text.begin(), text.end());
    const bool engineFinds = FindLabel({image.data(), static_cast<int32_t>(image.size())}, c.label) >= 0;
    EXPECT_EQ(missing, !engineFinds) << c.label << " in " << ::testing::PrintToString(c.image);
  }
}

TEST(GmzLintTest, AScriptArchiveThatCannotBeReadIsAnError) {
  for (const std::string& bytes : {std::string(), std::string("\x02\x00\x00\x00MAIN", 8)}) {
    SCOPED_TRACE(bytes.size());
    testing::TempFolder folder;
    std::ofstream(folder.path() / "gz_data.gmz", std::ios::binary) << bytes;
    std::ostringstream out, err;
    EXPECT_EQ(gmz::RunGmz({"lint", folder.path().string()}, out, err), 1);
    EXPECT_EQ(out.str(), "gz_data.gmz: error: the index is cut short or damaged; the game will not start\n");
  }
}

TEST(GmzLintTest, WarningsAloneDoNotFail) {
  testing::TempFolder folder;
  WriteArchive(folder.path() / "gz_data.gmz", {Script("MAIN", "*call $0\n")});
  std::ostringstream out, err;
  EXPECT_EQ(gmz::RunGmz({"lint", folder.path().string()}, out, err), 0);
  EXPECT_EQ(out.str().rfind("MAIN:1: warning: ", 0), 0u) << out.str();
}

TEST(GmzLintTest, SourceTreeIsBuiltAndCheckedByItsScriptLines) {
  testing::TempFolder folder;
  fs::create_directories(folder.path() / "scripts");
  std::ofstream(folder.path() / "game.manifest") << "gz_data.gmz: scripts/*.S\n";
  std::ofstream(folder.path() / "scripts" / "main.S") << ";first\r\n*go away\r\n:here\r\n";
  std::ostringstream out, err;
  EXPECT_EQ(gmz::RunGmz({"lint", folder.path().string()}, out, err), 1);
  EXPECT_EQ(out.str(), "MAIN:2: error: go: no label :away\n");

  std::ostringstream out2, err2;
  EXPECT_EQ(gmz::RunGmz({"lint", (folder.path() / "nothing").string()}, out2, err2), 1);
  EXPECT_NE(err2.str().find("gz_data.gmz"), std::string::npos);
}

// A UTF-8 game's scripts are stored as written (a byte order mark dropped), and a line that is not
// UTF-8 is reported at its line; a Shift-JIS game's same bytes are Shift-JIS faults of their own.
TEST(GmzLintTest, Utf8GameIsStoredUnconvertedAndItsMalformedLinesReported) {
  testing::TempFolder folder;
  fs::create_directories(folder.path() / "scripts");
  std::ofstream(folder.path() / "game.manifest") << "gz_data.gmz: scripts/*.S\n";
  std::ofstream(folder.path() / "scripts" / "_config.S") << "\xEF\xBB\xBFTITLE:Zo\xC3\xAB\nENCODING:UTF-8\nEND\n";
  const std::string good = "Привет, 세계! 你好 \xF0\x9F\x98\x80\\";
  std::ofstream(folder.path() / "scripts" / "main.S")
      << ";first\n" << good << "\nbad \xC3( here\ncut short \xE4\xBD\n\xED\xA0\x80 a surrogate\n";
  std::ostringstream out, err;
  EXPECT_EQ(gmz::RunGmz({"lint", folder.path().string()}, out, err), 1) << err.str();
  EXPECT_EQ(out.str(),
            "MAIN:3: error: not UTF-8 at byte 5 (drawn as U+FFFD)\n"
            "MAIN:4: error: not UTF-8 at byte 11 (drawn as U+FFFD)\n"
            "MAIN:5: error: not UTF-8 at byte 1 (drawn as U+FFFD)\n");

  // The built archive holds the UTF-8 bytes themselves, and the configuration reads its title.
  const fs::path built = folder.path() / "built";
  std::string error;
  ASSERT_TRUE(gmz::BuildGame(folder.path(), built, &error)) << error;
  ArchiveSet archives;
  OpenScriptArchiveSet(built, &archives);
  std::vector<uint8_t> image;
  ASSERT_TRUE(ReadScriptEntryByName(archives, "main", &image));
  const std::string text(image.begin(), image.end());
  EXPECT_NE(text.find(good), std::string::npos);
  const GameConfig config = ReadGameConfigurationFrom(archives);
  EXPECT_EQ(config.ENCODING, TextEncoding::Utf8);
  EXPECT_EQ(config.TITLE, "Zo\xC3\xAB");
}

TEST(GmzLintTest, DemoGameIsClean) {
  const fs::path demo = fs::path(glomix::testing::GmzBinary()).parent_path().parent_path() / "games" / "demo";
  ASSERT_TRUE(fs::exists(demo / "gz_data.gmz")) << demo;
  std::ostringstream out, err;
  EXPECT_EQ(gmz::RunGmz({"lint", demo.string()}, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace glomix
