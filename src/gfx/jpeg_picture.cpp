#include "gfx/jpeg_picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>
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
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ExitOnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  errors->base.format_message(info, errors->message);
  longjmp(errors->escape, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

void LimitScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->is_decompressor && decompress->input_scan_number > kMaxScans) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxScans);
    longjmp(errors->escape, 1);
  }
}

// Everything that must survive the longjmp lives outside the function that calls setjmp.
struct JpegJob {
  jpeg_decompress_struct info;
  ErrorManager errors;
  jpeg_progress_mgr progress;
  Surface picture;
  std::vector<uint8_t> inkRow;  // one row of four-ink samples
  std::string refusal;          // why a picture libjpeg could read is not taken
};

uint8_t Product(unsigned a, unsigned b) { return uint8_t((a * b + 127) / 255); }

// Printing inks as screen colours, the plain way (no colour profile): each of cyan, magenta and
// yellow takes its share of red, green and blue, and black takes its share of all three. Adobe's
// programs store the inks inverted (255 is no ink) and mark the file with their APP14 segment;
// files without that mark store the inks as they are.
void InksToBgr(const uint8_t* inks, int width, bool inverted, uint8_t* bgr) {
  for (int x = 0; x < width; ++x, inks += 4, bgr += 3) {
    unsigned c = inks[0], m = inks[1], y = inks[2], k = inks[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    bgr[0] = Product(y, k);
    bgr[1] = Product(m, k);
    bgr[2] = Product(c, k);
  }
}

bool Decode(JpegJob& job, std::span<const uint8_t> data, uint64_t maxPixels) {
  jpeg_decompress_struct& info = job.info;
  info.err = jpeg_std_error(&job.errors.base);
  job.errors.base.error_exit = ExitOnError;
  job.errors.base.emit_message = IgnoreMessage;
  if (setjmp(job.errors.escape)) {
    job.refusal = job.errors.message;
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  job.progress.progress_monitor = LimitScans;
  info.progress = &job.progress;
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    job.refusal = "no picture in the file";
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Four-ink pictures (CMYK, or YCCK which libjpeg turns into CMYK) come out as inks and are
  // mixed into colours here; everything else libjpeg turns into blue, green, red itself.
  const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
#ifdef JCS_EXTENSIONS
  info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGR;
#else
  info.out_color_space = inks ? JCS_CMYK : JCS_RGB;
#endif
  jpeg_calc_output_dimensions(&info);
  const uint64_t pixels = uint64_t(info.output_width) * info.output_height;
  if (info.output_width == 0 || info.output_height == 0 || pixels > std::min(maxPixels, kMaxPicturePixels) ||
      pixels > data.size() * kMaxJpegPixelsPerByte || info.output_width > unsigned(kMaxPictureSide) ||
      info.output_height > unsigned(kMaxPictureSide)) {
    job.refusal = "the picture is " + std::to_string(info.output_width) + " x " +
                  std::to_string(info.output_height) + " pixels, more than the engine takes or the file holds";
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (info.output_components != (inks ? 4 : 3)) {
    job.refusal = "the picture has " + std::to_string(info.num_components) + " colour components";
    jpeg_destroy_decompress(&info);
    return false;
  }
  job.picture.Resize(int(info.output_width), int(info.output_height));
  if (inks) job.inkRow.resize(size_t(info.output_width) * 4);
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    uint8_t* target = job.picture.Row(int(info.output_scanline));
    JSAMPROW row = inks ? job.inkRow.data() : target;
    jpeg_read_scanlines(&info, &row, 1);
    if (inks) InksToBgr(job.inkRow.data(), int(info.output_width), info.saw_Adobe_marker, target);
  }
#ifndef JCS_EXTENSIONS
  if (!inks) {
    for (size_t i = 0; i + 2 < job.picture.pixels.size(); i += 3) {
      std::swap(job.picture.pixels[i], job.picture.pixels[i + 2]);
    }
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

bool DecodeJpegPicture(std::span<const uint8_t> data, Surface& surface, uint64_t maxPixels, std::string* why) {
  if (data.empty()) {
    if (why) *why = "the entry is empty";
    return false;
  }
  JpegJob job{};
  if (!Decode(job, data, maxPixels)) {
    if (why) *why = job.refusal;
    return false;
  }
  surface = std::move(job.picture);
  return true;
}

}  // namespace glomix
