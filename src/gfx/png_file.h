#pragma once
// Loose PNG pictures: the headless runner's screenshots and the authoring tool's sources.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/surface.h"

namespace glomix {

// 8-bit RGBA pixels, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

bool WritePng(const std::string& path, const Surface& surface);
// The PNG file's bytes, for writers that put them on disk themselves.
bool EncodePng(const Surface& surface, std::vector<uint8_t>* bytes);
bool WritePng(const std::string& path, const RgbaImage& image);
// Any PNG as 8-bit RGBA with its samples as stored: 16-bit samples become their nearest 8-bit
// value, and gamma or colour-space chunks change nothing. False (and `error` says why) when the
// file is missing or not a readable PNG.
bool ReadPng(const std::string& path, RgbaImage& image, std::string* error = nullptr);

}  // namespace glomix
