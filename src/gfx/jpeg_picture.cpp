#include "gfx/jpeg_picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace glomix {
namespace {

// Progressive files can hold any number of scans, each a full pass over the picture; real
// pictures use about ten. More than this is damage (or a decoding-time bomb).
constexpr int kMaxScans = 256;

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf escape;
};

[[noreturn]] void ExitOnError(j_common_ptr info) {
  longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

void LimitScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->is_decompressor && decompress->input_scan_number > kMaxScans) {
    ExitOnError(info);
  }
}

// Everything that must survive the longjmp lives outside the function that calls setjmp.
struct JpegJob {
  jpeg_decompress_struct info;
  ErrorManager errors;
  jpeg_progress_mgr progress;
  Surface picture;
};

bool Decode(JpegJob& job, std::span<const uint8_t> data, uint64_t maxPixels) {
  jpeg_decompress_struct& info = job.info;
  info.err = jpeg_std_error(&job.errors.base);
  job.errors.base.error_exit = ExitOnError;
  job.errors.base.emit_message = IgnoreMessage;
  if (setjmp(job.errors.escape)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  job.progress.progress_monitor = LimitScans;
  info.progress = &job.progress;
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
#ifdef JCS_EXTENSIONS
  info.out_color_space = JCS_EXT_BGR;
#else
  info.out_color_space = JCS_RGB;
#endif
  jpeg_calc_output_dimensions(&info);
  const uint64_t pixels = uint64_t(info.output_width) * info.output_height;
  if (info.output_width == 0 || info.output_height == 0 || pixels > std::min(maxPixels, kMaxPicturePixels) ||
      pixels > data.size() * kMaxJpegPixelsPerByte || info.output_width > unsigned(kMaxPictureSide) ||
      info.output_height > unsigned(kMaxPictureSide) || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  job.picture.Resize(int(info.output_width), int(info.output_height));
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = job.picture.Row(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
#ifndef JCS_EXTENSIONS
  for (size_t i = 0; i + 2 < job.picture.pixels.size(); i += 3) {
    std::swap(job.picture.pixels[i], job.picture.pixels[i + 2]);
  }
#endif
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool LooksLikeJpeg(std::span<const uint8_t> data) {
  return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpegPicture(std::span<const uint8_t> data, Surface& surface, uint64_t maxPixels) {
  if (data.empty()) return false;
  JpegJob job{};
  if (!Decode(job, data, maxPixels)) return false;
  surface = std::move(job.picture);
  return true;
}

}  // namespace glomix
