#pragma once
// JPEG pictures (the JPEG archive and the frames of movies), decoded from memory with libjpeg.
// A damaged JPEG never ends the process: libjpeg's errors come back as a false result.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "gfx/surface.h"

namespace glomix {

bool LooksLikeJpeg(std::span<const uint8_t> data);

// A JPEG spends at least one bit of Huffman code on every 8 x 8 block of every component, so no
// real picture packs more than 512 pixels into a byte; the limit leaves room for arithmetic
// coding. A header claiming more pixels than this times the file's size is damaged.
constexpr uint64_t kMaxJpegPixelsPerByte = 4096;

// Decodes a whole JPEG file into `surface` at the picture's own size (24-bit, blue-green-red).
// Grey, colour and four-ink (CMYK and YCCK, Adobe's inverted form too) pictures are taken.
// False when libjpeg reports an error, a side exceeds kMaxPictureSide, or the picture has more
// pixels than `maxPixels` (at most kMaxPicturePixels) or than its bytes could describe; the
// surface is then unchanged and `why`, when given, says what was wrong.
// Recoverable damage (data that ends early) decodes as far as it goes, as libjpeg does.
bool DecodeJpegPicture(std::span<const uint8_t> data, Surface& surface,
                       uint64_t maxPixels = kMaxPicturePixels, std::string* why = nullptr);

}  // namespace glomix
