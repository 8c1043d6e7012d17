// Hostile data: extraction that must write fresh files inside its folder, pictures and effect
// entries whose headers claim far more than their bytes can hold, the background export, and
// lint's check of picture entries against their archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "archive_writer.h"
#include "audio/wady.h"
#include "audio/wady_encoder.h"
#include "engine_harness.h"
#include "gfx/compressed_picture.h"
#include "gfx/jpeg_picture.h"
#include "gfx/picture.h"
#include "gfx/picture_encoder.h"
#include "gmz_commands.h"
#include "lint.h"
#include "picture_test_util.h"
#include "stage_test_util.h"

namespace glomix {
namespace {

namespace fs = std::filesystem;
using gmz::Bytes;
using testing::TempFolder;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes SmallPictureEntry() {
  Surface s;
  s.Resize(4, 2);
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = uint8_t(i * 7);
  return EncodeCompressedPicture(s);
}

Bytes SmallWadyEntry() {
  std::vector<int16_t> samples(64);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 300);
  return EncodeEffectWady(samples, 1, 22050);
}

// ---- gmz extract.

// Entries whose names agree in the part that fits a file name (120 bytes) are still told apart.
TEST(AuditExtractTest, LongNamesThatShareTheirStartGetNumberedFiles) {
  TempFolder folder;
  const std::string stem(130, 'L');
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(gmz::BuildArchiveBytes(ArchiveLayout::B,
                                     {{stem + "1", {'1'}}, {stem + "2", {'2'}}, {stem + "3", {'3'}}}, &bytes,
                                     &error));
  WriteBytes(folder.path() / "gz_se0.gmz", bytes);
  const fs::path out = folder.path() / "out";
  ASSERT_TRUE(gmz::ExtractArchive(folder.path() / "gz_se0.gmz", out, false, &error)) << error;
  const std::string kept(120, 'L');
  EXPECT_EQ(ReadText(out / (kept + ".bin")), "1");
  EXPECT_EQ(ReadText(out / (kept + "~2.bin")), "2");
  EXPECT_EQ(ReadText(out / (kept + "~3.bin")), "3");
}

// A link planted in the target folder under an extracted file's name is replaced by the new file;
// the file it points to is not written.
TEST(AuditExtractTest, EveryKindOfFileReplacesALinkInsteadOfWritingThroughIt) {
  TempFolder folder;
  const struct {
    const char* archive;
    const char* entry;
    Bytes data;
    const char* file;
  } cases[] = {
      {"gz_gra.gmz", "PIC", SmallPictureEntry(), "PIC.png"},
      {"gz_se0.gmz", "VOICE", SmallWadyEntry(), "VOICE.wav"},
      {"gz_ogg1.gmz", "SONG", {'O', 'g', 'g', 'S', 0}, "SONG.ogg"},
      {"gz_gjp.gmz", "PHOTO", {0xFF, 0xD8, 0xFF, 0xE0}, "PHOTO.jpg"},
      {"gz_anim.gmz", "BLOB", {1, 2, 3}, "BLOB.bin"},
      {"gz_data.gmz", "MAIN", {0xBF, 0}, "MAIN.S"},
  };
  const fs::path out = folder.path() / "out";
  fs::create_directories(out);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path victim = folder.path() / (std::string("victim_") + c.file);
    WriteBytes(victim, {'k', 'e', 'e', 'p'});
    fs::create_symlink(victim, out / c.file);
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(gmz::BuildArchiveBytes(gmz::LayoutForArchive(c.archive), {{c.entry, c.data}}, &bytes, &error));
    WriteBytes(folder.path() / c.archive, bytes);
    ASSERT_TRUE(gmz::ExtractArchive(folder.path() / c.archive, out, false, &error)) << error;
    EXPECT_EQ(ReadText(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(out / c.file));
    EXPECT_TRUE(fs::is_regular_file(out / c.file));
    EXPECT_GT(fs::file_size(out / c.file), 0u);
  }
  // Nothing but the extracted files is left in the folder (no temporary files).
  int files = 0;
  for (const auto& e : fs::directory_iterator(out)) files += e.is_regular_file() ? 1 : 100;
  EXPECT_EQ(files, int(std::size(cases)));
}

// ---- Pictures and effects whose headers claim more than their bytes hold.

// A run-length picture whose header passes every ratio bound of the two stages, while its data
// (a short stream of one-byte copies) fills only a sliver of it.
Bytes HollowRunLengthPicture(int width, int height) {
  testing::ItemWriter items;
  items.Literal(0);
  for (int i = 0; i < 10; ++i) items.Long(1, 0xFF);  // 40961 zero bytes: one-byte copies of 0
  return testing::CompressedEntry(width, height, kRunLengthStageFlag, items.bytes(), 40000);
}

TEST(AuditPictureBoundsTest, CompressedPicturesMustBeFilledByTheirData) {
  const Surface big = testing::GradientPicture(1000, 900);
  const struct {
    const char* what;
    Bytes entry;
    DecodeResult expected;
  } cases[] = {
      {"more pixels than the cap", testing::CompressedEntry(16384, 16384, 0, testing::NoiseBytes(120)),
       DecodeResult::Rejected},
      {"8000 x 8000 from 49 bytes", HollowRunLengthPicture(8000, 8000), DecodeResult::Rejected},
      {"larger than the stage, data too short", HollowRunLengthPicture(1000, 1000), DecodeResult::Rejected},
      {"small, data too short: decoded as far as it goes", HollowRunLengthPicture(200, 200),
       DecodeResult::Partial},
      {"a real large picture, one stage", EncodeCompressedPictureWithStages(big, 0), DecodeResult::Complete},
      {"a real large picture, every stage",
       EncodeCompressedPictureWithStages(big, kRunLengthStageFlag | kDeltaStageFlag), DecodeResult::Complete},
  };
  for (const auto& c : cases) {
    Surface s(2, 2);
    EXPECT_EQ(DecodeCompressedPicture(c.entry, s), c.expected) << c.what;
    if (c.expected == DecodeResult::Rejected) {
      EXPECT_EQ(s.width, 2) << c.what;
    }
    if (c.expected == DecodeResult::Complete) {
      EXPECT_EQ(s.pixels, big.pixels) << c.what;
    }
  }
  // The engine's loader refuses a damaged picture and keeps the surface.
  Surface kept(3, 3);
  EXPECT_FALSE(DecodePictureEntry(HollowRunLengthPicture(8000, 8000), kept));
  EXPECT_EQ(kept.width, 3);
}

// The start-of-frame marker's height and width (baseline or progressive).
void SetJpegSize(Bytes* jpeg, int width, int height) {
  for (size_t i = 2; i + 8 < jpeg->size(); ++i) {
    if ((*jpeg)[i] == 0xFF && ((*jpeg)[i + 1] == 0xC0 || (*jpeg)[i + 1] == 0xC2)) {
      (*jpeg)[i + 5] = uint8_t(height >> 8);
      (*jpeg)[i + 6] = uint8_t(height);
      (*jpeg)[i + 7] = uint8_t(width >> 8);
      (*jpeg)[i + 8] = uint8_t(width);
      return;
    }
  }
  FAIL() << "no start-of-frame marker";
}

TEST(AuditPictureBoundsTest, JpegsClaimingMorePixelsThanTheirBytesAreRefused) {
  const Bytes small = testing::EncodeJpeg(testing::GradientPicture(16, 16));
  ASSERT_LT(small.size(), 1500u);
  const struct {
    int width, height;
  } claims[] = {{8000, 4000}, {4000, 4000}, {20000, 16}};
  for (const auto& c : claims) {
    Bytes lie = small;
    SetJpegSize(&lie, c.width, c.height);
    Surface s(2, 2);
    EXPECT_FALSE(DecodeJpegPicture(lie, s)) << c.width << " x " << c.height;
    EXPECT_FALSE(DecodePictureEntry(lie, s)) << c.width << " x " << c.height;
    EXPECT_EQ(s.width, 2);
  }
  // A real picture larger than the stage still decodes.
  Surface big;
  ASSERT_TRUE(DecodeJpegPicture(testing::EncodeJpeg(testing::NoisePicture(1600, 1200)), big));
  EXPECT_EQ(big.width, 1600);
}

// One mono effect block: `codes` one-byte codes that add 0, so each gives one sample.
Bytes EffectEntry(uint32_t decodedLength, size_t codes) {
  WadyHeader h;
  h.DecodedLength = decodedLength;
  h.Format.FormatTag = 1;
  h.Format.Channels = 1;
  h.Format.SamplesPerSec = 22050;
  h.Format.BlockAlign = 2;
  h.Format.BitsPerSample = 16;
  Bytes entry(kWadyHeaderSize + 10 + codes, 0x01);
  WriteWadyHeader(h, entry.data());
  const uint32_t count = uint32_t(codes);
  std::memcpy(&entry[kWadyHeaderSize + 4], &count, 4);
  entry[kWadyHeaderSize + 8] = 100;  // first sample
  entry[kWadyHeaderSize + 9] = 0;
  return entry;
}

TEST(AuditPictureBoundsTest, EffectsClaimingMoreSamplesThanTheirCodesAreCutBack) {
  const size_t codes = 4096;
  const size_t realBytes = (codes + 1) * 2;
  const auto honest = DecodeEffect(EffectEntry(uint32_t(realBytes), codes));
  ASSERT_TRUE(honest);
  ASSERT_EQ(honest->Pcm.size(), realBytes);
  const struct {
    uint32_t claimed;
    size_t expected;
  } cases[] = {
      {0x7FFFFFFF, realBytes * 2},                       // cut back to the codes and a silent tail
      {uint32_t(realBytes + 100), realBytes + 100},      // a little rounding up is kept
      {100, 100},                                        // shorter than the codes: as the header says
  };
  for (const auto& c : cases) {
    const auto sound = DecodeEffect(EffectEntry(c.claimed, codes));
    ASSERT_TRUE(sound);
    ASSERT_EQ(sound->Pcm.size(), c.expected) << c.claimed;
    const size_t common = std::min(realBytes, c.expected);
    EXPECT_TRUE(std::equal(sound->Pcm.begin(), sound->Pcm.begin() + common, honest->Pcm.begin())) << c.claimed;
    EXPECT_TRUE(std::all_of(sound->Pcm.begin() + common, sound->Pcm.end(), [](uint8_t b) { return b == 0; }));
  }
}

// ---- The composite background export.

class BackgroundExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(game);
    testing::WritePictureArchive(game / "gz_gra.gmz", {{"ABG", testing::Solid(800, 600, 1, 2, 3)}});
    testing::WriteScriptArchive(game / "gz_data.gmz",
                                {{"main", "*sleep 1\n"}, {"_bgset", "$DEBUG_OUT\n:ONE\nABG\n:TWO\nABG\n:END\n"}});
  }
  // Starts the engine on the game as the player (or, with `developer`, the author) would.
  void Start(bool developer) {
    HeadlessHost host;
    host.SetEchoMessages(false);
    testing::RecordingForm form{host, game};
    form.fakeScripts = false;
    form.DeveloperMode = developer;
    host.Attach(&form);
    form.FormCreate();
  }
  TempFolder folder;
  fs::path game = folder.path() / "game";
};

TEST_F(BackgroundExportTest, OnlyDeveloperModeExportsAtStartUp) {
  Start(false);
  EXPECT_FALSE(fs::exists(game / "BMP"));
  Start(true);
  EXPECT_TRUE(fs::is_regular_file(game / "BMP" / "ONE.bmp"));
  EXPECT_TRUE(fs::is_regular_file(game / "BMP" / "TWO.bmp"));

  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--dev"}, &cl, &error)) << error;
  EXPECT_TRUE(cl.developerMode);
  ASSERT_TRUE(ParseCommandLine({"--headless", "g", "--dev"}, &cl, &error)) << error;
  EXPECT_TRUE(cl.developerMode);
  ASSERT_TRUE(ParseCommandLine({"g"}, &cl, &error));
  EXPECT_FALSE(cl.developerMode);
}

TEST_F(BackgroundExportTest, ExportNeverWritesThroughALink) {
  // A file link inside BMP is replaced, not followed.
  fs::create_directories(game / "BMP");
  const fs::path victim = folder.path() / "victim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, game / "BMP" / "ONE.bmp");
  Start(true);
  EXPECT_EQ(ReadText(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(game / "BMP" / "ONE.bmp"));
  EXPECT_EQ(fs::file_size(game / "BMP" / "ONE.bmp"), 54u + 800 * 600 * 3);

  // BMP itself a link to another folder: nothing is written there.
  fs::remove_all(game / "BMP");
  const fs::path elsewhere = folder.path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, game / "BMP");
  Start(true);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(BackgroundExportTest, GmzExportsIntoAGivenFolder) {
  std::ostringstream out, err;
  const fs::path bmp = folder.path() / "out";
  ASSERT_EQ(gmz::RunGmz({"export-bgset", game.string(), bmp.string()}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("2 backgrounds"), std::string::npos) << out.str();
  EXPECT_TRUE(fs::is_regular_file(bmp / "ONE.bmp"));
  EXPECT_TRUE(fs::is_regular_file(bmp / "TWO.bmp"));
  EXPECT_FALSE(fs::exists(game / "BMP"));

  const fs::path link = folder.path() / "link";
  fs::create_directory_symlink(folder.path() / "elsewhere", link);
  fs::create_directories(folder.path() / "elsewhere");
  EXPECT_EQ(gmz::RunGmz({"export-bgset", game.string(), link.string()}, out, err), 1);
  EXPECT_TRUE(fs::is_empty(folder.path() / "elsewhere"));
  EXPECT_EQ(gmz::RunGmz({"export-bgset", (folder.path() / "nothing").string(), bmp.string()}, out, err), 1);
}

// ---- gmz lint: picture entries against their archive.

TEST(AuditLintTest, PictureEntriesOutsideTheirArchiveAreErrors) {
  TempFolder folder;
  testing::WriteScriptArchive(folder.path() / "gz_data.gmz", {{"main", "*sleep 1\n"}});
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(gmz::BuildArchiveBytes(ArchiveLayout::B,
                                     {{"OK", SmallPictureEntry()}, {"PAST", {1}}, {"LONG", {2}}, {"NEG", {3}}},
                                     &bytes, &error));
  const size_t record = size_t(bytes[4]) + 8;
  auto put = [&](size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); };
  put(8 + record * 1 + bytes[4], int32_t(bytes.size()) + 10);  // PAST: offset beyond the end
  put(8 + record * 2 + bytes[4] + 4, 1000000);                 // LONG: size beyond the end
  put(8 + record * 3 + bytes[4], -5);                          // NEG: negative offset
  WriteBytes(folder.path() / "gz_gra.gmz", bytes);

  std::vector<gmz::LintProblem> problems;
  ASSERT_TRUE(gmz::LintGame(folder.path(), &problems, &error)) << error;
  std::vector<std::string> lines;
  for (const auto& p : problems) lines.push_back(gmz::FormatLintProblem(p));
  const auto mentions = [&](const std::string& what) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  EXPECT_EQ(mentions("gz_gra.gmz: error: picture PAST:"), 1);
  EXPECT_EQ(mentions("gz_gra.gmz: error: picture LONG:"), 1);
  EXPECT_EQ(mentions("gz_gra.gmz: error: picture NEG:"), 1);
  EXPECT_EQ(mentions("picture OK"), 0);
  EXPECT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace glomix
