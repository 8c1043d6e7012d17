#pragma once
// Ogg Vorbis entries (voices), decoded whole through libvorbisfile from memory.
#include <cstdint>
#include <optional>
#include <span>

#include "audio/pcm_sound.h"

namespace glomix {

// 16-bit little-endian PCM of the whole stream and its wave format; nothing when the bytes are not
// an Ogg Vorbis stream libvorbisfile can open. The PCM keeps the decoder's silent tail rule:
// space for (channels + 2) x frames bytes, and beyond 30000 bytes trailing zero groups are cut
// back to no less than half of it.
std::optional<DecodedSound> DecodeOgg(std::span<const uint8_t> entry);

}  // namespace glomix
