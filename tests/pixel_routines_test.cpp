// The pixel routines: hand-computed bytes that pin the arithmetic, every implementation level
// against the scalar reference on random data, and the sprite clipping against a per-pixel model.
#include "gfx/pixel_routines.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace glomix {
namespace {

// Widths in pixels chosen so that most rows are not whole multiples of 8 pixels; width 1 is only 3
// bytes, less than one 8-byte group, and 799 and 800 sit at the stage width.
constexpr int kOddWidths[] = {1, 2, 3, 5, 7, 15, 17, 31, 33, 799, 800};

// All three channels of every pixel get the same byte, so any pixel or channel can be checked
// against one number.
Surface Solid(int w, int h, uint8_t value) {
  Surface s(w, h);
  std::memset(s.pixels.data(), value, s.pixels.size());
  return s;
}

// Each call advances the shared generator, so the data a test sees depends on the order of its
// calls as well as on the seed.
void FillRandom(std::span<uint8_t> bytes, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : bytes) b = static_cast<uint8_t>(byte(rng));
}

Surface RandomSurface(int w, int h, std::mt19937& rng) {
  Surface s(w, h);
  FillRandom(s.pixels, rng);
  return s;
}

// Masks as pictures really have them: wholly transparent groups next to opaque, partial and
// single-byte groups, so that vectors of 2 or 4 groups mix transparent and visible ones.
void FillMask(uint8_t* bytes, size_t count, std::mt19937& rng) {
  // Kinds 0 and 1 both give a wholly zero group, so transparent groups come up about twice as
  // often as each other kind; kind 2 is opaque, kind 3 random, and kind 4 zero but for one lane.
  std::uniform_int_distribution<int> kind(0, 4), byte(0, 255), lane(0, 7);
  for (size_t g = 0; g < count; g += 8) {
    // The last group is shorter than 8 bytes when the count is not a multiple of 8, so n clamps it
    // to the bytes that remain.
    size_t n = std::min<size_t>(8, count - g);
    int k = kind(rng);
    for (size_t i = 0; i < n; ++i) {
      bytes[g + i] = k == 0 || k == 1 ? 0 : k == 2 ? 255 : k == 3 ? static_cast<uint8_t>(byte(rng)) : 0;
    }
    // The min keeps the single visible byte inside a short tail group, and 1 + byte % 255 gives 1
    // to 255, never 0, so a kind-4 group is always visible.
    if (k == 4) bytes[g + std::min<size_t>(n - 1, lane(rng))] = static_cast<uint8_t>(1 + byte(rng) % 255);
  }
}

Surface RandomMask(int w, int h, std::mt19937& rng) {
  Surface s(w, h);
  FillMask(s.pixels.data(), s.pixels.size(), rng);
  return s;
}

// The weight w of 256 goes to p and the rest to q, with a truncating shift: 200 and 100 at w 128
// give (25600 + 12800) >> 8 = 150; w 256 returns p exactly and w 0 returns q.
int CrossFadeByte(int p, int q, int w) { return (p * w + q * (256 - w)) >> 8; }
// Weighs by 255 but divides by 256, so no mask value reproduces either input: an opaque 255 over
// anything gives 255 * 255 >> 8 = 254, and a zero mask turns a base of 200 into 199.
int MaskBlendByte(int base, int sprite, int m) { return (base * (255 - m) + sprite * m) >> 8; }

// ---------------------------------------------------------------------------------------------
// The arithmetic itself, pinned by hand on the reference and on whatever level is selected.

TEST(PixelArithmetic, CrossFadeTruncatesAndKeepsTheEnds) {
  struct Case {
    uint8_t a, b;
    int w;
    uint8_t expected;
  } cases[] = {
      {200, 100, 128, 150}, {200, 100, 1, 100},  // 25700 >> 8 = 100: truncated, not rounded
      {255, 0, 255, 254},   {3, 0, 128, 1},     {1, 0, 128, 0},
      {77, 211, 256, 77},   {77, 211, 0, 211},  // the ends reproduce A and B exactly
  };
  // Full 800 x 600 frames, each filled with one byte, so the first and last bytes checked below
  // stand for the whole frame.
  Surface a(800, 600), b(800, 600), out(800, 600);
  for (const Case& c : cases) {
    std::memset(a.pixels.data(), c.a, a.pixels.size());
    std::memset(b.pixels.data(), c.b, b.pixels.size());
    // Each case runs the scalar reference and then the dispatched routine at the currently
    // selected level into the same output.
    for (bool reference : {true, false}) {
      if (reference) scalar::CrossFadeFrame(a, b, c.w, out);
      else CrossFadeFrame(a, b, c.w, out);
      SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b) + " w=" + std::to_string(c.w));
      EXPECT_EQ(out.pixels.front(), c.expected);
      EXPECT_EQ(out.pixels.back(), c.expected);
    }
  }
}

TEST(PixelArithmetic, BlendSpanWeightsItsSecondRow) {
  uint8_t a[16], b[16], out[16];
  std::memset(a, 10, 16);
  std::memset(b, 250, 16);
  // The count 2 is in 8-byte groups, so 16 bytes are written; the weight 64 applies to b: (16000 +
  // 1920) >> 8 = 70.
  scalar::BlendSpan(a, b, out, 64, 2);
  EXPECT_EQ(out[0], (250 * 64 + 10 * 192) >> 8);  // 70
  EXPECT_EQ(out[0], 70);
  BlendSpan(a, b, out, 64, 2);
  EXPECT_EQ(out[15], 70);
}

TEST(PixelArithmetic, MaskBlendWeighsBy255) {
  // One group: byte 0 opaque white over 100, byte 1 half, bytes 2.. transparent but not skipped
  // because the group as a whole is visible.
  const uint8_t base[8] = {100, 0, 200, 1, 255, 0, 128, 50};
  const uint8_t sprite[8] = {255, 255, 0, 0, 0, 0, 0, 0};
  const uint8_t mask[8] = {255, 128, 0, 0, 0, 0, 0, 0};
  // Traced through MaskBlendByte: 100 under opaque 255 gives 65025 >> 8 = 254, 0 under 255 at half
  // gives 32640 >> 8 = 127, and each zero-mask byte gives base * 255 >> 8, such as 200 to 199 and
  // 50 to 49.
  const uint8_t expected[8] = {254, 127, 199, 0, 254, 0, 127, 49};
  for (bool reference : {true, false}) {
    uint8_t out[8];
    if (reference) scalar::MaskBlendSpan(base, sprite, mask, out, 1);
    else MaskBlendSpan(base, sprite, mask, out, 1);
    EXPECT_EQ(0, std::memcmp(out, expected, 8)) << (reference ? "reference" : "selected level");
  }
}

TEST(PixelArithmetic, TransparentGroupIsCopiedExactly) {
  const uint8_t base[16] = {255, 200, 1, 2, 3, 4, 5, 6, 255, 255, 255, 255, 255, 255, 255, 255};
  const uint8_t sprite[16] = {0};
  uint8_t mask[16] = {0};
  // The first group's mask is all zero, so it is copied untouched; byte 15 blends 255 at weight
  // 254 to 64770 >> 8 = 253.
  mask[15] = 1;  // the second group is visible: its transparent bytes lose one level
  for (bool reference : {true, false}) {
    uint8_t out[16];
    if (reference) scalar::MaskBlendSpan(base, sprite, mask, out, 2);
    else MaskBlendSpan(base, sprite, mask, out, 2);
    EXPECT_EQ(0, std::memcmp(out, base, 8));
    EXPECT_EQ(out[8], 254);
    EXPECT_EQ(out[15], (255 * 254) >> 8);
  }
}

// The mask weighs the second frame: 40 at 255 gives 39, and 200 at 155 plus 40 at 100 gives 35000
// >> 8 = 136.
TEST(PixelArithmetic, MaskFadeWeighsTheSecondFrameByTheMask) {
  Surface a = Solid(800, 600, 200), b = Solid(800, 600, 40), mask = Solid(800, 600, 0), out(800, 600);
  mask.pixels[0] = 255;
  mask.pixels[1] = 100;
  for (bool reference : {true, false}) {
    if (reference) scalar::MaskFadeFrame(a, b, mask, out);
    else MaskFadeFrame(a, b, mask, out);
    EXPECT_EQ(out.pixels[0], (40 * 255) >> 8);               // 39
    EXPECT_EQ(out.pixels[1], (200 * 155 + 40 * 100) >> 8);  // 136
    EXPECT_EQ(out.pixels[2], 199);  // no transparent shortcut in a full-frame fade
  }
}

TEST(PixelArithmetic, SaturatingAndScalingFrames) {
  Surface out(800, 600);
  // Only the scalar routines are checked here: 200 + 100 clamps to 255, 20 - 30 clamps to 0, 250 +
  // 10 clamps to 255, and ScaleFrame multiplies and shifts, so 201 at 128 gives 25728 >> 8 = 100
  // and 255 at 40 gives 39.
  scalar::AddFrames(Solid(800, 600, 200), Solid(800, 600, 100), out);
  EXPECT_EQ(out.pixels[0], 255);
  scalar::DarkenFrame(Solid(800, 600, 20), out, 30);
  EXPECT_EQ(out.pixels[0], 0);
  scalar::DarkenFrame(Solid(800, 600, 50), out, 30);
  EXPECT_EQ(out.pixels[0], 20);
  scalar::BrightenFrame(Solid(800, 600, 250), out, 10);
  EXPECT_EQ(out.pixels[0], 255);
  scalar::ScaleFrame(Solid(800, 600, 201), out, 256);
  EXPECT_EQ(out.pixels[0], 201);
  scalar::ScaleFrame(Solid(800, 600, 201), out, 128);
  EXPECT_EQ(out.pixels[0], 100);
  scalar::ScaleFrame(Solid(800, 600, 255), out, 40);
  EXPECT_EQ(out.pixels[0], (255 * 40) >> 8);
}

TEST(PixelArithmetic, SaturatingFramesStopAtTheLastWholeGroup) {
  // A 5-pixel row is 15 bytes: one group of 8 is processed, the other 7 bytes stay as they were.
  Surface out = Solid(5, 2, 9);
  AddFrames(Solid(5, 2, 1), Solid(5, 2, 2), out);
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 15; ++i) EXPECT_EQ(out.Row(r)[i], i < 8 ? 3 : 9) << r << "," << i;
  }
}

TEST(PixelArithmetic, ShortSpriteRowsBlendTheirRemainderWithoutTheShortcut) {
  // A 10-pixel sprite row is 3 groups (8 pixels) and 6 remainder bytes (2 pixels). With a wholly
  // transparent mask the groups keep the destination and the remainder bytes lose one level.
  Surface dest = Solid(20, 1, 200), picture = Solid(10, 1, 0), mask = Solid(10, 1, 0);
  DrawMaskedSprite(dest, picture, mask, 0, 0);
  for (int px = 0; px < 20; ++px) {
    // Only the first channel of each pixel is checked; pixels 10 to 19 lie beyond the sprite and
    // keep 200.
    EXPECT_EQ(dest.pixels[px * 3], px < 8 || px >= 10 ? 200 : 199) << "pixel " << px;
  }
}

TEST(PixelArithmetic, BlendWeightIsSharedState) {
  uint8_t a[24], b[24], with_weight[24], preset[24];
  std::mt19937 rng(7);
  std::vector<uint8_t> bytes(48);
  FillRandom(bytes, rng);
  std::memcpy(a, bytes.data(), 24);
  std::memcpy(b, bytes.data() + 24, 24);

  // BlendSpan stores its weight as shared state, so the following BlendSpanPreset reuses 77
  // without being given it; moving the preset call before it would change its result.
  BlendSpan(a, b, with_weight, 77, 3);
  EXPECT_EQ(CurrentBlendWeight(), 77);
  BlendSpanPreset(a, b, preset, 3);
  EXPECT_EQ(0, std::memcmp(with_weight, preset, 24));

  // Weights above 256 are clamped to 256, and at 256 the preset blend returns the second row b
  // exactly.
  SetBlendWeight(300);
  EXPECT_EQ(CurrentBlendWeight(), 256);
  BlendSpanPreset(a, b, preset, 3);
  EXPECT_EQ(0, std::memcmp(b, preset, 24));

  Surface s = Solid(800, 600, 1);
  // The same surface serves as both inputs and the output; the point is that CrossFadeFrame also
  // leaves its weight as the shared weight.
  CrossFadeFrame(s, s, 33, s);
  EXPECT_EQ(CurrentBlendWeight(), 33);
}

TEST(PixelArithmetic, ScaleFrameRestartsTheFrameClock) {
  // Static so the capture-free lambda can reach it; it is reset by hand because a static keeps its
  // value across repeated runs of the test.
  static int resets = 0;
  resets = 0;
  SetFrameClockResetHook([] { ++resets; });
  Surface s = Solid(800, 600, 10), out(800, 600);
  ScaleFrame(s, out, 100);
  scalar::ScaleFrame(s, out, 100);
  // The hook is cleared before checking so that later tests do not count resets; the dispatched
  // and the scalar ScaleFrame each call it once, giving 2.
  SetFrameClockResetHook(nullptr);
  EXPECT_EQ(resets, 2);
}

// ---------------------------------------------------------------------------------------------
// Every level against the reference. The fixture selects the level; levels this CPU lacks skip.

class PixelLevelTest : public ::testing::TestWithParam<PixelRoutineLevel> {
 protected:
  void SetUp() override {
    // SelectPixelRoutineLevel returns the level it actually chose, which is lower than the request
    // when the CPU lacks it; the best level is restored before skipping so later tests run on the
    // default.
    if (SelectPixelRoutineLevel(GetParam()) != GetParam()) {
      SelectPixelRoutineLevel(BestPixelRoutineLevel());
      GTEST_SKIP() << PixelRoutineLevelName(GetParam()) << " is not available here";
    }
  }
  // Restoring the best level after every test keeps a lowered level from reaching the tests
  // outside this fixture, which expect the default.
  void TearDown() override { SelectPixelRoutineLevel(BestPixelRoutineLevel()); }
  // A fixed seed makes every failing case reproducible; the tests draw from it in order, so adding
  // a draw changes later data.
  std::mt19937 rng{20240611};
};

// A span with guard bytes after it: a kernel that writes past its count is caught.
struct GuardedRow {
  static constexpr size_t kGuard = 64;
  std::vector<uint8_t> bytes;
  // Every byte, the n span bytes and the 64 guard bytes alike, starts as 0xA5; GuardIntact then
  // checks that nothing from byte n onward changed.
  explicit GuardedRow(size_t n) : bytes(n + kGuard, 0xA5) {}
  uint8_t* data() { return bytes.data(); }
  bool GuardIntact(size_t n) const {
    for (size_t i = n; i < bytes.size(); ++i) {
      if (bytes[i] != 0xA5) return false;
    }
    return true;
  }
};

TEST_P(PixelLevelTest, SpansMatchTheReference) {
  for (int width : kOddWidths) {
    SCOPED_TRACE("width " + std::to_string(width));
    size_t bytes = static_cast<size_t>(width) * 3;
    // Each 8 pixels are 24 bytes, or 3 groups, so width 17 gives 6 groups (48 of its 51 bytes) and
    // widths below 8 give none.
    int groups = width / 8 * 3;
    // The inputs are 64 bytes longer than a row so that a kernel reading whole vectors past the
    // row's end still reads inside the buffer.
    std::vector<uint8_t> a(bytes + 64), b(bytes + 64), mask(bytes + 64);
    FillRandom(a, rng);
    FillRandom(b, rng);
    FillMask(mask.data(), mask.size(), rng);
    for (int w : {0, 1, 100, 128, 255, 256}) {
      GuardedRow got(bytes), want(bytes);
      BlendSpan(a.data(), b.data(), got.data(), w, groups);
      scalar::BlendSpan(a.data(), b.data(), want.data(), w, groups);
      // Comparing whole buffers, guard bytes included, also catches a level that writes past its
      // count where the reference does not.
      EXPECT_EQ(got.bytes, want.bytes) << "BlendSpan w=" << w;

      GuardedRow got_pixels(bytes), want_pixels(bytes);
      // BlendSpanPixels counts pixels rather than groups, so it also covers the remainder bytes
      // that BlendSpan leaves out.
      BlendSpanPixels(a.data(), b.data(), got_pixels.data(), w, width);
      scalar::BlendSpanPixels(a.data(), b.data(), want_pixels.data(), w, width);
      EXPECT_EQ(got_pixels.bytes, want_pixels.bytes) << "BlendSpanPixels w=" << w;
      EXPECT_TRUE(got_pixels.GuardIntact(bytes));
      // The last byte is checked against the formula with b weighted by w, showing that the pixel
      // version weights its second row as BlendSpan does.
      EXPECT_EQ(got_pixels.data()[bytes - 1], CrossFadeByte(b[bytes - 1], a[bytes - 1], w));
    }
    GuardedRow got(bytes), want(bytes);
    MaskBlendSpan(a.data(), b.data(), mask.data(), got.data(), groups);
    scalar::MaskBlendSpan(a.data(), b.data(), mask.data(), want.data(), groups);
    EXPECT_EQ(got.bytes, want.bytes) << "MaskBlendSpan";
    // The guard starts at the end of the groups, so MaskBlendSpan must leave the remainder bytes
    // of the row untouched too.
    EXPECT_TRUE(got.GuardIntact(static_cast<size_t>(groups) * 8));

    // In place, as the sprite routines use it.
    std::vector<uint8_t> in_place = a, in_place_reference = a;
    // Output aliasing the base row means a kernel that reads base after writing out would diverge
    // from the reference here.
    MaskBlendSpan(in_place.data(), b.data(), mask.data(), in_place.data(), groups);
    scalar::MaskBlendSpan(in_place_reference.data(), b.data(), mask.data(),
                          in_place_reference.data(), groups);
    EXPECT_EQ(in_place, in_place_reference) << "MaskBlendSpan in place";
  }
}

TEST_P(PixelLevelTest, StageFramesMatchTheReference) {
  Surface a = RandomSurface(800, 600, rng), b = RandomSurface(800, 600, rng);
  Surface mask = RandomMask(800, 600, rng);
  auto same = [](const Surface& x, const Surface& y) { return x.pixels == y.pixels; };
  // Includes both ends of the weight and the odd 129; ScaleFrame takes the same numbers as its
  // scale.
  for (int w : {0, 1, 129, 256}) {
    Surface got(800, 600), want(800, 600);
    CrossFadeFrame(a, b, w, got);
    scalar::CrossFadeFrame(a, b, w, want);
    EXPECT_TRUE(same(got, want)) << "CrossFadeFrame w=" << w;
    ScaleFrame(a, got, w);
    scalar::ScaleFrame(a, want, w);
    EXPECT_TRUE(same(got, want)) << "ScaleFrame v=" << w;
  }
  Surface got(800, 600), want(800, 600);
  MaskFadeFrame(a, b, mask, got);
  scalar::MaskFadeFrame(a, b, mask, want);
  EXPECT_TRUE(same(got, want)) << "MaskFadeFrame";
  AddFrames(a, b, got);
  scalar::AddFrames(a, b, want);
  EXPECT_TRUE(same(got, want)) << "AddFrames";
  // Zero, one and 255 reach both saturation ends of brightening and darkening.
  for (uint8_t v : {0, 1, 100, 255}) {
    BrightenFrame(a, got, v);
    scalar::BrightenFrame(a, want, v);
    EXPECT_TRUE(same(got, want)) << "BrightenFrame " << int{v};
    DarkenFrame(a, got, v);
    scalar::DarkenFrame(a, want, v);
    EXPECT_TRUE(same(got, want)) << "DarkenFrame " << int{v};
  }
  // Spot checks that the reference itself does the stated arithmetic.
  scalar::CrossFadeFrame(a, b, 90, want);
  scalar::MaskFadeFrame(a, b, mask, got);
  for (size_t i : {size_t{0}, size_t{12345}, a.pixels.size() - 1}) {
    EXPECT_EQ(want.pixels[i], CrossFadeByte(a.pixels[i], b.pixels[i], 90));
    EXPECT_EQ(got.pixels[i], MaskBlendByte(a.pixels[i], b.pixels[i], mask.pixels[i]));
  }
}

// Frames of other sizes: only the area every surface has (within the stage's 800 x 600) changes.
TEST_P(PixelLevelTest, FramesOfOtherSizesStayInsideEverySurface) {
  struct Sizes {
    int aw, ah, bw, bh, ow, oh;
  } cases[] = {{800, 600, 400, 300, 800, 600}, {1600, 600, 1600, 600, 1600, 600},
               {799, 601, 800, 600, 801, 599}, {5, 3, 7, 2, 33, 9},
               {0, 0, 800, 600, 800, 600}};
  for (const Sizes& c : cases) {
    SCOPED_TRACE(std::to_string(c.aw) + "x" + std::to_string(c.ah) + " " + std::to_string(c.bw) +
                 "x" + std::to_string(c.bh) + " -> " + std::to_string(c.ow) + "x" +
                 std::to_string(c.oh));
    Surface a = RandomSurface(c.aw, c.ah, rng), b = RandomSurface(c.bw, c.bh, rng);
    Surface mask = RandomMask(std::max(c.aw, c.bw), std::max(c.ah, c.bh), rng);
    // ScaleFrame reads only A; the others read B (and the mask, which is never the smallest).
    auto rows_of = [&](size_t k) { return std::min({600, c.ah, c.oh, k == 2 ? c.ah : c.bh}); };
    auto cols_of = [&](size_t k) { return std::min({800, c.aw, c.ow, k == 2 ? c.aw : c.bw}); };
    std::vector<std::function<void(Surface&)>> routines = {
        [&](Surface& out) { CrossFadeFrame(a, b, 100, out); },
        [&](Surface& out) { MaskFadeFrame(a, b, mask, out); },
        [&](Surface& out) { ScaleFrame(a, out, 100); },
    };
    for (size_t k = 0; k < routines.size(); ++k) {
      // Every routine starts from an output filled with 0x5A, so any byte outside the shared area
      // must still hold it.
      Surface out = Solid(c.ow, c.oh, 0x5A);
      routines[k](out);
      int rows = rows_of(k), cols = cols_of(k);
      for (int y = 0; y < c.oh; ++y) {
        for (int x = 0; x < c.ow * 3; ++x) {
          bool inside = y < rows && x < cols * 3;
          int expected = !inside ? 0x5A
                         : k == 0 ? CrossFadeByte(a.Row(y)[x], b.Row(y)[x], 100)
                         : k == 1 ? MaskBlendByte(a.Row(y)[x], b.Row(y)[x], mask.Row(y)[x])
                                  : (a.Row(y)[x] * 100) >> 8;
          if (out.Row(y)[x] != expected) {
            ADD_FAILURE() << "routine " << k << " row " << y << " byte " << x;
            // After the first mismatch the test reports once and leaves both loops by pushing y
            // past the end, keeping the failure output short.
            y = c.oh;
            break;
          }
        }
      }
    }
  }
}

TEST_P(PixelLevelTest, CrossFadeBlockCoversItsBlockClipped) {
  Surface previous = RandomSurface(800, 600, rng), stage = RandomSurface(800, 600, rng);
  struct Case {
    int x, y, w;
  } cases[] = {{0, 0, 16}, {720, 540, 128}, {760, 580, 0}, {-40, -30, 256}, {800, 0, 64},
               {0, 600, 64}, {INT_MAX, INT_MAX, 64}, {INT_MIN, INT_MIN, 64}, {INT_MAX - 40, 10, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Surface work = Solid(800, 600, 0x5A);
    CrossFadeBlock(previous, stage, work, c.x, c.y, c.w);
    for (int y = 0; y < 600; ++y) {
      for (int px = 0; px < 800; ++px) {
        // The model computes in 64 bits so that c.x + 80 cannot overflow for the placements near
        // INT_MAX.
        bool inside = int64_t{px} >= c.x && int64_t{px} < int64_t{c.x} + 80 && int64_t{y} >= c.y &&
                      int64_t{y} < int64_t{c.y} + 60;
        for (int ch = 0; ch < 3; ++ch) {
          int i = px * 3 + ch;
          int expected = inside ? CrossFadeByte(previous.Row(y)[i], stage.Row(y)[i], c.w) : 0x5A;
          // ASSERT_EQ returns from the test at the first wrong byte, so one bad case does not
          // report 1.44 million failures.
          ASSERT_EQ(work.Row(y)[i], expected) << "pixel " << px << "," << y;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sprites against a per-pixel model: destination byte (dx, dy, c) comes from picture pixel
// (dx - x, dy - y); within the drawn row the first (drawn width / 8) * 24 bytes form groups of 8
// that keep the destination when their 8 mask bytes are all 0.

using MaskAt = std::function<uint8_t(int px, int py, int c)>;

Surface ModelSprite(Surface dest, const Surface& picture, const MaskAt& mask, int x, int y,
                    int sw, int sh) {
  // Clipping is done in 64 bits so placements at INT_MIN or INT_MAX cannot overflow; dest is taken
  // by value, so the caller's background stays intact.
  int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  int64_t right = std::min<int64_t>(int64_t{x} + sw, dest.width);
  int64_t bottom = std::min<int64_t>(int64_t{y} + sh, dest.height);
  if (left >= right || top >= bottom) return dest;
  // Groups count from the left edge of the drawn part, not of the sprite, so a 17-wide sprite at x
  // = -10 draws 7 pixels, has group_bytes 0, and blends every byte without the transparent
  // shortcut.
  int64_t drawn = right - left, group_bytes = drawn / 8 * 24;
  for (int64_t dy = top; dy < bottom; ++dy) {
    int py = static_cast<int>(dy - y);
    // Drawn byte j maps to picture pixel (left - x + j / 3) and channel j % 3, so left clipping
    // skips the sprite's first columns.
    auto mask_byte = [&](int64_t j) { return mask(static_cast<int>(left - x + j / 3), py, j % 3); };
    auto colour_byte = [&](int64_t j) {
      return picture.Row(py)[(left - x) * 3 + j];
    };
    uint8_t* row = dest.Row(static_cast<int>(dy)) + left * 3;
    for (int64_t j = 0; j < drawn * 3; ++j) {
      if (j < group_bytes) {
        // g is the start of the 8-byte group holding j; the group is skipped only when all 8 of
        // its mask bytes are zero.
        int64_t g = j / 8 * 8;
        bool transparent = true;
        for (int64_t k = g; k < g + 8; ++k) transparent = transparent && mask_byte(k) == 0;
        if (transparent) continue;
      }
      // Bytes past the groups are always blended, so with a zero mask they still lose one level.
      row[j] = static_cast<uint8_t>(MaskBlendByte(row[j], colour_byte(j), mask_byte(j)));
    }
  }
  return dest;
}

struct Placement {
  int x, y;
};

// Positions around every edge of a 37 x 23 destination for a sprite of size (sw, sh).
std::vector<Placement> EdgePlacements(int sw, int sh, int dw, int dh) {
  std::vector<Placement> places;
  // Thirteen x and nine y positions, 117 placements: wholly off each side, one column or row in,
  // flush with each edge, one over, and the integer extremes.
  for (int x : {INT_MIN, -sw - 1, -sw, -sw + 1, -10, -1, 0, 3, dw - sw, dw - sw + 1, dw - 1, dw,
                INT_MAX}) {
    for (int y : {INT_MIN, -sh, -sh + 1, -1, 0, dh - sh, dh - 1, dh, INT_MAX}) {
      places.push_back({x, y});
    }
  }
  return places;
}

TEST_P(PixelLevelTest, MaskedSpriteIsClippedAtEveryEdge) {
  // An odd destination width of 37 pixels makes rows that are not whole groups.
  const int dw = 37, dh = 23;
  Surface background = RandomSurface(dw, dh, rng);
  // Widths up to 40 exceed the 37-pixel destination, so some placements clip both sides at once.
  for (int sw : {1, 2, 3, 5, 7, 15, 17, 31, 33, 40}) {
    for (int sh : {1, 4}) {
      Surface picture = RandomSurface(sw, sh, rng), mask = RandomMask(sw, sh, rng);
      MaskAt mask_at = [&](int px, int py, int c) { return mask.Row(py)[px * 3 + c]; };
      for (Placement p : EdgePlacements(sw, sh, dw, dh)) {
        Surface got = background, reference = background;
        DrawMaskedSprite(got, picture, mask, p.x, p.y);
        scalar::DrawMaskedSprite(reference, picture, mask, p.x, p.y);
        Surface want = ModelSprite(background, picture, mask_at, p.x, p.y, sw, sh);
        // Both the dispatched level and the reference must match the model, and the first failing
        // placement stops the test.
        ASSERT_EQ(got.pixels, want.pixels) << sw << "x" << sh << " at " << p.x << "," << p.y;
        ASSERT_EQ(reference.pixels, want.pixels) << sw << "x" << sh << " at " << p.x << "," << p.y;
      }
    }
  }
}

TEST_P(PixelLevelTest, SideBySideSpriteIsClippedAndFindsItsMask) {
  const int dw = 37, dh = 23;
  Surface background = RandomSurface(dw, dh, rng);
  for (int pw : {2, 3, 11, 34, 35, 66, 81}) {  // odd widths: the half rounds down
    // The picture holds colour in its left half and mask in its right, each pw / 2 wide, so pw 35
    // gives 17 and column 34 is never read.
    int sw = pw / 2, sh = 3;
    Surface picture = RandomSurface(pw, sh, rng);
    // Only the right half of each row gets mask data; the left half stays random colour.
    for (int py = 0; py < sh; ++py) FillMask(picture.Row(py) + sw * 3, sw * 3, rng);
    MaskAt mask_at = [&](int px, int py, int c) { return picture.Row(py)[(sw + px) * 3 + c]; };
    for (Placement p : EdgePlacements(sw, sh, dw, dh)) {
      Surface got = background, reference = background;
      DrawSideBySideSprite(got, p.x, p.y, picture);
      scalar::DrawSideBySideSprite(reference, p.x, p.y, picture);
      Surface want = ModelSprite(background, picture, mask_at, p.x, p.y, sw, sh);
      ASSERT_EQ(got.pixels, want.pixels) << pw << " wide at " << p.x << "," << p.y;
      ASSERT_EQ(reference.pixels, want.pixels) << pw << " wide at " << p.x << "," << p.y;
    }
  }
}

TEST_P(PixelLevelTest, StackedSpriteDrawsOnlyWhatFitsWhole) {
  Surface background = RandomSurface(800, 600, rng);
  // The top 40 rows are colour and the bottom 40 the mask, drawn only when the whole 100 x 40
  // fits; 700 + 100 = 800 fits, 701 does not.
  Surface picture = RandomSurface(100, 80, rng);  // drawn 100 x 40
  for (int py = 40; py < 80; ++py) FillMask(picture.Row(py), 300, rng);
  // Mask row py sits 40 rows below colour row py.
  MaskAt mask_at = [&](int px, int py, int c) { return picture.Row(py + 40)[px * 3 + c]; };
  struct Case {
    int x, y;
    bool drawn;
  } cases[] = {{700, 560, true}, {0, 0, true},      {701, 560, false}, {700, 561, false},
               {-1, 0, false},   {0, -1, false},    {INT_MAX, 0, false}, {0, INT_MAX, false},
               {INT_MIN, 0, false}, {350, 17, true}};
  for (const Case& c : cases) {
    Surface got = background, reference = background;
    EXPECT_EQ(DrawStackedSprite(got, c.x, c.y, picture), c.drawn) << c.x << "," << c.y;
    EXPECT_EQ(scalar::DrawStackedSprite(reference, c.x, c.y, picture), c.drawn);
    Surface want = c.drawn ? ModelSprite(background, picture, mask_at, c.x, c.y, 100, 40) : background;
    EXPECT_EQ(got.pixels, want.pixels) << c.x << "," << c.y;
    EXPECT_EQ(reference.pixels, want.pixels) << c.x << "," << c.y;
  }
  // Odd widths and an odd height (the extra row belongs to neither half's drawing).
  for (int width : kOddWidths) {
    Surface odd = RandomSurface(width, 7, rng);
    // With height 7 each half is 3 rows: colour rows 0 to 2, mask rows 3 to 5, and row 6 is filled
    // but never read.
    for (int py = 3; py < 7; ++py) FillMask(odd.Row(py), width * 3, rng);
    MaskAt odd_mask = [&](int px, int py, int c) { return odd.Row(py + 3)[px * 3 + c]; };
    Surface got = background, reference = background;
    // At y 597 the 3 drawn rows end exactly at the bottom row 599, and every odd width up to 800
    // fits at x 0.
    ASSERT_TRUE(DrawStackedSprite(got, 0, 597, odd));
    scalar::DrawStackedSprite(reference, 0, 597, odd);
    Surface want = ModelSprite(background, odd, odd_mask, 0, 597, width, 3);
    EXPECT_EQ(got.pixels, want.pixels) << "width " << width;
    EXPECT_EQ(reference.pixels, want.pixels) << "width " << width;
  }
}

TEST_P(PixelLevelTest, DegenerateSpritesDrawNothing) {
  Surface background = RandomSurface(37, 23, rng);
  Surface empty, one_column = RandomSurface(1, 5, rng), one_row = RandomSurface(9, 1, rng);
  Surface dest = background;
  // An empty mask limits the drawing to nothing, the same way a smaller mask limits it below.
  DrawMaskedSprite(dest, empty, empty, 0, 0);
  DrawMaskedSprite(dest, one_row, empty, 0, 0);      // no mask, nothing to draw
  DrawSideBySideSprite(dest, 0, 0, one_column);       // half of 1 pixel is 0 pixels
  DrawSideBySideSprite(dest, 0, 0, empty);
  // Returns true because a zero-height drawing fits, yet nothing changes.
  EXPECT_TRUE(DrawStackedSprite(dest, 0, 0, one_row));  // half of 1 row is 0 rows
  EXPECT_EQ(dest.pixels, background.pixels);
  Surface no_dest;
  DrawMaskedSprite(no_dest, one_row, one_row, 0, 0);
  DrawSideBySideSprite(no_dest, 0, 0, one_row);
  // Against an empty destination, a 9-pixel-wide picture does not fit, so false.
  EXPECT_FALSE(DrawStackedSprite(no_dest, 0, 0, one_row));
  EXPECT_TRUE(no_dest.pixels.empty());
}

TEST_P(PixelLevelTest, MaskSmallerThanItsPictureLimitsTheDrawing) {
  Surface background = RandomSurface(30, 20, rng);
  // Only the 9 x 4 area covered by the mask is drawn, so the model is told that size; at (25, 18)
  // it is clipped further to 5 x 2.
  Surface picture = RandomSurface(12, 10, rng), mask = RandomMask(9, 4, rng);
  MaskAt mask_at = [&](int px, int py, int c) { return mask.Row(py)[px * 3 + c]; };
  for (Placement p : {Placement{0, 0}, Placement{-3, -1}, Placement{25, 18}}) {
    Surface got = background;
    DrawMaskedSprite(got, picture, mask, p.x, p.y);
    EXPECT_EQ(got.pixels, ModelSprite(background, picture, mask_at, p.x, p.y, 9, 4).pixels)
        << p.x << "," << p.y;
  }
}

std::string LevelName(const ::testing::TestParamInfo<PixelRoutineLevel>& info) {
  // Named by level, so each instantiated test reports which implementation failed or was skipped.
  return PixelRoutineLevelName(info.param);
}

// Levels this CPU lacks are skipped in SetUp rather than failing.
INSTANTIATE_TEST_SUITE_P(Levels, PixelLevelTest,
                         ::testing::Values(PixelRoutineLevel::kScalar, PixelRoutineLevel::kSse2,
                                           PixelRoutineLevel::kAvx2),
                         LevelName);

TEST(PixelRoutineLevels, TheBestLevelIsSelectedByDefaultAndLowerOnesOnRequest) {
  // This relies on every PixelLevelTest restoring the best level in TearDown.
  EXPECT_EQ(CurrentPixelRoutineLevel(), BestPixelRoutineLevel());
  EXPECT_EQ(SelectPixelRoutineLevel(PixelRoutineLevel::kScalar), PixelRoutineLevel::kScalar);
  // A request above what the CPU has yields the best available level, which also puts the default
  // back for later tests.
  EXPECT_EQ(SelectPixelRoutineLevel(PixelRoutineLevel::kAvx2), BestPixelRoutineLevel());
#if defined(__SSE2__)
  // Levels are ordered, so a build with SSE2 enabled must offer at least SSE2.
  EXPECT_GE(BestPixelRoutineLevel(), PixelRoutineLevel::kSse2);
#endif
}

}  // namespace
}  // namespace glomix
