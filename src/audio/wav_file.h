#pragma once
// RIFF WAVE files with integer PCM: what the authoring tool reads sounds from and writes decoded
// sounds to.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace glomix {

struct WavSound {
  int Channels = 0;
  uint32_t Rate = 0;
  std::vector<int16_t> Samples;  // interleaved; 8-bit sources are widened to 16 bits
};

// 8- or 16-bit PCM, one or two channels, any rate. False with a message for anything else.
bool ParseWav(std::span<const uint8_t> bytes, WavSound* sound, std::string* error);
bool ReadWavFile(const std::filesystem::path& path, WavSound* sound, std::string* error);

// A 16-bit PCM WAV of `pcm` (16-bit little-endian samples).
std::vector<uint8_t> BuildWav(int channels, uint32_t rate, std::span<const uint8_t> pcm);
// Writes it as a fresh file (atomically, replacing rather than following a link at `path`).
bool WriteWavFile(const std::filesystem::path& path, int channels, uint32_t rate,
                  std::span<const uint8_t> pcm, std::string* error);

}  // namespace glomix
