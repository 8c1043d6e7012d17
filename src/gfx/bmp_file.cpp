/*
 * Turns the bytes of a BMP file into an RGBA image. DecodeBmp checks the header, size, bit depth
 * and channel masks before touching any pixel. It then copies each row into top-down order,
 * swapping blue and red. Last, it decides whether the fourth byte is kept as alpha. ReadBmp loads
 * a whole file and hands it to DecodeBmp.
 */
#include "gfx/bmp_file.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace glomix {
namespace {

// The top byte is widened to uint32_t before the 24-bit shift, so it cannot shift into the sign
// bit of an int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The message is stored only when the caller gave a place for it; returning false lets callers
// write `return Fail(...)`.
bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

constexpr uint32_t kPlainRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
constexpr int64_t kMaxSide = 65535;

}  // namespace

bool DecodeBmp(std::span<const uint8_t> file, RgbaImage& image, std::string* error) {
  if (file.size() < 26 || file[0] != 'B' || file[1] != 'M') return Fail(error, "not a BMP file");
  const uint8_t* p = file.data();
  const uint32_t pixelOffset = Le32(p + 10);
  const uint32_t headerSize = Le32(p + 14);
  // The info header must be at least 40 bytes long and lie wholly inside the file.
  if (headerSize < 40 || 14 + uint64_t(headerSize) > file.size()) {
    return Fail(error, "unsupported BMP header");
  }
  // Sizes are signed 32-bit values; a negative height marks rows stored top-down.
  const int64_t width = int32_t(Le32(p + 18));
  const int64_t signedHeight = int32_t(Le32(p + 22));
  const int bitCount = Le16(p + 28);
  const uint32_t compression = Le32(p + 30);
  const bool topDown = signedHeight < 0;
  const int64_t height = topDown ? -signedHeight : signedHeight;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    return Fail(error, "BMP size out of range");
  }
  if (bitCount != 24 && bitCount != 32) return Fail(error, "only 24- and 32-bit BMP files are supported");

  bool declaredAlpha = false;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    // The channel masks follow a 40-byte header, or sit inside a larger one.
    const size_t maskAt = 14 + 40;
    // A fourth (alpha) mask is present with code 6, or when the header is 56 bytes or more.
    const size_t maskCount = compression == kAlphaBitFields || headerSize >= 56 ? 4 : 3;
    if (bitCount != 32 || maskAt + 4 * maskCount > file.size()) return Fail(error, "unsupported BMP masks");
    const uint32_t red = Le32(p + maskAt), green = Le32(p + maskAt + 4), blue = Le32(p + maskAt + 8);
    const uint32_t alpha = maskCount == 4 ? Le32(p + maskAt + 12) : 0;
    // Only the masks that match the byte copy below are accepted.
    if (red != 0xFF0000 || green != 0xFF00 || blue != 0xFF || (alpha != 0 && alpha != 0xFF000000u)) {
      return Fail(error, "unsupported BMP channel layout");
    }
    declaredAlpha = alpha != 0;
  } else if (compression != kPlainRgb) {
    return Fail(error, "compressed BMP files are not supported");
  }

  // Rows are padded to whole 4-byte words: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
  const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
  // pixelOffset is checked first so that the subtraction cannot wrap.
  if (pixelOffset > file.size() || stride * height > file.size() - pixelOffset) {
    return Fail(error, "BMP pixel data is cut short");
  }
  const int bytesPerPixel = bitCount / 8;
  image.width = int(width);
  image.height = int(height);
  // The fill of 255 leaves 24-bit pixels opaque.
  image.pixels.assign(size_t(width) * height * 4, 255);
  bool anyAlpha = false;
  for (int64_t y = 0; y < height; ++y) {
    // Bottom-up files store the last row first.
    const uint8_t* src = p + pixelOffset + stride * uint64_t(topDown ? y : height - 1 - y);
    uint8_t* dst = image.pixels.data() + size_t(y) * width * 4;
    for (int64_t x = 0; x < width; ++x, src += bytesPerPixel, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      if (bytesPerPixel == 4) {
        dst[3] = src[3];
        anyAlpha = anyAlpha || src[3] != 0;
      }
    }
  }
  // Plain 32-bit files often leave the fourth byte 0: then it is padding, not transparency.
  const bool keepAlpha = bytesPerPixel == 4 && (declaredAlpha || (compression == kPlainRgb && anyAlpha));
  if (!keepAlpha) {
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  }
  return true;
}

bool ReadBmp(const std::string& path, RgbaImage& image, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open the file");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodeBmp(bytes, image, error);
}

}  // namespace glomix
