#pragma once
// Loose BMP pictures: uncompressed 24- and 32-bit files (bottom-up or top-down).
#include <cstdint>
#include <span>
#include <string>

#include "gfx/png_file.h"

namespace glomix {

// 32-bit files keep their alpha when the header declares an alpha channel, or, in plain files,
// when any alpha byte is non-zero; otherwise every pixel is opaque.
bool DecodeBmp(std::span<const uint8_t> file, RgbaImage& image, std::string* error = nullptr);
bool ReadBmp(const std::string& path, RgbaImage& image, std::string* error = nullptr);

}  // namespace glomix
