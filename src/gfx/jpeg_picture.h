#pragma once
// JPEG pictures (the JPEG archive and the frames of movies), decoded from memory with libjpeg.
// A damaged JPEG never ends the process: libjpeg's errors come back as a false result.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/surface.h"

namespace glomix {

bool LooksLikeJpeg(std::span<const uint8_t> data);

// Decodes a whole JPEG file into `surface` at the picture's own size (24-bit, blue-green-red).
// False when libjpeg reports an error or the picture is larger than `maxPixels`; the surface is
// then unchanged. Recoverable damage (data that ends early) decodes as far as it goes, as libjpeg
// does.
bool DecodeJpegPicture(std::span<const uint8_t> data, Surface& surface,
                       uint64_t maxPixels = uint64_t(16384) * 16384);

}  // namespace glomix
