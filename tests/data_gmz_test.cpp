// gmz: script text, pack / list / extract round trips, hostile entry names, the build manifest,
// and a few runs of the binary itself.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "archive_writer.h"
#include "data/archive.h"
#include "engine_harness.h"
#include "gfx/png_file.h"
#include "gmz_commands.h"
#include "picture_test_util.h"

namespace glomix {
namespace {

namespace fs = std::filesystem;
using gmz::Bytes;
using testing::TempFolder;

// Binary mode keeps CR LF byte for byte, so the extracted text can be compared exactly.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parent folders are created first, so one call can place a file deep in a source tree. Binary
// mode keeps "\n" as a single byte.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Lists regular files only, as paths relative to the folder. The list is sorted so comparisons do
// not depend on directory iteration order.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GmzScriptTextTest, LinesBecomeNegatedNulTerminatedLinesAndBack) {
  const struct {
    std::string text;
    std::string lines;  // before negation
    std::string back;
  } cases[] = {
      {"a\nb\n", std::string("a\0b\0", 4), "a\r\nb\r\n"},
      {"a\r\nb", std::string("a\0b\0", 4), "a\r\nb\r\n"},   // no final line end
      {"a\n\nb\n", std::string("a\0\0b\0", 5), "a\r\n\r\nb\r\n"},  // a blank line stays
      {"", "", ""},
      {"\x83\x5C\x83\x74\n", std::string("\x83\x5C\x83\x74\0", 5), "\x83\x5C\x83\x74\r\n"},
  };
  // Both "\n" and "\r\n" end a line, and the last line gets its NUL even without a line end.
  // Converting back always writes "\r\n" after each line.
  for (const auto& c : cases) {
    Bytes entry = gmz::ScriptTextToEntry(c.text);
    Bytes plain = entry;
    // The stored entry is in negated form, so a negated copy is compared with the plain lines
    // while the stored entry itself goes to ScriptEntryToText.
    NegateBytes(&plain);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), c.lines);
    EXPECT_EQ(gmz::ScriptEntryToText(entry), c.back);
  }
}

TEST(GmzArchiveTest, NamesMustFitAndBeDistinct) {
  Bytes out;
  std::string error;
  // 55 characters is the most a layout A name may hold; the 56-character name fails, and the error
  // mentions the limit.
  EXPECT_TRUE(gmz::BuildArchiveBytes(ArchiveLayout::A, {{std::string(55, 'A'), {}}}, &out, &error));
  EXPECT_FALSE(gmz::BuildArchiveBytes(ArchiveLayout::A, {{std::string(56, 'A'), {}}}, &out, &error));
  EXPECT_NE(error.find("55"), std::string::npos);
  // Layout B widens its name field to the longest name.
  ASSERT_TRUE(gmz::BuildArchiveBytes(ArchiveLayout::B, {{std::string(40, 'B'), {}}}, &out, &error));
  EXPECT_EQ(out[4], 44);
  // "X" and "x" count as the same name, so the archive is refused.
  EXPECT_FALSE(gmz::BuildArchiveBytes(ArchiveLayout::B, {{"X", {}}, {"x", {}}}, &out, &error));
  // The layout follows the file name, whatever its case or folder: the data archive uses A and the
  // graphics archive B.
  EXPECT_EQ(gmz::LayoutForArchive("out/GZ_DATA2.gmz"), ArchiveLayout::A);
  EXPECT_EQ(gmz::LayoutForArchive("gz_gra.gmz"), ArchiveLayout::B);
}

TEST(GmzArchiveTest, ScriptsPackListAndExtractAsShiftJisText) {
  TempFolder folder;
  const fs::path src = folder.path() / "src";
  // Only main.S is packed with the UTF-8 option; _config.S gets the default options.
  WriteText(src / "main.S", "; start\n\xE3\x81\x82\n\\\n");  // UTF-8 source
  WriteText(src / "_config.S", "TITLE:Demo\nEND\n");
  const fs::path archive = folder.path() / "gz_data.gmz";
  std::string error;
  gmz::PackOptions utf8;
  utf8.utf8Script = true;
  ASSERT_TRUE(gmz::PackArchive(archive, {{src / "main.S", utf8}, {src / "_config.S", {}}}, &error)) << error;

  std::string listing;
  ASSERT_TRUE(gmz::ListArchive(archive, &listing, &error));
  // Entry names are the upper-cased file names without extension, with MAIN listed first.
  EXPECT_EQ(listing.substr(0, 5), "MAIN ");
  EXPECT_NE(listing.find("\n_CONFIG "), std::string::npos);

  ArchiveSet set;
  OpenScriptArchiveSet(folder.path(), &set);
  Bytes main;
  // Lookup by the lower-case name still finds MAIN.
  ASSERT_TRUE(ReadScriptEntryByName(set, "main", &main));
  // 13 bytes: "; start" (7), NUL, the converted character (2), NUL, "\\" (1), NUL. The three-byte
  // UTF-8 source character becomes two stored bytes.
  EXPECT_EQ(std::string(main.begin(), main.end()), std::string("; start\0\x82\xA0\0\\\0", 13));

  // A normal extraction writes .S text with CRLF line ends, one file per entry.
  ASSERT_TRUE(gmz::ExtractArchive(archive, folder.path() / "out", false, &error)) << error;
  EXPECT_EQ(ReadText(folder.path() / "out" / "MAIN.S"), "; start\r\n\x82\xA0\r\n\\\r\n");
  EXPECT_EQ(FilesUnder(folder.path() / "out"), (std::vector<std::string>{"MAIN.S", "_CONFIG.S"}));
  // Raw extraction keeps the stored (negated) bytes, and packs back to the same archive.
  ASSERT_TRUE(gmz::ExtractArchive(archive, folder.path() / "raw", true, &error));
  // The .bin files hold the stored bytes, and packing a .bin stores it as is, so the rebuilt
  // archive must match the first byte for byte.
  ASSERT_TRUE(gmz::PackArchive(folder.path() / "again" / "gz_data.gmz",
                               {{folder.path() / "raw" / "MAIN.bin", {}}, {folder.path() / "raw" / "_CONFIG.bin", {}}},
                               &error));
  EXPECT_EQ(ReadText(folder.path() / "again" / "gz_data.gmz"), ReadText(archive));
}

TEST(GmzArchiveTest, ABadConfigSectionIsRefused) {
  TempFolder folder;
  WriteText(folder.path() / "_config.S", "FONT_SIZE:large\n");
  std::string error;
  // The _config section is checked while packing. A failure writes no archive at all.
  EXPECT_FALSE(gmz::PackArchive(folder.path() / "gz_data.gmz", {{folder.path() / "_config.S", {}}}, &error));
  EXPECT_NE(error.find("not a decimal number"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(folder.path() / "gz_data.gmz"));
}

TEST(GmzArchiveTest, ExtractedFilesStayInsideTheFolderWhateverTheNames) {
  TempFolder folder;
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(gmz::BuildArchiveBytes(ArchiveLayout::B,
                                     {{"../../ESCAPE", {'1'}}, {"/ABS", {'2'}}, {"..", {'3'}}, {"A\\B", {'4'}},
                                      {"CON\x01", {'5'}}},
                                     &bytes, &error));
  // Two records of one name as a damaged or hand-made archive may hold.
  Bytes twice;
  ASSERT_TRUE(gmz::BuildArchiveBytes(ArchiveLayout::B, {{"SAME", {'a'}}, {"SAMF", {'b'}}}, &twice, &error));
  // This write turns the second name's fourth letter from 'F' to 'E', so both records read SAME.
  twice[8 + 40 + 3] = 'E';
  const fs::path hostile = folder.path() / "gz_se0.gmz";
  const fs::path dupes = folder.path() / "gz_se1.gmz";
  std::ofstream(hostile, std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), bytes.size());
  std::ofstream(dupes, std::ios::binary).write(reinterpret_cast<char*>(twice.data()), twice.size());

  const fs::path out = folder.path() / "deep" / "out";
  ASSERT_TRUE(gmz::ExtractArchive(hostile, out, false, &error)) << error;
  ASSERT_TRUE(gmz::ExtractArchive(dupes, out, false, &error)) << error;
  // Per the expected names, '/', '\\' and control bytes become '_', a leading '.' becomes '_', and
  // a second SAME becomes "SAME~2". Every file lands under deep/out, beside the two archives.
  EXPECT_EQ(FilesUnder(folder.path()),
            (std::vector<std::string>{"deep/out/A_B.bin", "deep/out/CON_.bin", "deep/out/SAME.bin",
                                      "deep/out/SAME~2.bin", "deep/out/_..bin", "deep/out/_._.._ESCAPE.bin",
                                      "deep/out/_ABS.bin", "gz_se0.gmz", "gz_se1.gmz"}));
}

TEST(GmzArchiveTest, DamagedArchivesAreReportedNotListedEmpty) {
  TempFolder folder;
  // This 8-byte file must be reported as damaged rather than listed as an empty archive.
  WriteText(folder.path() / "gz_gra.gmz", std::string("\xFF\xFF\xFF\x7F\x20\0\0\0", 8));
  std::string listing, error;
  EXPECT_FALSE(gmz::ListArchive(folder.path() / "gz_gra.gmz", &listing, &error));
  EXPECT_NE(error.find("damaged"), std::string::npos);
  EXPECT_FALSE(gmz::ListArchive(folder.path() / "missing.gmz", &listing, &error));
  // An entry that runs past the end is named, the others still come out.
  Bytes bytes;
  ASSERT_TRUE(gmz::BuildArchiveBytes(ArchiveLayout::B, {{"OK", {'x'}}, {"LONG", {'y'}}}, &bytes, &error));
  // This single byte change makes the LONG entry claim more data than the file holds.
  bytes[8 + 40 + 36] = 9;
  std::ofstream(folder.path() / "gz_se0.gmz", std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), bytes.size());
  // Extraction fails and names LONG, but OK.bin is still written.
  EXPECT_FALSE(gmz::ExtractArchive(folder.path() / "gz_se0.gmz", folder.path() / "out", false, &error));
  EXPECT_NE(error.find("LONG"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder.path() / "out" / "OK.bin"));
}

TEST(GmzArchiveTest, PicturesAndSoundsGoThroughTheConverters) {
  TempFolder folder;
  RgbaImage image;
  image.width = 4;
  image.height = 2;
  // A 4 by 2 RGBA image with every channel 200, except that pixel 0 has alpha 0.
  image.pixels.assign(4 * 2 * 4, 200);
  image.pixels[3] = 0;  // one transparent pixel
  ASSERT_TRUE(WritePng((folder.path() / "chara.png").string(), image));
  std::string error;
  const fs::path archive = folder.path() / "gz_gra.gmz";
  gmz::PackOptions separate;
  separate.maskForm = "separate";
  // The separate mask form stores two entries: the picture, then its mask under the name
  // MaskEntryNameFor gives.
  ASSERT_TRUE(gmz::PackArchive(archive, {{folder.path() / "chara.png", separate}}, &error)) << error;
  ArchiveIndex index;
  ReadArchiveIndexFile(archive, ArchiveLayout::B, &index);
  ASSERT_EQ(index.Count, 2);
  EXPECT_EQ(index.Names[0], "CHARA");
  EXPECT_EQ(index.Names[1], gmz::MaskEntryNameFor("CHARA"));
  // Extraction joins the picture back into a PNG of the original 4 by 2 size.
  ASSERT_TRUE(gmz::ExtractArchive(archive, folder.path() / "out", false, &error)) << error;
  RgbaImage back;
  ASSERT_TRUE(ReadPng((folder.path() / "out" / "CHARA.png").string(), back));
  EXPECT_EQ(back.width, 4);
  EXPECT_EQ(back.height, 2);
  EXPECT_FALSE(gmz::PackArchive(archive, {{folder.path() / "missing.png", {}}}, &error));
  EXPECT_TRUE(fs::exists(archive));  // the old archive stays whole
}

// ---- gmz build.

class GmzBuildTest : public ::testing::Test {
 protected:
  // Builds from src into out; on failure error holds the message, and each test clears it before
  // reading it.
  bool Build() { return gmz::BuildGame(src, out, &error); }
  TempFolder folder;
  fs::path src = folder.path() / "src";
  fs::path out = folder.path() / "out";
  std::string error;
};

TEST_F(GmzBuildTest, WritesEveryArchiveTheManifestNames) {
  WriteText(src / "scripts" / "main.S", "hello\n");
  WriteText(src / "scripts" / "_config.S", "TITLE:Built\n");
  WriteText(src / "scripts" / "notes.txt", "not a script\n");
  WriteText(src / "movies" / "op.bin", "raw");
  WriteText(src / gmz::kManifestName,
            "# the demo\n"
            "gz_data.gmz: scripts/*.S\n"
            "gz_anim.gmz: movies/op.bin   # stored as it is\n");
  ASSERT_TRUE(Build()) << error;
  ArchiveSet set;
  OpenScriptArchiveSet(out, &set);
  // Only *.S files match, so notes.txt is left out.
  EXPECT_EQ(set.Data.Names, (std::vector<std::string>{"_CONFIG", "MAIN"}));  // files in name order
  ArchiveIndex anim;
  ReadArchiveIndexFile(out / "gz_anim.gmz", ArchiveLayout::B, &anim);
  // The raw file is stored under its upper-cased name without extension, and lookup by "op" finds
  // it at index 0.
  EXPECT_EQ(anim.FindEntry("op"), 0);
  // out holds only the archives the manifest names.
  EXPECT_EQ(FilesUnder(out), (std::vector<std::string>{"gz_anim.gmz", "gz_data.gmz"}));
}

// A JPEG is stored as it is, but only one play can show: a four-ink picture is packed, a file that
// cannot be decoded is refused with its entry named.
TEST_F(GmzBuildTest, AJpegPlayCannotDecodeIsRefused) {
  const std::vector<uint8_t> ink = testing::EncodeInkJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 4, 90), JCS_YCCK, true);
  fs::create_directories(src / "pictures");
  std::ofstream(src / "pictures" / "ink.jpg", std::ios::binary).write(reinterpret_cast<const char*>(ink.data()), ink.size());
  WriteText(src / gmz::kManifestName, "gz_gjp.gmz: pictures/*.jpg\n");
  ASSERT_TRUE(Build()) << error;
  // Only the first 40 bytes are written, so this JPEG cannot be decoded and the next build must
  // fail, naming the file and entry BG02.
  std::ofstream(src / "pictures" / "bg02.jpg", std::ios::binary).write(reinterpret_cast<const char*>(ink.data()), 40);
  EXPECT_FALSE(Build());
  EXPECT_NE(error.find("bg02.jpg: entry BG02: the JPEG cannot be decoded ("), std::string::npos) << error;
}

TEST_F(GmzBuildTest, BadManifestsSayWhatIsWrong) {
  WriteText(src / "a.S", "x\n");
  const struct {
    const char* manifest;
    const char* message;
  } cases[] = {
      {"gz_data.gmz: nothing*.S\n", "game.manifest:1: nothing matches nothing*.S"},
      {"\ngz_data.gmz a.S\n", "game.manifest:2: expected"},
      {"../gz_data.gmz: a.S\n", "not an archive file name"},
      {"gz_data.gmz:\n", "no files named"},
      {"gz_bgm.gmz: a.S loop=abc\n", "loop= needs a frame number"},
      {"gz_gra.gmz: a.S mask=round\n", "mask form must be"},
      {"gz_data.gmz: a.S fast\n", "unknown option \"fast\""},
      {"# nothing\n", "names no archive"},
      {"gz_data.gmz: */a.S\n", "wildcards only in the file name"},
  };
  // Each manifest is tried alone with a cleared error, so each message is checked against its own
  // case.
  for (const auto& c : cases) {
    WriteText(src / gmz::kManifestName, c.manifest);
    error.clear();
    EXPECT_FALSE(Build()) << c.manifest;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // None of the failed builds left a data archive behind.
  EXPECT_FALSE(fs::exists(out / "gz_data.gmz"));
  fs::remove(src / gmz::kManifestName);
  // A source folder with no manifest at all also fails.
  EXPECT_FALSE(Build());
}

// A UTF-8 source with text Shift-JIS cannot hold is refused with each place, never packed with "?".
TEST_F(GmzBuildTest, TextShiftJisCannotHoldIsRefusedWithFileLineColumnAndCharacter) {
  const struct {
    const char* file;
    std::string text;
    std::vector<std::string> says;
  } cases[] = {
      {"main.S", "*bg BG01\nこんにちは\xF0\x9F\x98\x80、caf\xC3\xA9\n",
       {"main.S:2:6: character \"\xF0\x9F\x98\x80\" (U+1F600) cannot be written in Shift-JIS",
        "main.S:2:11: character \"\xC3\xA9\" (U+00E9) cannot be written in Shift-JIS"}},
      {"main.S", "ok\n\tab\xFF\n", {"main.S:2:4: byte 0xFF is not UTF-8"}},
      {"\xE2\x98\x83.S", "fine\n",
       {"\xE2\x98\x83.S: the file name cannot be an entry name: character \"\xE2\x98\x83\" (U+2603)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The source tree is cleared so files from earlier cases do not add their own errors.
    fs::remove_all(src);
    WriteText(src / "scripts" / c.file, c.text);
    WriteText(src / gmz::kManifestName, "gz_data.gmz: scripts/*.S utf8\n");
    error.clear();
    EXPECT_FALSE(Build());
    for (const std::string& says : c.says) EXPECT_NE(error.find(says), std::string::npos) << error;
    // One error per line, so the line count shows each bad character or byte was reported exactly
    // once. Columns count characters, not bytes: five three-byte characters put the emoji at
    // column 6, and the tab counts as one.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n') + 1, std::ptrdiff_t(c.says.size())) << error;
    EXPECT_FALSE(fs::exists(out / "gz_data.gmz"));
  }
  // What Shift-JIS holds still builds.
  fs::remove_all(src);
  // Full-width brackets, the full-width space, half-width katakana and the circled digit all have
  // Shift-JIS forms, so this builds.
  WriteText(src / "scripts" / "main.S", "「こんにちは」　ｶﾅ①\n");
  WriteText(src / gmz::kManifestName, "gz_data.gmz: scripts/*.S utf8\n");
  EXPECT_TRUE(Build()) << error;
}

// ---- The binary.

int RunGmzBinary(const std::string& arguments, std::string* output = nullptr) {
  // "2>&1" merges error output into the captured text, so messages on stderr can be checked.
  const std::string command = std::string(glomix::testing::GmzBinary()) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  // Reads until fread returns 0 at the end of the stream.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  // The exit code counts only on a normal exit; a killed process or a failed popen gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GmzBinaryTest, PackListExtractAndExitCodes) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  WriteText(folder.path() / "main.S", "line\n");
  std::string output;
  EXPECT_EQ(RunGmzBinary("pack " + dir + "/gz_data.gmz " + dir + "/main.S"), 0);
  EXPECT_EQ(RunGmzBinary("list " + dir + "/gz_data.gmz", &output), 0);
  // 5 is the stored size of the single line "line" plus its NUL.
  EXPECT_EQ(output, "MAIN 68 5\n");
  EXPECT_EQ(RunGmzBinary("extract " + dir + "/gz_data.gmz " + dir + "/x"), 0);
  EXPECT_EQ(ReadText(folder.path() / "x" / "MAIN.S"), "line\r\n");

  // No arguments or an unknown option exits with 2, a failed operation with 1, and help or version
  // with 0.
  EXPECT_EQ(RunGmzBinary("", &output), 2);
  EXPECT_NE(output.find("Usage: gmz"), std::string::npos);
  EXPECT_EQ(RunGmzBinary("--help", &output), 0);
  EXPECT_NE(output.find("export-bgset GAME_DIR OUT_DIR"), std::string::npos);
  EXPECT_EQ(RunGmzBinary("--version", &output), 0);
  // rfind with position 0 only matches at the start, so this checks the output begins with the
  // prefix.
  EXPECT_EQ(output.rfind("gmz (Glomix) ", 0), 0u);
  EXPECT_EQ(RunGmzBinary("pack " + dir + "/gz_data.gmz --bogus"), 2);
  EXPECT_EQ(RunGmzBinary("list " + dir + "/none.gmz", &output), 1);
  EXPECT_NE(output.find("gmz: cannot open"), std::string::npos);
  // A folder without game.manifest cannot be built, and the message names the manifest.
  EXPECT_EQ(RunGmzBinary("build " + dir + " " + dir + "/out", &output), 1);
  EXPECT_NE(output.find("game.manifest"), std::string::npos);

  // build and lint of the source folder both refuse text Shift-JIS cannot hold.
  WriteText(folder.path() / "src" / "main.S", "\xE2\x9C\x93 done\n");
  WriteText(folder.path() / "src" / gmz::kManifestName, "gz_data.gmz: main.S utf8\n");
  const std::string says = "main.S:1:1: character \"\xE2\x9C\x93\" (U+2713) cannot be written in Shift-JIS";
  // build and lint report the same file:line:column message for the character Shift-JIS cannot
  // hold.
  EXPECT_EQ(RunGmzBinary("build " + dir + "/src " + dir + "/out", &output), 1);
  EXPECT_NE(output.find(says), std::string::npos) << output;
  EXPECT_EQ(RunGmzBinary("lint " + dir + "/src", &output), 1);
  EXPECT_NE(output.find(says), std::string::npos) << output;
}

}  // namespace
}  // namespace glomix
