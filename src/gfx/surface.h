#pragma once
// A 24-bit picture: three bytes per pixel in the order blue, green, red, rows top to bottom, no
// padding between rows. The stage surfaces are 800 x 600 (rows of 2400 bytes).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace glomix {

constexpr int kStageWidth = 800;
constexpr int kStageHeight = 600;
// Largest picture the engine decodes: a side of at most 16384 pixels (a long scroll) and at most
// 8192 x 8192 pixels in all, far more than a game needs. A picture claiming more is damaged.
constexpr int kMaxPictureSide = 16384;
constexpr uint64_t kMaxPicturePixels = uint64_t(8192) * 8192;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
};

// Memory from calloc, whose elements made without a value are left as they come. A large block
// is fresh pages of the system's, zero already: a new picture costs no pass of writing zeros and,
// until it is drawn on, no memory either (most stage surfaces wait for their first effect).
// A buffer shrunk and grown again keeps its old bytes in the grown part: to clear, assign zeros.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) noexcept { std::free(p); }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(ZeroedAllocator, ZeroedAllocator) { return true; }
};
// Pixel bytes; they compare with and copy into plain byte vectors.
struct PixelBuffer : std::vector<uint8_t, ZeroedAllocator<uint8_t>> {
  using vector::vector;
  operator std::vector<uint8_t>() const { return {begin(), end()}; }
  friend bool operator==(const PixelBuffer& a, const PixelBuffer& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const PixelBuffer& a, const std::vector<uint8_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
};

struct Surface {
  int width = 0;
  int height = 0;
  PixelBuffer pixels;

  Surface() = default;
  Surface(int w, int h) { Resize(w, h); }

  // Black. A new size takes fresh memory, zero from the system; the same size is cleared.
  void Resize(int w, int h) {
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    if (bytes == pixels.size()) return std::fill(pixels.begin(), pixels.end(), uint8_t{0});
    pixels = PixelBuffer();  // the old block goes back first
    pixels = PixelBuffer(bytes);
  }
  int Stride() const { return width * 3; }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * Stride(); }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * Stride(); }
  // An empty surface has no pixels to hand to memset (its data pointer may be null).
  void Fill(uint8_t b, uint8_t g, uint8_t r) {
    if (pixels.empty()) return;
    if (b == g && g == r) return void(std::memset(pixels.data(), b, pixels.size()));  // grey and black: one pass
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
      pixels[i] = b;
      pixels[i + 1] = g;
      pixels[i + 2] = r;
    }
  }
  Rect Bounds() const { return {0, 0, width, height}; }
};

// A drawing position summed in 64 bits from values a script sets, kept within 2^30 of the
// stage: a picture that far off draws nothing either way, and later sums cannot overflow.
inline int StagePosition(int64_t position) {
  constexpr int64_t kFar = int64_t{1} << 30;
  return static_cast<int>(position < -kFar ? -kFar : position > kFar ? kFar : position);
}

// The part of `r` that lies inside a width x height area. The far edges are summed in 64 bits:
// a script may place a rectangle at any position.
inline Rect ClipRect(Rect r, int width, int height) {
  const int64_t x0 = r.x < 0 ? 0 : r.x, y0 = r.y < 0 ? 0 : r.y;
  const int64_t right = int64_t{r.x} + r.w, bottom = int64_t{r.y} + r.h;
  const int64_t x1 = right > width ? width : right, y1 = bottom > height ? height : bottom;
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

}  // namespace glomix
