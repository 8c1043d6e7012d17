#include "gfx/png_file.h"

#include <png.h>

#include <cstring>

namespace glomix {

namespace {

// libpng's description of a stage-like surface: rows of blue, green, red.
png_image BgrImage(const Surface& surface) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = surface.width;
  image.height = surface.height;
  image.format = PNG_FORMAT_BGR;
  return image;
}

}  // namespace

bool WritePng(const std::string& path, const Surface& surface) {
  png_image image = BgrImage(surface);
  return png_image_write_to_file(&image, path.c_str(), 0, surface.pixels.data(), surface.Stride(),
                                 nullptr) != 0;
}

bool EncodePng(const Surface& surface, std::vector<uint8_t>* bytes) {
  png_image image = BgrImage(surface);
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, surface.pixels.data(), surface.Stride(), nullptr))
    return false;
  bytes->resize(size);
  if (!png_image_write_to_memory(&image, bytes->data(), &size, 0, surface.pixels.data(), surface.Stride(),
                                 nullptr))
    return false;
  bytes->resize(size);
  return true;
}

bool WritePng(const std::string& path, const RgbaImage& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = rgba.width;
  image.height = rgba.height;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.pixels.data(), rgba.width * 4,
                                 nullptr) != 0;
}

bool ReadPng(const std::string& path, RgbaImage& out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (error) *error = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  out.width = image.width;
  out.height = image.height;
  out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    if (error) *error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace glomix
