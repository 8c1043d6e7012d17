// The compressed bitmap encoder: round trips through the decoder, the items and stages it uses,
// and the source files (PNG, BMP, JPEG) with their mask arrangements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include <png.h>

#include "engine_harness.h"
#include "gfx/bmp_file.h"
#include "gfx/compressed_picture.h"
#include "gfx/jpeg_picture.h"
#include "gfx/picture.h"
#include "gfx/picture_encoder.h"
#include "picture_test_util.h"

namespace glomix {
namespace {

using testing::GradientPicture;
using testing::NoiseBytes;
using testing::NoisePicture;
using Bytes = std::vector<uint8_t>;

// The four combinations of the two stage flags, so the loops below force the encoder down every
// path; the flags chosen are recorded in byte 2 of the entry, which the round-trip test checks.
const uint8_t kAllStageChoices[] = {0, kRunLengthStageFlag, kDeltaStageFlag,
                                    kRunLengthStageFlag | kDeltaStageFlag};

// Decodes an entry and records a test failure unless the decoder reports it complete; the surface
// is returned either way, so a failed decode shows up again as a pixel mismatch.
Surface Decoded(const Bytes& entry) {
  Surface s;
  EXPECT_EQ(DecodeCompressedPicture(entry, s), DecodeResult::Complete);
  return s;
}

// A single solid colour, the case where long repeats dominate.
Surface Flat(int w, int h) {
  Surface s(w, h);
  s.Fill(30, 60, 90);
  return s;
}

// A mix of everything: flat areas, gradient, noise, and a repeated tile further than 1024 bytes.
Surface MixedPicture() {
  // Noise rows are 120 bytes (40 pixels of three bytes) and are pasted at pixel columns 10 and 150
  // of rows 80 to 109, so each noise row appears twice, 420 bytes apart; the gradient is 600 bytes
  // a row.
  Surface s = GradientPicture(200, 120);
  const Surface noise = NoisePicture(40, 30, 99);
  for (int y = 0; y < 30; ++y) {
    std::copy_n(noise.Row(y), 120, s.Row(y + 80) + 3 * 10);
    std::copy_n(noise.Row(y), 120, s.Row(y + 80) + 3 * 150);
  }
  // 600 bytes is the whole 200-pixel row, so rows 0 to 19 become one run of zeros.
  for (int y = 0; y < 20; ++y) std::fill_n(s.Row(y), 600, uint8_t(0));
  return s;
}

// Every picture is encoded with every forced stage choice and must decode to the same size and the
// same bytes; the 0 by 0 and 1 by 1 pictures and the 3-pixel-wide, 700-row picture cover the edges
// of size.
TEST(PictureEncoder, RoundTripsEveryStageChoiceByteExact) {
  const std::pair<const char*, Surface> pictures[] = {
      {"gradient", GradientPicture(37, 23)}, {"noise", NoisePicture(31, 17)}, {"flat", Flat(64, 48)},
      {"mixed", MixedPicture()},             {"one pixel", Flat(1, 1)},       {"empty", Surface(0, 0)},
      {"tall", GradientPicture(3, 700)},
  };
  for (const auto& [name, picture] : pictures) {
    for (uint8_t flags : kAllStageChoices) {
      const Bytes entry = EncodeCompressedPictureWithStages(picture, flags);
      ASSERT_GE(entry.size(), kCompressedHeaderSize);
      EXPECT_EQ(entry[2], flags);
      const Surface out = Decoded(entry);
      EXPECT_EQ(out.width, picture.width) << name;
      EXPECT_EQ(out.height, picture.height) << name;
      EXPECT_TRUE(out.pixels == picture.pixels) << name << " flags " << int(flags);
    }
  }
}

// The automatic encoder must pick a result exactly as small as the smallest of the four forced
// choices, and that result must still decode exactly.
TEST(PictureEncoder, KeepsTheSmallestStageChoice) {
  for (const Surface& picture : {GradientPicture(80, 60), NoisePicture(30, 30), Flat(50, 50), MixedPicture()}) {
    size_t smallest = SIZE_MAX;
    for (uint8_t flags : kAllStageChoices) {
      smallest = std::min(smallest, EncodeCompressedPictureWithStages(picture, flags).size());
    }
    const Bytes best = EncodeCompressedPicture(picture);
    EXPECT_EQ(best.size(), smallest);
    EXPECT_TRUE(Decoded(best).pixels == picture.pixels);
  }
  // A smooth gradient is what the delta stage is for.
  EXPECT_NE(EncodeCompressedPicture(GradientPicture(256, 64))[2] & kDeltaStageFlag, 0);
}

// An empty byte vector is how the encoder refuses a picture, here one pixel wider than the largest
// side allowed.
TEST(PictureEncoder, LargePictureSidesAreRefused) {
  EXPECT_TRUE(EncodeCompressedPicture(Surface(kMaxPictureSide + 1, 1)).empty());
}

// The items of a dictionary stream, by kind.
struct ItemCensus {
  // Counts per kind of item; a literal run counts once however many bytes it carries.
  int literals = 0, literalRuns = 0, shortMatches = 0, mediumMatches = 0, longMatches = 0;
  // How often each of the three special length codes of a long match occurred.
  std::map<int, int> longLengthCodes;  // 0xFD, 0xFE, 0xFF
  // The largest match distance seen, in bytes back from the output position.
  size_t farthest = 0;
};
// Walks a dictionary stream by its item rules without producing output: a flags byte governs the
// next eight items, top bit first, a clear bit meaning one literal byte. A command's first byte b1
// below 0x80 with low bits 3 is a literal run of (b1>>2)+9 bytes, for example 0x0F gives 12. Other
// b1 below 0x80 is a short match: 0x0D gives distance 4, length 3. From 0x80 a second byte is read
// and 0x81 0x25 gives distance 19, length 8. From 0xC0 two more are read: a 14-bit distance and
// length b3+3, or 256, 1024 or 4096 for 0xFD to 0xFF.
ItemCensus CountItems(const Bytes& packed, size_t outputSize) {
  ItemCensus census;
  size_t ip = 0, op = 0;
  int flags = 0, left = 0;
  // Stops once the output count is reached, so bytes left in the stream after that are caught by
  // the check at the end, not read.
  while (op < outputSize) {
    // at() throws rather than read past the end, so a stream that ends early fails the test
    // instead of overrunning.
    if (left == 0) flags = packed.at(ip++), left = 8;
    const bool command = flags & 0x80;
    flags <<= 1, --left;
    if (!command) {
      ++census.literals, ++ip, ++op;
      continue;
    }
    const uint8_t b1 = packed.at(ip++);
    size_t distance = 0;
    if (b1 < 0x80 && (b1 & 3) == 3) {
      ++census.literalRuns;
      ip += (b1 >> 2) + 9, op += (b1 >> 2) + 9;
      continue;
    } else if (b1 < 0x80) {
      ++census.shortMatches, distance = (b1 >> 2) + 1, op += (b1 & 3) + 2;
    } else if (b1 < 0xC0) {
      const uint8_t b2 = packed.at(ip++);
      ++census.mediumMatches, distance = ((b1 & 0x3F) << 4) + (b2 >> 4) + 1, op += (b2 & 15) + 3;
    } else {
      const uint8_t b2 = packed.at(ip++), b3 = packed.at(ip++);
      ++census.longMatches, distance = ((b1 & 0x3F) << 8) + b2 + 1;
      op += b3 == 0xFF ? 4096 : b3 == 0xFE ? 1024 : b3 == 0xFD ? 256 : b3 + 3;
      if (b3 >= 0xFD) ++census.longLengthCodes[b3];
    }
    census.farthest = std::max(census.farthest, distance);
  }
  // Equality, not a bound: the last item must end exactly at the stream's last byte.
  EXPECT_EQ(ip, packed.size()) << "the stream holds nothing after its last item";
  return census;
}

// The expected counts follow from the data built below: the 30-byte tile copied from near the
// start lands about 14990 bytes later, the repeated 1 2 3 is a short match, and the run of zeros
// is long enough for one match of each special length plus a remainder.
TEST(PictureEncoder, DictionaryStageUsesEveryKindOfItem) {
  // Noise (literal runs), a noise tile repeated 15000 bytes later (far matches), short and
  // medium repeats, and a long run of one byte (4096-, 1024- and 256-byte matches).
  Bytes data = NoiseBytes(15000, 3);
  const Bytes tile(data.begin() + 10, data.begin() + 40);
  data.insert(data.end(), tile.begin(), tile.end());
  data.insert(data.end(), {1, 2, 3, 1, 2, 3, 9});
  data.insert(data.end(), data.end() - 500, data.end() - 490);
  // 4096 + 1024 + 256 + 20 zeros give exactly one match of each special length code, and the 20
  // left over are covered by an ordinary length.
  data.insert(data.end(), 4096 + 1024 + 256 + 20, 0);
  data.push_back(5);
  const Bytes packed = PackDictionary(data);
  ItemCensus census = CountItems(packed, data.size());
  EXPECT_GT(census.literals, 0);
  EXPECT_GT(census.literalRuns, 0);
  EXPECT_GT(census.shortMatches, 0);
  EXPECT_GT(census.mediumMatches, 0);
  EXPECT_GT(census.longMatches, 0);
  EXPECT_EQ(census.longLengthCodes[0xFF], 1);
  EXPECT_EQ(census.longLengthCodes[0xFE], 1);
  EXPECT_EQ(census.longLengthCodes[0xFD], 1);
  EXPECT_GT(census.farthest, 14000u);

  // And it decodes back: the stream is a whole picture's packed data.
  data.resize(data.size() / 3 * 3);
  // The data is trimmed to whole three-byte pixels before it is packed again, so the stream given
  // to the decoder matches the trimmed bytes as a one-row picture data.size()/3 pixels wide.
  const Bytes entry = testing::CompressedEntry(int(data.size() / 3), 1, 0, PackDictionary(data));
  EXPECT_TRUE(Decoded(entry).pixels == data);
}

// Each section below is built to need one unit size of repeat; the raw noise between them needs
// copy records.
TEST(PictureEncoder, RunLengthStageUsesEveryUnitSize) {
  Bytes data(300, 7);                                                       // unit 1
  for (int i = 0; i < 50; ++i) data.insert(data.end(), {1, 2});             // unit 2
  for (int i = 0; i < 50; ++i) data.insert(data.end(), {3, 4, 5});          // unit 3
  for (int i = 0; i < 50; ++i) data.insert(data.end(), {6, 7, 8, 9});       // unit 4
  const Bytes noise = NoiseBytes(300);
  data.insert(data.end(), noise.begin(), noise.end());                     // copies
  data.insert(data.end(), 9000 * 4, 0xAB);                                 // more than one count
  // Here the data is 37050 bytes, already 12350 whole pixels, so nothing is cut.
  data.resize(data.size() / 3 * 3);
  const Bytes stream = PackRunLength(data);
  std::map<int, int> units;
  int copies = 0;
  // Parses the stream record by record: a control byte below 0x80 is followed by (c & 0x7F) + 1
  // raw bytes. Otherwise bits 5 and 6 give the unit size, 1 to 4, and the record is the control
  // byte, one more byte and the unit; 0xA0, for example, is unit 2 and a four-byte record.
  for (size_t i = 0; i < stream.size();) {
    const uint8_t c = stream[i];
    if (c < 0x80) {
      ++copies, i += 1 + (c & 0x7F) + 1;
    } else {
      const int unit = ((c >> 5) & 3) + 1;
      ++units[unit], i += 2 + unit;
    }
  }
  EXPECT_GT(copies, 2);
  for (int unit = 1; unit <= 4; ++unit) EXPECT_GT(units[unit], 0) << unit;
  const Bytes entry = testing::RunLengthEntry(int(data.size() / 3), 1, 0, stream);
  EXPECT_TRUE(Decoded(entry).pixels == data);
}

// ---- Source files.

class PictureSourceTest : public ::testing::Test {
 protected:
  std::filesystem::path File(const std::string& name) const { return folder.path() / name; }
  void WriteBytes(const std::string& name, const Bytes& bytes) const {
    std::ofstream(File(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // Noise in all four channels, with pixel 0 forced fully transparent and pixel 1 fully opaque so
  // both ends of the alpha range occur.
  static RgbaImage Translucent(int w, int h) {
    RgbaImage image{w, h, NoiseBytes(size_t(w) * h * 4, 5)};
    image.pixels[3] = 0;    // one transparent pixel
    image.pixels[7] = 255;  // one opaque pixel
    return image;
  }
  // The colour picture the engine should show: the RGBA colours as blue, green, red.
  static Bytes ColoursOf(const RgbaImage& image) {
    Bytes out;
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
      out.insert(out.end(), {image.pixels[i + 2], image.pixels[i + 1], image.pixels[i]});
    }
    return out;
  }
  // Each alpha value is repeated three times, so a mask has the same three-byte pixel layout as
  // the colour picture.
  static Bytes AlphaOf(const RgbaImage& image) {
    Bytes out;
    for (size_t i = 3; i < image.pixels.size(); i += 4) out.insert(out.end(), 3, image.pixels[i]);
    return out;
  }
  // A failed encode is recorded as a test failure, and the result is returned as it stands.
  EncodedPicture Encode(const std::string& name, MaskForm form) const {
    EncodedPicture encoded;
    std::string error;
    EXPECT_TRUE(EncodePictureSource(File(name), form, &encoded, &error)) << error;
    return encoded;
  }
  testing::TempFolder folder;
};

// At width 13 a row is 39 bytes. Side by side, each 26-pixel row holds the colour row and then its
// alpha row; stacked, the seven colour rows come first and the seven alpha rows below them.
TEST_F(PictureSourceTest, PngRoundTripsInEveryMaskForm) {
  const RgbaImage image = Translucent(13, 7);
  ASSERT_TRUE(WritePng(File("a.png").string(), image));
  const Bytes colours = ColoursOf(image), alpha = AlphaOf(image);

  const Surface plain = Decoded(Encode("a.png", MaskForm::None).entry);
  EXPECT_EQ(plain.width, 13);
  EXPECT_TRUE(plain.pixels == colours);

  const EncodedPicture separate = Encode("a.png", MaskForm::Separate);
  EXPECT_TRUE(Decoded(separate.entry).pixels == colours);
  EXPECT_TRUE(Decoded(separate.maskEntry).pixels == alpha);

  const Surface side = Decoded(Encode("a.png", MaskForm::SideBySide).entry);
  ASSERT_EQ(side.width, 26);
  ASSERT_EQ(side.height, 7);
  for (int y = 0; y < 7; ++y) {
    EXPECT_TRUE(std::equal(side.Row(y), side.Row(y) + 39, colours.begin() + 39 * y));
    EXPECT_TRUE(std::equal(side.Row(y) + 39, side.Row(y) + 78, alpha.begin() + 39 * y));
  }

  const Surface stacked = Decoded(Encode("a.png", MaskForm::Stacked).entry);
  ASSERT_EQ(stacked.width, 13);
  ASSERT_EQ(stacked.height, 14);
  EXPECT_TRUE(std::equal(colours.begin(), colours.end(), stacked.pixels.begin()));
  EXPECT_TRUE(std::equal(alpha.begin(), alpha.end(), stacked.pixels.begin() + colours.size()));
}

// A PNG file written sample by sample with libpng: `samples` holds width x height x channels
// values of `bitDepth` bits, and no gamma or colour-space chunk is written (as most tools do).
void WritePngSamples(const std::filesystem::path& file, int width, int height, int colorType, int bitDepth,
                     const std::vector<uint16_t>& samples) {
  // No libpng error handler is set up, so this helper only suits the well-formed samples the tests
  // give it.
  FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Every row has the same number of samples, width times channels, so the rows split the vector
  // evenly.
  const size_t rowSamples = samples.size() / height;
  Bytes row;
  for (int y = 0; y < height; ++y) {
    row.clear();
    for (size_t i = 0; i < rowSamples; ++i) {
      const uint16_t v = samples[y * rowSamples + i];
      if (bitDepth == 16) row.push_back(uint8_t(v >> 8));  // big-endian
      row.push_back(uint8_t(v));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

// Each sample must become round(v / 257): 0x1234 gives 18, 0x8000 gives 127.5 and rounds to 128,
// 0xC0FF gives 192.
TEST_F(PictureSourceTest, SixteenBitPngSamplesBecomeTheirNearestEightBitValue) {
  // 16 * 257 is the 16-bit form of 16: read as linear light it came out as 72.
  const std::vector<uint16_t> levels = {0, 16 * 257, 0x1234, 128 * 257, 0x8000, 0xC0FF, 0xFFFF};
  auto eightBit = [](uint16_t v) { return uint8_t(std::lround(v / 257.0)); };
  struct Case {
    const char* name;
    int colorType;
    int channels;
  };
  for (const Case& c : {Case{"rgb", PNG_COLOR_TYPE_RGB, 3}, Case{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 4},
                        Case{"grey", PNG_COLOR_TYPE_GRAY, 1}, Case{"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2}}) {
    // One pixel a level; the channels of a pixel take neighbouring levels.
    const int width = int(levels.size());
    std::vector<uint16_t> samples;
    RgbaImage expected{width, 1, {}};
    for (int x = 0; x < width; ++x) {
      uint8_t rgba[4] = {0, 0, 0, 255};
      for (int k = 0; k < c.channels; ++k) {
        // Channel k of pixel x takes level (x + k) mod 7, so every level meets every channel
        // position.
        const uint16_t v = levels[(x + k) % levels.size()];
        samples.push_back(v);
        // Only the grey-alpha and RGBA types have an alpha channel, and it is their last; a grey
        // sample fills all three colour bytes.
        const bool alpha = k == c.channels - 1 && (c.channels == 2 || c.channels == 4);
        if (alpha) rgba[3] = eightBit(v);
        else if (c.channels <= 2) rgba[0] = rgba[1] = rgba[2] = eightBit(v);
        else rgba[k] = eightBit(v);
      }
      expected.pixels.insert(expected.pixels.end(), rgba, rgba + 4);
    }
    const std::string name = std::string(c.name) + ".png";
    WritePngSamples(File(name), width, 1, c.colorType, 16, samples);
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(File(name).string(), image, &error)) << error;
    EXPECT_EQ(image.pixels, expected.pixels) << c.name;

    // The same picture at 8 bits converts to the same entry.
    std::vector<uint16_t> samples8;
    for (uint16_t v : samples) samples8.push_back(eightBit(v));
    WritePngSamples(File(std::string("8_") + name), width, 1, c.colorType, 8, samples8);
    EXPECT_EQ(Encode(name, MaskForm::Stacked).entry, Encode(std::string("8_") + name, MaskForm::Stacked).entry)
        << c.name;
  }
}

// A BMP file: 14-byte file header, 40-byte (or larger) info header, optional masks, pixels.
Bytes MakeBmp(int w, int h, int bits, bool topDown, const Bytes& bottomUpOrTopDownRows,
              uint32_t compression = 0, uint32_t alphaMask = 0) {
  // BMP rows are padded to a multiple of four bytes: width 5 at 24 bits is 15 bytes, so (120 + 31)
  // / 32 * 4 gives 16.
  const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
  // With bit-fields compression (3) the four 32-bit channel masks follow the 40-byte header and
  // the header size is written as 56.
  const size_t masks = compression == 3 ? 16 : 0;
  Bytes f(54 + masks, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put32(10, uint32_t(54 + masks));
  put32(14, compression == 3 ? 56 : 40);
  put32(18, uint32_t(w));
  // A negative height marks a top-down file in BMP.
  put32(22, uint32_t(topDown ? -h : h));
  f[26] = 1, f[28] = uint8_t(bits);
  put32(30, compression);
  if (compression == 3) put32(54, 0xFF0000), put32(58, 0xFF00), put32(62, 0xFF), put32(66, alphaMask);
  for (int y = 0; y < h; ++y) {
    Bytes row(bottomUpOrTopDownRows.begin() + size_t(y) * w * bits / 8,
              bottomUpOrTopDownRows.begin() + size_t(y + 1) * w * bits / 8);
    row.resize(stride, 0xCC);  // padding bytes must be skipped
    f.insert(f.end(), row.begin(), row.end());
  }
  // The file size field is written last, once all rows are in.
  put32(2, uint32_t(f.size()));
  return f;
}

TEST_F(PictureSourceTest, BmpFiles) {
  // 24-bit, bottom-up, width 5 (rows padded to 16 bytes): file rows are stored last row first.
  const Surface picture = testing::GradientPicture(5, 3);
  Bytes bottomUp;
  // BMP bottom-up order: the last picture row is written first.
  for (int y = 2; y >= 0; --y) bottomUp.insert(bottomUp.end(), picture.Row(y), picture.Row(y) + 15);
  WriteBytes("b24.bmp", MakeBmp(5, 3, 24, false, bottomUp));
  EXPECT_TRUE(Decoded(Encode("b24.bmp", MaskForm::None).entry).pixels == picture.pixels);

  // 32-bit top-down with alpha in a plain file; and the same with every alpha byte 0 (padding).
  Bytes bgra = NoiseBytes(4 * 2 * 2, 8);
  // Pixel 0 gets alpha 0 and pixel 1 gets 128, so the mask bytes checked below are known.
  bgra[3] = 0, bgra[7] = 128;
  WriteBytes("b32.bmp", MakeBmp(2, 2, 32, true, bgra));
  const EncodedPicture masked = Encode("b32.bmp", MaskForm::Separate);
  const Bytes mask = Decoded(masked.maskEntry).pixels;
  EXPECT_EQ(mask[0], 0);
  EXPECT_EQ(mask[3], 128);
  // Mask pixels are three bytes each, so mask[6] is pixel 2, whose alpha is bgra[11]; below, the
  // colour picture's byte 3 is pixel 1's blue, bgra[4].
  EXPECT_EQ(mask[6], bgra[11]);
  EXPECT_EQ(Decoded(masked.entry).pixels[3], bgra[4]);

  // With every alpha byte 0 in a plain 32-bit file the fourth byte is taken as padding and the
  // mask becomes fully opaque, 12 bytes of 255 for four pixels.
  for (size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 0;
  WriteBytes("pad.bmp", MakeBmp(2, 2, 32, true, bgra));
  EXPECT_EQ(Decoded(Encode("pad.bmp", MaskForm::Separate).maskEntry).pixels, Bytes(12, 255));

  // Bit fields that declare an alpha channel keep it even when it is all 0.
  WriteBytes("fields.bmp", MakeBmp(2, 2, 32, true, bgra, 3, 0xFF000000u));
  // The declared alpha mask makes the same zeros a real, fully transparent alpha channel.
  EXPECT_EQ(Decoded(Encode("fields.bmp", MaskForm::Separate).maskEntry).pixels, Bytes(12, 0));
}

TEST_F(PictureSourceTest, DamagedOrUnsupportedSources) {
  // Each case below changes one thing in a good 5 by 3, 24-bit file.
  const Bytes good = MakeBmp(5, 3, 24, false, NoiseBytes(45));
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes cut = good;
  cut.resize(good.size() - 1);
  Bytes eightBit = good;
  // Byte 28 is the bit count, here set to 8 bits per pixel.
  eightBit[28] = 8;
  Bytes rle = good;
  // Byte 30 is the compression field; 1 is BMP's 8-bit run-length compression.
  rle[30] = 1;
  Bytes huge = good;
  // Width bytes 18 to 20 set to 0x7F make the width 0x7F7F7F, over eight million pixels.
  huge[18] = huge[19] = huge[20] = 0x7F;
  const Case cases[] = {{"cut.bmp", cut},   {"eight.bmp", eightBit}, {"rle.bmp", rle},
                        {"huge.bmp", huge}, {"text.png", {'h', 'i'}}, {"pic.gif", good}};
  for (const Case& c : cases) {
    WriteBytes(c.name, c.bytes);
    EncodedPicture encoded;
    std::string error;
    EXPECT_FALSE(EncodePictureSource(File(c.name), MaskForm::None, &encoded, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // Every shorter piece of a good BMP is refused or read without overrun.
  for (size_t n = 0; n < good.size(); ++n) {
    RgbaImage image;
    EXPECT_FALSE(DecodeBmp(std::span(good).first(n), image)) << n;
  }
}

TEST_F(PictureSourceTest, JpegIsStoredAsItIs) {
  const Bytes jpeg = testing::EncodeJpeg(GradientPicture(16, 8));
  WriteBytes("c.jpg", jpeg);
  // A JPEG source becomes an entry holding the file's bytes unchanged.
  EXPECT_EQ(Encode("c.jpg", MaskForm::None).entry, jpeg);
  EncodedPicture encoded;
  std::string error;
  // A JPEG cannot take a side-by-side mask, and a three-byte file is not a JPEG, so both calls
  // fail.
  EXPECT_FALSE(EncodePictureSource(File("c.jpg"), MaskForm::SideBySide, &encoded, &error));
  WriteBytes("d.jpg", {1, 2, 3});
  EXPECT_FALSE(EncodePictureSource(File("d.jpg"), MaskForm::None, &encoded, &error));
}

TEST(PictureEntryKinds, RecognisedByTheirShape) {
  const Bytes bitmap = EncodeCompressedPicture(GradientPicture(8, 8));
  EXPECT_TRUE(LooksLikeCompressedPicture(bitmap));
  EXPECT_FALSE(LooksLikeJpeg(bitmap));
  const Bytes jpeg = testing::EncodeJpeg(GradientPicture(8, 8));
  EXPECT_TRUE(LooksLikeJpeg(jpeg));
  EXPECT_FALSE(LooksLikeCompressedPicture(jpeg));
  const Bytes ogg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(LooksLikeCompressedPicture(ogg));
  Bytes cut = bitmap;
  cut.pop_back();
  // Dropping the last byte leaves the header describing packed data that runs past the entry's
  // end.
  EXPECT_FALSE(LooksLikeCompressedPicture(cut)) << "packed data reaching past the entry";
  // A mask entry's name is the picture entry's name with its first letter changed, B to M.
  EXPECT_EQ(MaskEntryName("B01A"), "M01A");
}

}  // namespace
}  // namespace glomix
