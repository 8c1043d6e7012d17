#pragma once
// Writes small movie files with FFmpeg's encoders: the demo game's movie and the fixtures of the
// tests and benchmarks. The sound, when there is one, is a sine tone.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "gfx/surface.h"

namespace glomix {

struct MovieRecipe {
  int width = 160, height = 120;
  int framesPerSecond = 10;
  int frames = 10;
  // Draws picture `frame` (width x height, already sized) of the movie.
  std::function<void(int frame, Surface& picture)> draw;
  int keyFrameInterval = 1;      // 1: every picture stands alone
  double toneHz = 0;             // 0: no sound
  uint32_t sampleRate = 44100;   // of the sound, mono
  std::string container = "avi";         // a muxer name: "avi", "mpeg", "asf", "mp4", "webm", ...
  std::string videoCodec = "mpeg1video";  // an encoder name: "mpeg2video", "wmv2", "libvpx", ...
  std::string soundCodec = "pcm_s16le";   // "mp2", "wmav2", "aac", "libvorbis", ...
  int bitRate = 800000;
};

// False, with the reason in `error`, when the file could not be written.
bool WriteMovieFile(const std::filesystem::path& file, const MovieRecipe& recipe, std::string* error);

}  // namespace glomix
