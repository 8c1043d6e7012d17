#pragma once
// Hand-written compressed bitmap entries for the picture tests: items are written the way the
// format lays them out, independently of the engine's encoder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "gfx/surface.h"

namespace glomix::testing {

// The dictionary stage's items, with the flag byte before each group of eight.
class ItemWriter {
 public:
  ItemWriter& Literal(uint8_t b) {
    Begin(false);
    bytes_.push_back(b);
    return *this;
  }
  // A literal run of 9 to 40 bytes.
  ItemWriter& Run(const std::vector<uint8_t>& data) {
    Begin(true);
    bytes_.push_back(uint8_t((data.size() - 9) << 2 | 3));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  // Literal items (runs where possible) for any number of bytes.
  ItemWriter& Literals(const std::vector<uint8_t>& data) {
    size_t i = 0;
    while (data.size() - i >= 9) {
      const size_t n = std::min<size_t>(40, data.size() - i);
      Run(std::vector<uint8_t>(data.begin() + i, data.begin() + i + n));
      i += n;
    }
    for (; i < data.size(); ++i) Literal(data[i]);
    return *this;
  }
  ItemWriter& Short(int distance, int length) {  // 1..32, 2..4
    Begin(true);
    bytes_.push_back(uint8_t((distance - 1) << 2 | (length - 2)));
    return *this;
  }
  ItemWriter& Medium(int distance, int length) {  // 1..1024, 3..18
    Begin(true);
    bytes_.push_back(uint8_t(0x80 | (distance - 1) >> 4));
    bytes_.push_back(uint8_t(((distance - 1) & 0x0F) << 4 | (length - 3)));
    return *this;
  }
  ItemWriter& Long(int distance, uint8_t lengthCode) {  // 1..16384
    Begin(true);
    bytes_.push_back(uint8_t(0xC0 | (distance - 1) >> 8));
    bytes_.push_back(uint8_t((distance - 1) & 0xFF));
    bytes_.push_back(lengthCode);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void Begin(bool command) {
    if (items_ % 8 == 0) {
      flagAt_ = bytes_.size();
      bytes_.push_back(0);
    }
    if (command) bytes_[flagAt_] |= uint8_t(0x80 >> (items_ % 8));
    ++items_;
  }
  std::vector<uint8_t> bytes_;
  size_t flagAt_ = 0;
  int items_ = 0;
};

inline std::vector<uint8_t> CompressedEntry(int width, int height, uint8_t flags,
                                            const std::vector<uint8_t>& packed,
                                            uint32_t runLengthLength = 0, uint8_t bytesPerPixel = 3) {
  std::vector<uint8_t> e(16, 0);
  const uint32_t length = uint32_t(packed.size());
  e[2] = flags;
  e[3] = bytesPerPixel;
  for (int i = 0; i < 4; ++i) e[4 + i] = uint8_t(length >> (8 * i));
  for (int i = 0; i < 4; ++i) e[8 + i] = uint8_t(runLengthLength >> (8 * i));
  e[12] = uint8_t(width), e[13] = uint8_t(width >> 8);
  e[14] = uint8_t(height), e[15] = uint8_t(height >> 8);
  e.insert(e.end(), packed.begin(), packed.end());
  return e;
}

// An entry whose run-length stream is stored as dictionary literals.
inline std::vector<uint8_t> RunLengthEntry(int width, int height, uint8_t flags,
                                           const std::vector<uint8_t>& stream) {
  return CompressedEntry(width, height, uint8_t(flags | 0x40), ItemWriter().Literals(stream).bytes(),
                         uint32_t(stream.size()));
}

// Deterministic bytes that do not repeat in short patterns.
inline std::vector<uint8_t> NoiseBytes(size_t n, uint32_t seed = 12345) {
  std::vector<uint8_t> out(n);
  for (auto& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  return out;
}

// A JPEG file made with libjpeg from rows of `components` samples in `space` (rows of `stride`
// bytes from `pixels`); `configure` adjusts the settings after libjpeg's defaults.
template <class Configure>
std::vector<uint8_t> CompressJpeg(int width, int height, int components, J_COLOR_SPACE space, const uint8_t* pixels,
                                  size_t stride, Configure configure) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  configure(info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(pixels + size_t(info.next_scanline) * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

// A baseline JPEG file of the picture.
inline std::vector<uint8_t> EncodeJpeg(const Surface& picture, int quality = 95) {
  return CompressJpeg(picture.width, picture.height, 3, JCS_EXT_BGR, picture.pixels.data(), picture.Stride(),
                      [&](jpeg_compress_struct& info) { jpeg_set_quality(&info, quality, TRUE); });
}

// A four-ink JPEG file: `inks` holds width x height x 4 samples (cyan, magenta, yellow, black)
// exactly as they are to be stored, in the file's colour space `stored` (JCS_CMYK or JCS_YCCK),
// with or without Adobe's APP14 segment.
inline std::vector<uint8_t> EncodeInkJpeg(int width, int height, const std::vector<uint8_t>& inks,
                                          J_COLOR_SPACE stored, bool adobeSegment) {
  return CompressJpeg(width, height, 4, JCS_CMYK, inks.data(), size_t(width) * 4, [&](jpeg_compress_struct& info) {
    jpeg_set_colorspace(&info, stored);
    for (int c = 0; c < info.num_components; ++c) {  // no subsampling: colours stay inside their patches
      info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    info.write_Adobe_marker = adobeSegment;
    jpeg_set_quality(&info, 100, TRUE);
  });
}

// Test pictures: a gradient with a few shapes, or noise.
inline Surface GradientPicture(int width, int height) {
  Surface s(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = s.Row(y) + 3 * x;
      p[0] = uint8_t(x * 255 / std::max(1, width - 1));
      p[1] = uint8_t(y * 255 / std::max(1, height - 1));
      p[2] = uint8_t((x + y) / 2);
      const int dx = x - width / 3, dy = y - height / 2;
      if (dx * dx + dy * dy < width * height / 16) p[0] = p[1] = p[2] = 200;  // a disc
      if (x > width / 2 && x < width * 3 / 4 && y > height / 4 && y < height * 3 / 4) {
        p[0] = 10, p[1] = 40, p[2] = 220;  // a box
      }
    }
  }
  return s;
}

inline Surface NoisePicture(int width, int height, uint32_t seed = 7) {
  Surface s(width, height);
  const std::vector<uint8_t> noise = NoiseBytes(s.pixels.size(), seed);
  s.pixels.assign(noise.begin(), noise.end());
  return s;
}

}  // namespace glomix::testing
