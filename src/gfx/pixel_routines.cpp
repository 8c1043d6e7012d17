// The pixel routines' geometry (which rows and bytes each routine touches, clipping) and the plain
// reference kernels. The faster kernels live in pixel_routines_sse2.cpp and _avx2.cpp.
#include "gfx/pixel_routines.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "gfx/pixel_kernels.h"

namespace glomix {

namespace pixel_kernels {
namespace {

// Each byte is weighted in int arithmetic and shifted down by 8, so with wp + wq <= 256 the result
// stays within 0-255. For example, p = 200, q = 100, wp = 192 and wq = 64 give (38400 + 6400) >> 8
// = 175; wp = 256 with wq = 0 returns p unchanged.
void ScalarWeightedSum(const uint8_t* p, const uint8_t* q, uint8_t* out, size_t bytes, int wp,
                       int wq) {
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>((p[i] * wp + q[i] * wq) >> 8);
}

// The weights are 255 - m and m, and the shift is by 8, so neither end is exact. A mask of 255
// with sprite 255 and base 0 gives 65025 >> 8 = 254, and a mask of 0 turns base 200 into 199.
void ScalarMaskBlendBytes(const uint8_t* base, const uint8_t* sprite, const uint8_t* mask,
                          uint8_t* out, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    out[i] = static_cast<uint8_t>((base[i] * (255 - mask[i]) + sprite[i] * mask[i]) >> 8);
  }
}

// Each group is 8 bytes, which is 8 bytes of packed 3-byte pixels and not 8 pixels. The eight mask
// bytes are read as one 64-bit value through memcpy, so the pointer needs no alignment. The value
// is zero exactly when all eight bytes are zero, whatever the byte order.
void ScalarMaskBlendGroups(const uint8_t* base, const uint8_t* sprite, const uint8_t* mask,
                           uint8_t* out, size_t groups) {
  for (size_t g = 0; g < groups; ++g, base += 8, sprite += 8, mask += 8, out += 8) {
    uint64_t mask_bits;
    std::memcpy(&mask_bits, mask, 8);
    if (mask_bits == 0) {
      // An all-zero mask group copies base unchanged instead of going through the per-byte
      // formula, which would darken it by one step. When out is the same memory as base, there is
      // nothing to copy.
      if (out != base) std::memcpy(out, base, 8);  // a wholly transparent group stays exact
    } else {
      ScalarMaskBlendBytes(base, sprite, mask, out, 8);
    }
  }
}

// The bytes are promoted to int before adding, so 200 + 100 = 300 is clamped to 255 instead of
// wrapping to 44.
void ScalarAddSaturate(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(std::min(255, a[i] + b[i]));
}

void ScalarAddConstantSaturate(const uint8_t* src, uint8_t v, uint8_t* out, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(std::min(255, src[i] + v));
}

void ScalarSubtractConstantSaturate(const uint8_t* src, uint8_t v, uint8_t* out, size_t bytes) {
  // Promotion to int lets 10 - 30 = -20 clamp to 0 instead of wrapping.
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(std::max(0, src[i] - v));
}

}  // namespace

// The initialiser order must follow the field order of Kernels: weighted sum, mask groups, mask
// bytes, add, add constant, subtract constant. A swap would still compile, because several fields
// share one pointer type.
const Kernels kScalarKernels = {ScalarWeightedSum,        ScalarMaskBlendGroups,
                                ScalarMaskBlendBytes,     ScalarAddSaturate,
                                ScalarAddConstantSaturate, ScalarSubtractConstantSaturate};

}  // namespace pixel_kernels

namespace {

using pixel_kernels::Kernels;

constexpr int kGroupBytes = 8;
// A cross-fade block is 80 x 60 pixels, so an 800 x 600 stage holds 10 x 10 blocks.
constexpr int kBlockWidth = 80;
constexpr int kBlockHeight = 60;

bool CpuHasAvx2() {
#if defined(GLOMIX_PIXELS_AVX2)
  // This is a runtime CPU check, compiled only where the AVX2 table is built. SSE2, by contrast,
  // is decided at build time alone.
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// A level whose table was not compiled in has no case here, so it falls to the scalar table.
const Kernels& KernelsFor(PixelRoutineLevel level) {
  switch (level) {
#if defined(GLOMIX_PIXELS_AVX2)
    case PixelRoutineLevel::kAvx2:
      return pixel_kernels::kAvx2Kernels;
#endif
#if defined(GLOMIX_PIXELS_SSE2)
    case PixelRoutineLevel::kSse2:
      return pixel_kernels::kSse2Kernels;
#endif
    default:
      return pixel_kernels::kScalarKernels;
  }
}

struct Selection {
  PixelRoutineLevel level;
  const Kernels* kernels;
};

Selection& ActiveSelection() {
  // The function-local static is built on the first call, so detection runs once, lazily.
  // SelectPixelRoutineLevel later overwrites both fields together, so the level and the table stay
  // matched.
  static Selection selection{BestPixelRoutineLevel(), &KernelsFor(BestPixelRoutineLevel())};
  return selection;
}

// The selection is read on every call, so a later SelectPixelRoutineLevel switches all the public
// entry points at once.
const Kernels& Active() { return *ActiveSelection().kernels; }

// The module's current weight pair (w, 256 - w).
int g_blend_weight = 256;
// This is called after each ScaleFrame; while it is null, nothing is called.
FrameClockResetHook g_frame_clock_reset = nullptr;

// Values are clamped to 0-256, so 300 becomes 256 and -5 becomes 0.
int ClampWeight(int w) { return std::clamp(w, 0, 256); }

// The rows and bytes per row that every surface in a full-frame call has, at most a stage's.
struct FrameArea {
  int rows;
  size_t row_bytes;
};

FrameArea StageFrameArea(std::initializer_list<const Surface*> surfaces) {
  // Starting from the stage size caps the area at a stage even for larger surfaces. For example,
  // 800 x 600 and 640 x 480 give 480 rows of 1920 bytes.
  int rows = kStageHeight;
  int width = kStageWidth;
  for (const Surface* s : surfaces) {
    rows = std::min(rows, s->height);
    width = std::min(width, s->width);
  }
  // Any empty surface in the list makes the whole call a no-op.
  if (rows <= 0 || width <= 0) return {0, 0};
  return {rows, static_cast<size_t>(width) * 3};
}

// The whole-group part of every row of the narrowest surface, for the saturating frame routines.
FrameArea WholeGroupArea(std::initializer_list<const Surface*> surfaces) {
  // Unlike StageFrameArea, this starts from the int limit and so is not capped at the stage.
  int rows = std::numeric_limits<int>::max();
  int width = std::numeric_limits<int>::max();
  for (const Surface* s : surfaces) {
    rows = std::min(rows, s->height);
    width = std::min(width, s->width);
  }
  if (rows <= 0 || width <= 0) return {0, 0};
  // The row is rounded down to whole 8-byte groups and the rest of the row is left untouched. A
  // width of 801 gives 2403 bytes, rounded to 2400; a width of 2 gives 6 bytes, rounded to 0.
  return {rows, static_cast<size_t>(width) * 3 / kGroupBytes * kGroupBytes};
}

// One drawn row of a masked sprite: whole groups with the transparent shortcut, then the
// remaining bytes plainly.
void DrawSpriteRow(const Kernels& k, uint8_t* dest, const uint8_t* colours, const uint8_t* mask,
                   int drawn_width) {
  // Eight pixels are 24 bytes, which is three groups. A drawn width of 21 gives 6 groups (48
  // bytes, 16 pixels) and a rest of 5 pixels, or 15 bytes.
  size_t groups = static_cast<size_t>(drawn_width / 8) * 3;
  size_t group_bytes = groups * kGroupBytes;
  // The sprite is blended in place, with dest serving as both base and out.
  k.mask_blend_groups(dest, colours, mask, dest, groups);
  size_t rest = static_cast<size_t>(drawn_width % 8) * 3;
  k.mask_blend_bytes(dest + group_bytes, colours + group_bytes, mask + group_bytes,
                     dest + group_bytes, rest);
}

// Draws the sw x sh area of a picture whose colours start at picture pixel (sx, sy) and whose mask
// row for colour row r is mask_rows(r) at the same column, at (x, y) on dest, clipped to dest.
// `colour_width`/`colour_height` bound the area the picture (and its mask) can supply.
template <typename MaskRow>
void DrawClippedSprite(const Kernels& k, Surface& dest, int x, int y, const Surface& picture,
                       int sw, int sh, MaskRow mask_row) {
  // 64-bit so that positions near the int limits cannot overflow.
  int64_t left = x, top = y, width = sw, height = sh, sx = 0, sy = 0;
  // Clipping on the left skips the hidden columns of the picture. For x = -10 and sw = 50, the
  // width becomes 40, the picture starts at column 10, and drawing starts at column 0.
  if (left < 0) {
    width += left;
    sx = -left;
    left = 0;
  }
  if (top < 0) {
    height += top;
    sy = -top;
    top = 0;
  }
  // This returns when the area starts past the right or bottom edge, or when clipping left
  // nothing.
  if (left >= dest.width || top >= dest.height || width <= 0 || height <= 0) return;
  // The right and bottom edges only shorten the area; the picture's start column and row stay as
  // the left and top clipping set them.
  width = std::min<int64_t>(width, dest.width - left);
  height = std::min<int64_t>(height, dest.height - top);
  for (int64_t r = 0; r < height; ++r) {
    int picture_row = static_cast<int>(sy + r);
    uint8_t* dest_row = dest.Row(static_cast<int>(top + r)) + left * 3;
    const uint8_t* colours = picture.Row(picture_row) + sx * 3;
    const uint8_t* mask = mask_row(picture_row) + sx * 3;
    DrawSpriteRow(k, dest_row, colours, mask, static_cast<int>(width));
  }
}

void BlendSpanPresetWith(const Kernels& k, const uint8_t* row_a, const uint8_t* row_b,
                         uint8_t* out, size_t bytes) {
  // row_b gets the stored weight and row_a gets the rest, so a weight of 256 returns row_b and a
  // weight of 0 returns row_a.
  k.weighted_sum(row_b, row_a, out, bytes, g_blend_weight, 256 - g_blend_weight);
}

void CrossFadeFrameWith(const Kernels& k, const Surface& a, const Surface& b, int w,
                        Surface& out) {
  // Here a gets weight w and b gets 256 - w, the reverse of the span routines. The clamped w is
  // also stored, so a later BlendSpanPreset reuses it.
  w = ClampWeight(w);
  g_blend_weight = w;
  FrameArea area = StageFrameArea({&a, &b, &out});
  for (int r = 0; r < area.rows; ++r) k.weighted_sum(a.Row(r), b.Row(r), out.Row(r), area.row_bytes, w, 256 - w);
}

void MaskFadeFrameWith(const Kernels& k, const Surface& a, const Surface& b, const Surface& mask,
                       Surface& out) {
  FrameArea area = StageFrameArea({&a, &b, &mask, &out});
  for (int r = 0; r < area.rows; ++r) {
    k.mask_blend_bytes(a.Row(r), b.Row(r), mask.Row(r), out.Row(r), area.row_bytes);
  }
}

void ScaleFrameWith(const Kernels& k, const Surface& src, Surface& out, int v) {
  v = ClampWeight(v);
  FrameArea area = StageFrameArea({&src, &out});
  // With the second weight 0, this is out = src * v >> 8. A v of 128 halves each byte (200 becomes
  // 100), and 256 copies the frame.
  for (int r = 0; r < area.rows; ++r) k.weighted_sum(src.Row(r), src.Row(r), out.Row(r), area.row_bytes, v, 0);
  if (g_frame_clock_reset) g_frame_clock_reset();
}

void CrossFadeBlockWith(const Kernels& k, const Surface& previous, const Surface& stage,
                        Surface& work, int x, int y, int w) {
  w = ClampWeight(w);
  g_blend_weight = w;
  // The block is clipped to the smallest of the three surfaces. At x = 760 on 800-wide surfaces,
  // the right edge is min(840, 800), leaving 40 pixels.
  int width = std::min({previous.width, stage.width, work.width});
  int height = std::min({previous.height, stage.height, work.height});
  // 64-bit so that positions near the int limits cannot overflow.
  int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(int64_t{x} + kBlockWidth, width);
  int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(int64_t{y} + kBlockHeight, height);
  if (left >= right || top >= bottom) return;
  Rect block{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
             static_cast<int>(bottom - top)};
  size_t offset = static_cast<size_t>(block.x) * 3, bytes = static_cast<size_t>(block.w) * 3;
  for (int r = block.y; r < block.y + block.h; ++r) {
    // Only the block's own bytes of each row are written, and the rest of work is left as it was.
    k.weighted_sum(previous.Row(r) + offset, stage.Row(r) + offset, work.Row(r) + offset, bytes, w,
                   256 - w);
  }
}

void AddFramesWith(const Kernels& k, const Surface& a, const Surface& b, Surface& out) {
  // The saturating routines cover whole groups only, so up to 7 trailing bytes of each row are
  // left unchanged.
  FrameArea area = WholeGroupArea({&a, &b, &out});
  for (int r = 0; r < area.rows; ++r) k.add_saturate(a.Row(r), b.Row(r), out.Row(r), area.row_bytes);
}

void BrightenFrameWith(const Kernels& k, const Surface& src, Surface& out, uint8_t v) {
  FrameArea area = WholeGroupArea({&src, &out});
  for (int r = 0; r < area.rows; ++r) {
    k.add_constant_saturate(src.Row(r), v, out.Row(r), area.row_bytes);
  }
}

void DarkenFrameWith(const Kernels& k, const Surface& src, Surface& out, uint8_t v) {
  FrameArea area = WholeGroupArea({&src, &out});
  for (int r = 0; r < area.rows; ++r) {
    k.subtract_constant_saturate(src.Row(r), v, out.Row(r), area.row_bytes);
  }
}

void DrawMaskedSpriteWith(const Kernels& k, Surface& dest, const Surface& picture,
                          const Surface& mask, int x, int y) {
  // A mask smaller than its picture limits what can be drawn rather than being read past its end.
  int sw = std::min(picture.width, mask.width);
  int sh = std::min(picture.height, mask.height);
  // The mask is read at the same row and column as the colours.
  DrawClippedSprite(k, dest, x, y, picture, sw, sh, [&](int row) { return mask.Row(row); });
}

void DrawSideBySideSpriteWith(const Kernels& k, Surface& dest, int x, int y,
                              const Surface& picture) {
  // For an odd width, the middle column belongs to neither half. A width of 101 gives 50 colour
  // pixels, with the mask starting at byte 150.
  int half = picture.width / 2;
  size_t mask_offset = static_cast<size_t>(half) * 3;
  DrawClippedSprite(k, dest, x, y, picture, half, picture.height,
                    [&](int row) { return picture.Row(row) + mask_offset; });
}

bool DrawStackedSpriteWith(const Kernels& k, Surface& dest, int x, int y, const Surface& picture) {
  // For an odd height, the last row is neither colour nor mask. A height of 61 draws 30 rows and
  // reads mask rows 30 to 59.
  int drawn_height = picture.height / 2;
  int64_t right = int64_t{x} + picture.width, bottom = int64_t{y} + drawn_height;
  // There is no clipping here. A picture not wholly inside dest draws nothing and returns false.
  if (x < 0 || y < 0 || right > dest.width || bottom > dest.height) return false;
  for (int r = 0; r < drawn_height; ++r) {
    DrawSpriteRow(k, dest.Row(y + r) + static_cast<size_t>(x) * 3, picture.Row(r),
                  picture.Row(r + drawn_height), picture.width);
  }
  return true;
}

// Zero or negative counts give 0 bytes, so the kernels run no iterations.
size_t GroupBytes(int groups) { return groups > 0 ? static_cast<size_t>(groups) * kGroupBytes : 0; }
size_t PixelBytes(int pixels) { return pixels > 0 ? static_cast<size_t>(pixels) * 3 : 0; }

}  // namespace

PixelRoutineLevel BestPixelRoutineLevel() {
  if (CpuHasAvx2()) return PixelRoutineLevel::kAvx2;
#if defined(GLOMIX_PIXELS_SSE2)
  // When SSE2 is compiled in, it is taken as present without a runtime check.
  return PixelRoutineLevel::kSse2;
#else
  return PixelRoutineLevel::kScalar;
#endif
}

PixelRoutineLevel SelectPixelRoutineLevel(PixelRoutineLevel wanted) {
  // This takes the lesser of the wanted and best levels by the enumeration's declared order, and
  // returns the level actually chosen.
  PixelRoutineLevel level = std::min(wanted, BestPixelRoutineLevel());
  ActiveSelection() = {level, &KernelsFor(level)};
  return level;
}

PixelRoutineLevel CurrentPixelRoutineLevel() { return ActiveSelection().level; }

const char* PixelRoutineLevelName(PixelRoutineLevel level) {
  switch (level) {
    case PixelRoutineLevel::kAvx2:
      return "avx2";
    case PixelRoutineLevel::kSse2:
      return "sse2";
    // The scalar level, and any value not named above, report "scalar".
    default:
      return "scalar";
  }
}

// The weight is clamped before it is stored, so CurrentBlendWeight always returns a value in
// 0-256.
void SetBlendWeight(int w) { g_blend_weight = ClampWeight(w); }
int CurrentBlendWeight() { return g_blend_weight; }
void SetFrameClockResetHook(FrameClockResetHook hook) { g_frame_clock_reset = hook; }

// The entry points and the reference differ only in the kernel table they hand to the geometry.
#define GLOMIX_DEFINE_PIXEL_ROUTINES(KERNELS)                                                     \
  void BlendSpanPreset(const uint8_t* row_a, const uint8_t* row_b, uint8_t* out, int groups) {    \
    BlendSpanPresetWith(KERNELS, row_a, row_b, out, GroupBytes(groups));                          \
  }                                                                                               \
  void BlendSpan(const uint8_t* row_a, const uint8_t* row_b, uint8_t* out, int w, int groups) {   \
    SetBlendWeight(w);                                                                            \
    BlendSpanPresetWith(KERNELS, row_a, row_b, out, GroupBytes(groups));                          \
  }                                                                                               \
  void BlendSpanPixels(const uint8_t* row_a, const uint8_t* row_b, uint8_t* out, int w,          \
                       int pixels) {                                                              \
    SetBlendWeight(w);                                                                            \
    BlendSpanPresetWith(KERNELS, row_a, row_b, out, PixelBytes(pixels));                          \
  }                                                                                               \
  void MaskBlendSpan(const uint8_t* base, const uint8_t* sprite, const uint8_t* mask,            \
                     uint8_t* out, int groups) {                                                  \
    if (groups > 0) (KERNELS).mask_blend_groups(base, sprite, mask, out, groups);                 \
  }                                                                                               \
  void CrossFadeFrame(const Surface& a, const Surface& b, int w, Surface& out) {                  \
    CrossFadeFrameWith(KERNELS, a, b, w, out);                                                    \
  }                                                                                               \
  void MaskFadeFrame(const Surface& a, const Surface& b, const Surface& mask, Surface& out) {     \
    MaskFadeFrameWith(KERNELS, a, b, mask, out);                                                  \
  }                                                                                               \
  void ScaleFrame(const Surface& src, Surface& out, int v) { ScaleFrameWith(KERNELS, src, out, v); } \
  void CrossFadeBlock(const Surface& previous, const Surface& stage, Surface& work, int x, int y, \
                      int w) {                                                                    \
    CrossFadeBlockWith(KERNELS, previous, stage, work, x, y, w);                                  \
  }                                                                                               \
  void AddFrames(const Surface& a, const Surface& b, Surface& out) {                              \
    AddFramesWith(KERNELS, a, b, out);                                                            \
  }                                                                                               \
  void BrightenFrame(const Surface& src, Surface& out, uint8_t v) {                               \
    BrightenFrameWith(KERNELS, src, out, v);                                                      \
  }                                                                                               \
  void DarkenFrame(const Surface& src, Surface& out, uint8_t v) {                                 \
    DarkenFrameWith(KERNELS, src, out, v);                                                        \
  }                                                                                               \
  void DrawMaskedSprite(Surface& dest, const Surface& picture, const Surface& mask, int x,       \
                        int y) {                                                                  \
    DrawMaskedSpriteWith(KERNELS, dest, picture, mask, x, y);                                     \
  }                                                                                               \
  void DrawSideBySideSprite(Surface& dest, int x, int y, const Surface& picture) {                \
    DrawSideBySideSpriteWith(KERNELS, dest, x, y, picture);                                       \
  }                                                                                               \
  bool DrawStackedSprite(Surface& dest, int x, int y, const Surface& picture) {                   \
    return DrawStackedSpriteWith(KERNELS, dest, x, y, picture);                                   \
  }

// These are the public routines, which dispatch through whichever table is active at the moment of
// each call.
GLOMIX_DEFINE_PIXEL_ROUTINES(Active())

void MaskBlendBytes(const uint8_t* base, const uint8_t* sprite, const uint8_t* mask, uint8_t* out,
                    int bytes) {
  if (bytes <= 0) return;
  // For 21 bytes, this gives 2 groups (16 bytes) through the group kernel and a tail of 5 bytes.
  const int groups = bytes / 8, tail = bytes % 8, done = groups * 8;
  MaskBlendSpan(base, sprite, mask, out, groups);
  if (tail == 0) return;
  // The tail is copied into zeroed 8-byte buffers, so the group kernel reads and writes only full
  // groups and never touches memory past the caller's end. Only the tail bytes are copied back.
  uint8_t b[8] = {}, s[8] = {}, m[8] = {}, o[8] = {};
  std::memcpy(b, base + done, tail);
  std::memcpy(s, sprite + done, tail);
  std::memcpy(m, mask + done, tail);
  // Because the padding mask bytes are zero, a tail whose own mask bytes are zero takes the
  // exact-copy shortcut.
  MaskBlendSpan(b, s, m, o, 1);
  std::memcpy(out + done, o, tail);
}

namespace scalar {
// The same routines are bound to the scalar table alone, whatever level is selected.
GLOMIX_DEFINE_PIXEL_ROUTINES(pixel_kernels::kScalarKernels)
}  // namespace scalar

#undef GLOMIX_DEFINE_PIXEL_ROUTINES

}  // namespace glomix
