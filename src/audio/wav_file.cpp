/*
 * Turns RIFF WAVE bytes holding 8- or 16-bit integer PCM into interleaved 16-bit samples, and
 * builds and writes 16-bit PCM WAV files. ParseWav walks the chunks from byte 12, taking format
 * values from each format chunk and keeping only the first data chunk, then checks everything
 * before converting any samples. ReadWavFile loads the whole file into memory, parses it and puts
 * the path in front of any error. WriteWavFile hands BuildWav's bytes to WriteFileAtomically.
 */
#include "audio/wav_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/pcm_sound.h"
#include "platform/atomic_file.h"

namespace glomix {

namespace {

bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

}  // namespace

bool ParseWav(std::span<const uint8_t> bytes, WavSound* sound, std::string* error) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return Fail(error, "not a RIFF WAVE file");
  }
  bool haveFormat = false;
  int channels = 0, bits = 0;
  uint32_t rate = 0;
  std::span<const uint8_t> data;
  bool haveData = false;
  size_t pos = 12;
  // Each chunk needs its full 8-byte header; fewer bytes left over at the end are ignored.
  while (pos + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + pos;
    const uint64_t size = ReadLe32(chunk + 4);
    const size_t bodyStart = pos + 8;
    // A chunk that runs past the file is cut at its end (writers that stream leave the size open).
    const size_t bodySize = size_t(std::min<uint64_t>(size, bytes.size() - bodyStart));
    const std::span<const uint8_t> body = bytes.subspan(bodyStart, bodySize);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (body.size() < 16) return Fail(error, "the format chunk is too short");
      uint16_t tag = ReadLe16(&body[0]);
      channels = ReadLe16(&body[2]);
      rate = ReadLe32(&body[4]);
      bits = ReadLe16(&body[14]);
      // The extensible form names its real format in the first two bytes of its sub-format.
      if (tag == 0xFFFE && body.size() >= 26) tag = ReadLe16(&body[24]);
      if (tag != 1) return Fail(error, "format tag " + std::to_string(tag) + " is not integer PCM");
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
      data = body;
      haveData = true;
    }
    // Bodies are padded to an even length, so a 7-byte body is followed by one pad byte before the
    // next header.
    pos = bodyStart + bodySize + (bodySize & 1);
  }
  if (!haveFormat) return Fail(error, "no format chunk");
  if (!haveData) return Fail(error, "no data chunk");
  if (channels != 1 && channels != 2) {
    return Fail(error, std::to_string(channels) + " channels (only mono and stereo are supported)");
  }
  if (bits != 8 && bits != 16) {
    return Fail(error, std::to_string(bits) + "-bit samples (only 8 and 16 bits are supported)");
  }
  if (rate == 0) return Fail(error, "sample rate 0");

  WavSound out;
  out.Channels = channels;
  out.Rate = rate;
  const size_t frameBytes = size_t(channels) * (bits / 8);
  // The bytes of a partial last frame are dropped: with 16-bit stereo a frame is 4 bytes, so 10
  // data bytes give 2 frames, or 4 samples.
  const size_t frames = data.size() / frameBytes;
  out.Samples.resize(frames * channels);
  for (size_t i = 0; i < out.Samples.size(); ++i) {
    // 8-bit WAV samples are unsigned with 128 as silence, so 255 becomes 127 * 256 = 32512 and 0
    // becomes -32768.
    out.Samples[i] = bits == 8 ? int16_t((int(data[i]) - 128) * 256) : LoadSample(&data[i * 2]);
  }
  *sound = std::move(out);
  return true;
}

bool ReadWavFile(const std::filesystem::path& path, WavSound* sound, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open " + path.string());
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!ParseWav(bytes, sound, error)) {
    *error = path.string() + ": " + *error;
    return false;
  }
  return true;
}

std::vector<uint8_t> BuildWav(int channels, uint32_t rate, std::span<const uint8_t> pcm) {
  // An odd trailing byte cannot form a 16-bit sample and is dropped, so 5 bytes give a 4-byte data
  // chunk.
  const uint32_t dataSize = uint32_t(pcm.size() & ~size_t(1));
  std::vector<uint8_t> out(44 + dataSize);
  uint8_t* p = out.data();
  std::memcpy(p, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes, which is 36 + dataSize.
  WriteLe32(p + 4, uint32_t(out.size() - 8));
  std::memcpy(p + 8, "WAVEfmt ", 8);
  WriteLe32(p + 16, 16);
  WriteLe16(p + 20, 1);
  WriteLe16(p + 22, uint16_t(channels));
  WriteLe32(p + 24, rate);
  // Byte rate and block align assume 2 bytes per sample: 44100 Hz stereo gives 176400 and 4.
  WriteLe32(p + 28, rate * uint32_t(channels) * 2);
  WriteLe16(p + 32, uint16_t(channels * 2));
  WriteLe16(p + 34, 16);
  std::memcpy(p + 36, "data", 4);
  WriteLe32(p + 40, dataSize);
  std::memcpy(p + 44, pcm.data(), dataSize);
  return out;
}

bool WriteWavFile(const std::filesystem::path& path, int channels, uint32_t rate,
                  std::span<const uint8_t> pcm, std::string* error) {
  return WriteFileAtomically(path, BuildWav(channels, rate, pcm), error);
}

}  // namespace glomix
