// Pictures by name from the graphics archives, JPEG decoding, and the movie entry layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "data/data_faults.h"
#include "engine_harness.h"
#include "gfx/animation_entry.h"
#include "gfx/jpeg_picture.h"
#include "gfx/picture.h"
#include "gfx/picture_encoder.h"
#include "picture_test_util.h"

namespace glomix {
namespace {

using testing::GradientPicture;
using Bytes = std::vector<uint8_t>;

Surface Flat(int w, int h, uint8_t v) {
  Surface s(w, h);
  s.Fill(v, v, v);
  return s;
}

// Writes a layout-B archive (count, name width, records of name + offset + size, then the data)
// and fills the index the way start-up would have read it.
void WriteArchive(const std::filesystem::path& file, const std::vector<std::pair<std::string, Bytes>>& entries,
                  ArchiveIndex* index) {
  constexpr int kNameWidth = 32;
  Bytes bytes;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  };
  put32(uint32_t(entries.size()));
  put32(kNameWidth);
  uint32_t offset = uint32_t(8 + entries.size() * (kNameWidth + 8));
  *index = ArchiveIndex{};
  for (const auto& [name, data] : entries) {
    std::string field = name;
    field.resize(kNameWidth, '\0');
    bytes.insert(bytes.end(), field.begin(), field.end());
    put32(offset);
    put32(uint32_t(data.size()));
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    index->Names.push_back(upper);
    index->Offsets.push_back(int32_t(offset));
    index->Sizes.push_back(int32_t(data.size()));
    offset += uint32_t(data.size());
  }
  for (const auto& entry : entries) bytes.insert(bytes.end(), entry.second.begin(), entry.second.end());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  index->FileName = file.string();
  index->Count = int32_t(entries.size());
  index->NameWidth = kNameWidth;
}

class PictureArchiveTest : public ::testing::Test {
 protected:
  void Archive(ArchiveIndex* index, const std::string& file, const std::vector<std::pair<std::string, Bytes>>& entries) {
    WriteArchive(folder.path() / file, entries, index);
  }
  // Loads `name` into a 1 x 1 surface and returns it (unchanged when the load fails).
  Surface Load(const std::string& name, bool expected = true) {
    Surface s = Flat(1, 1, 77);
    EXPECT_EQ(LoadPicture(set, name, s), expected) << name;
    EXPECT_EQ(PictureExists(set, name), expected || set.Gjp.FindEntry(name) >= 0 ||
                                            set.Gra[0].FindEntry(name) >= 0 || set.Gra[1].FindEntry(name) >= 0 ||
                                            set.Gra[2].FindEntry(name) >= 0);
    return s;
  }
  testing::TempFolder folder;
  ArchiveSet set;
};

TEST_F(PictureArchiveTest, SearchOrderJpegThenHighestNumberedGraphicsArchive) {
  // The width of each picture tells which archive it came from.
  const Bytes jpeg = testing::EncodeJpeg(GradientPicture(16, 8));
  Archive(&set.Gjp, "gz_gjp.gmz", {{"BOTH", jpeg}});
  Archive(&set.Gra[0], "gz_gra.gmz",
          {{"BOTH", EncodeCompressedPicture(Flat(1, 1, 1))}, {"ALL3", EncodeCompressedPicture(Flat(1, 2, 1))},
           {"LOW", EncodeCompressedPicture(Flat(1, 3, 1))}});
  Archive(&set.Gra[1], "gz_gra2.gmz",
          {{"ALL3", EncodeCompressedPicture(Flat(2, 2, 2))}, {"TWO", EncodeCompressedPicture(Flat(2, 3, 2))},
           {"LOW", EncodeCompressedPicture(Flat(2, 4, 2))}});
  Archive(&set.Gra[2], "gz_gra3.gmz", {{"ALL3", EncodeCompressedPicture(Flat(3, 2, 3))}});

  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {{"BOTH", 16, 8}, {"ALL3", 3, 2}, {"LOW", 2, 4}, {"TWO", 2, 3}, {"both", 16, 8},
                        {"All3", 3, 2}};
  for (const Case& c : cases) {
    const Surface s = Load(c.name);
    EXPECT_EQ(s.width, c.width) << c.name;
    EXPECT_EQ(s.height, c.height) << c.name;
  }
  const Surface jpegPicture = Load("BOTH");
  Surface reference;
  ASSERT_TRUE(DecodeJpegPicture(jpeg, reference));
  EXPECT_TRUE(jpegPicture.pixels == reference.pixels);
  EXPECT_EQ(Load("ALL3").pixels, Bytes(18, 3));
}

TEST_F(PictureArchiveTest, MissingOrDamagedPicturesLeaveTheSurfaceUnchanged) {
  Bytes cut = EncodeCompressedPicture(GradientPicture(20, 20));
  cut.resize(cut.size() / 2);
  Bytes badJpeg = testing::EncodeJpeg(GradientPicture(16, 8));
  badJpeg.resize(40);
  Archive(&set.Gjp, "gz_gjp.gmz", {{"BADJPEG", badJpeg}, {"NOTJPEG", EncodeCompressedPicture(Flat(1, 1, 1))}});
  Archive(&set.Gra[0], "gz_gra.gmz", {{"CUT", cut}, {"EMPTY", {}}});
  // An index entry pointing past the end of its file.
  set.Gra[0].Names.push_back("OUTSIDE");
  set.Gra[0].Offsets.push_back(1 << 20);
  set.Gra[0].Sizes.push_back(100);
  ++set.Gra[0].Count;
  for (const char* name : {"NOWHERE", "CUT", "EMPTY", "OUTSIDE", "BADJPEG", "NOTJPEG"}) {
    const Surface s = Load(name, false);
    EXPECT_EQ(s.width, 1) << name;
    EXPECT_EQ(s.pixels, Bytes(3, 77)) << name;
  }
  EXPECT_FALSE(PictureExists(set, "NOWHERE"));
  EXPECT_TRUE(PictureExists(set, "cut"));

  // A missing picture is silent; one that is there but cannot be used is a fault of the game's
  // data, reported once with its archive and entry while play goes on.
  const std::vector<std::string> faults = ReportedDataFaults();
  auto reported = [&](const std::string& start) {
    return std::count_if(faults.begin(), faults.end(), [&](const std::string& f) { return f.rfind(start, 0) == 0; });
  };
  for (const char* fault : {"gz_gra.gmz: entry CUT: the picture cannot be decoded",
                            "gz_gra.gmz: entry EMPTY: the picture cannot be decoded",
                            "gz_gra.gmz: entry OUTSIDE: the entry cannot be read",
                            "gz_gjp.gmz: entry BADJPEG: the picture cannot be decoded",
                            "gz_gjp.gmz: entry NOTJPEG: the picture cannot be decoded"}) {
    EXPECT_EQ(reported(fault), 1) << fault << " in " << ::testing::PrintToString(faults);
  }
  EXPECT_EQ(reported("gz_gra.gmz: entry NOWHERE"), 0);
  Surface s;
  EXPECT_FALSE(LoadPicture(set, "CUT", s));
  EXPECT_EQ(reported("gz_gra.gmz: entry CUT:"), 1) << "said once";
}

TEST_F(PictureArchiveTest, ArchiveThatCannotBeOpenedFindsNothing) {
  Surface s = Flat(1, 1, 77);
  EXPECT_FALSE(LoadPicture(set, "ANY", s));  // every index empty
  Archive(&set.Gra[0], "gz_gra.gmz", {{"GONE", EncodeCompressedPicture(Flat(2, 2, 2))}});
  std::filesystem::remove(folder.path() / "gz_gra.gmz");
  EXPECT_FALSE(LoadPicture(set, "GONE", s));
  EXPECT_EQ(s.width, 1);
}

// ---- JPEG.

TEST(JpegPicture, DecodesAtItsOwnSizeAsBlueGreenRed) {
  Surface source(24, 16);
  source.Fill(200, 100, 20);  // blue 200, green 100, red 20
  Surface s = Flat(800, 600, 0);
  ASSERT_TRUE(DecodeJpegPicture(testing::EncodeJpeg(source), s));
  EXPECT_EQ(s.width, 24);
  EXPECT_EQ(s.height, 16);
  EXPECT_NEAR(s.pixels[0], 200, 3);
  EXPECT_NEAR(s.pixels[1], 100, 3);
  EXPECT_NEAR(s.pixels[2], 20, 3);
}

TEST(JpegPicture, DamagedFilesNeverAbort) {
  const Bytes jpeg = testing::EncodeJpeg(GradientPicture(40, 30));
  int decoded = 0;
  for (size_t n = 0; n < jpeg.size(); ++n) {
    Surface s = Flat(1, 1, 77);
    if (DecodeJpegPicture(std::span(jpeg).first(n), s)) {
      ++decoded;  // cut inside the scan: libjpeg fills the rest
      EXPECT_EQ(s.width, 40);
    } else {
      EXPECT_EQ(s.pixels, Bytes(3, 77)) << n;
    }
  }
  EXPECT_LT(decoded, int(jpeg.size()));
  // Flipped bytes all over the file.
  for (size_t at = 2; at < jpeg.size(); at += 7) {
    Bytes bad = jpeg;
    bad[at] ^= 0x5A;
    Surface s;
    DecodeJpegPicture(bad, s);
  }
  Surface s;
  EXPECT_FALSE(DecodeJpegPicture(Bytes{0xFF, 0xD8, 0xFF}, s));
  EXPECT_FALSE(DecodeJpegPicture(jpeg, s, 100)) << "larger than the allowed pixel count";
}

// Printing inks: each 16 x 16 patch one mix of cyan, magenta, yellow and black (255 full ink),
// and the colour it shows on screen (red, green, blue: each ink takes its share of one colour,
// black of all three). Adobe's programs store the inks inverted and say so in their APP14
// segment; YCCK is such a file in a luma-chroma form; a file without the segment stores plain
// inks.
TEST(JpegPicture, FourInkPicturesShowTheirColours) {
  struct Patch {
    uint8_t c, m, y, k;
    uint8_t r, g, b;
  };
  const Patch patches[] = {
      {0, 0, 0, 0, 255, 255, 255},       {255, 0, 0, 0, 0, 255, 255},     {0, 255, 0, 0, 255, 0, 255},
      {0, 0, 255, 0, 255, 255, 0},       {0, 0, 0, 255, 0, 0, 0},         {128, 0, 0, 64, 95, 191, 191},
      {30, 200, 90, 10, 216, 53, 159},   {255, 255, 255, 255, 0, 0, 0},
  };
  const int count = int(std::size(patches)), width = 16 * count, height = 16;
  struct Form {
    const char* name;
    J_COLOR_SPACE stored;
    bool adobe;
  };
  for (const Form& form : {Form{"CMYK, Adobe", JCS_CMYK, true}, Form{"YCCK, Adobe", JCS_YCCK, true},
                           Form{"CMYK, plain", JCS_CMYK, false}}) {
    SCOPED_TRACE(form.name);
    Bytes inks;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Patch& p = patches[x / 16];
        for (uint8_t ink : {p.c, p.m, p.y, p.k}) inks.push_back(form.adobe ? uint8_t(255 - ink) : ink);
      }
    }
    Surface s = Flat(1, 1, 77);
    std::string why;
    ASSERT_TRUE(DecodeJpegPicture(testing::EncodeInkJpeg(width, height, inks, form.stored, form.adobe), s,
                                  kMaxPicturePixels, &why))
        << why;
    ASSERT_EQ(s.width, width);
    ASSERT_EQ(s.height, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Patch& p = patches[x / 16];
        const uint8_t* px = s.Row(y) + 3 * x;
        ASSERT_NEAR(px[0], p.b, 2) << "blue at " << x << "," << y;
        ASSERT_NEAR(px[1], p.g, 2) << "green at " << x << "," << y;
        ASSERT_NEAR(px[2], p.r, 2) << "red at " << x << "," << y;
      }
    }
  }
}

// ---- Movie entries.

Bytes MovieEntry(uint32_t frames, const std::vector<uint16_t>& kinds, const std::vector<int16_t>& xs,
                 const std::vector<int16_t>& ys, const std::vector<uint32_t>& offsets,
                 const std::vector<uint32_t>& lengths, uint32_t soundLength, uint32_t soundOffset, size_t total) {
  Bytes e;
  auto put = [&](uint32_t v, int size) {
    for (int i = 0; i < size; ++i) e.push_back(uint8_t(v >> (8 * i)));
  };
  for (uint32_t v : {frames, 33u, 320u, 240u, soundLength, soundOffset}) put(v, 4);
  for (auto v : kinds) put(v, 2);
  for (auto v : xs) put(uint16_t(v), 2);
  for (auto v : ys) put(uint16_t(v), 2);
  for (auto v : offsets) put(v, 4);
  for (auto v : lengths) put(v, 4);
  e.resize(total, 0xAA);
  return e;
}

TEST(AnimationEntry, HeaderArraysAndDataLocations) {
  // Three frames: a key frame, a partial frame at (-5, 7), a repeat marker; data from byte 66.
  const Bytes e = MovieEntry(3, {0, 1, 2}, {0, -5, 0}, {0, 7, 0}, {66, 100, 0}, {34, 20, 0}, 10, 120, 130);
  AnimationEntry a;
  ASSERT_TRUE(ParseAnimationEntry(e, &a));
  EXPECT_EQ(a.periodMs, 33u);
  EXPECT_EQ(a.width, 320u);
  EXPECT_EQ(a.height, 240u);
  ASSERT_EQ(a.frames.size(), 3u);
  EXPECT_EQ(a.frames[1].kind, uint16_t(AnimationFrameKind::Partial));
  EXPECT_EQ(a.frames[1].x, -5);
  EXPECT_EQ(a.frames[1].y, 7);
  EXPECT_EQ(a.frames[2].kind, uint16_t(AnimationFrameKind::Repeat));
  EXPECT_EQ(AnimationFrameData(e, a.frames[0]).data(), e.data() + 66);
  EXPECT_EQ(AnimationFrameData(e, a.frames[0]).size(), 34u);
  EXPECT_EQ(AnimationFrameData(e, a.frames[1]).size(), 20u);
  EXPECT_EQ(AnimationSoundData(e, a).data(), e.data() + 120);
  EXPECT_EQ(AnimationSoundData(e, a).size(), 10u);
  EXPECT_FALSE(a.SoundIsStreamed());
}

TEST(AnimationEntry, StreamedSoundRunsToTheEndOfTheEntry) {
  const Bytes e = MovieEntry(1, {0}, {0}, {0}, {38}, {2}, 4000000, 40, 100);
  AnimationEntry a;
  ASSERT_TRUE(ParseAnimationEntry(e, &a));
  EXPECT_TRUE(a.SoundIsStreamed());
  EXPECT_EQ(AnimationSoundData(e, a).size(), 60u);
}

TEST(AnimationEntry, DamagedEntries) {
  // Frame data and sound outside the entry come out empty.
  const Bytes outside = MovieEntry(2, {0, 0}, {0, 0}, {0, 0}, {60, 0xFFFFFFF0u}, {100, 0x20}, 50, 0xFFFFFFFFu, 80);
  AnimationEntry a;
  ASSERT_TRUE(ParseAnimationEntry(outside, &a));
  EXPECT_TRUE(AnimationFrameData(outside, a.frames[0]).empty());
  EXPECT_TRUE(AnimationFrameData(outside, a.frames[1]).empty());
  EXPECT_TRUE(AnimationSoundData(outside, a).empty());
  // A frame count the arrays cannot hold.
  EXPECT_FALSE(ParseAnimationEntry(MovieEntry(0x40000000u, {}, {}, {}, {}, {}, 0, 0, 64), &a));
  // Every cut of a valid entry is refused or parsed with all locations inside the cut.
  const Bytes e = MovieEntry(3, {0, 1, 2}, {0, -5, 0}, {0, 7, 0}, {66, 100, 0}, {34, 20, 0}, 10, 120, 130);
  for (size_t n = 0; n < e.size(); ++n) {
    const std::span cut = std::span(e).first(n);
    if (!ParseAnimationEntry(cut, &a)) continue;
    EXPECT_GE(n, 24u + 14 * 3);
    for (const AnimationFrame& f : a.frames) {
      const auto data = AnimationFrameData(cut, f);
      EXPECT_TRUE(data.empty() || data.data() + data.size() <= cut.data() + cut.size());
    }
  }
}

}  // namespace
}  // namespace glomix
