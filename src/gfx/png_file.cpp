#include "gfx/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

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

namespace {

struct PngReadJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;
  std::vector<png_bytep> rows;  // here, not in the function that calls setjmp: png_error skips destructors
  ~PngReadJob() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

[[noreturn]] void StopReading(png_structp png, png_const_charp message) {
  static_cast<PngReadJob*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Reads every row as 8-bit RGBA. The samples are taken as stored, at any depth: 16-bit samples
// become their nearest 8-bit value and no gamma or colour-space chunk changes them, so a 16-bit
// picture and its 8-bit copy give the same pixels.
bool ReadRgbaRows(PngReadJob& job, FILE* file, RgbaImage& out) {
  png_structp png = job.png;
  png_infop info = job.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8 bits, a transparent colour to alpha
  if (png_get_bit_depth(png, info) == 16) {
#ifdef PNG_READ_SCALE_16_TO_8_SUPPORTED
    png_set_scale_16(png);
#else
    png_set_strip_16(png);
#endif
  }
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // only where the picture has no alpha
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");
  out.width = int(width);
  out.height = int(height);
  out.pixels.assign(size_t(width) * height * 4, 0);
  job.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) job.rows[y] = out.pixels.data() + size_t(y) * width * 4;
  png_read_image(png, job.rows.data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool ReadPng(const std::string& path, RgbaImage& out, std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    if (error) *error = "cannot open the file";
    return false;
  }
  uint8_t signature[8];
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    if (error) *error = "not a PNG file";
    return false;
  }
  PngReadJob job;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, StopReading, IgnoreWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  if (!job.info) {
    if (error) *error = "out of memory";
    return false;
  }
  png_set_sig_bytes(job.png, sizeof signature);
  RgbaImage image;
  if (!ReadRgbaRows(job, file.get(), image)) {
    if (error) *error = job.error;
    return false;
  }
  out = std::move(image);
  return true;
}

}  // namespace glomix
