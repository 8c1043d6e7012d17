/*
 * Helpers that build sound test data by hand and measure what the decoders give back. Put16 and
 * Put32 write little-endian fields at fixed offsets, growing the buffer as needed. RawWady and
 * EffectBlock use them to lay out headers and channel blocks, so a test can set any field,
 * including inconsistent ones. Sine and EncodeOgg produce source material. Samples, SnrDb and
 * ToneLevel turn decoded bytes or a recording back into numbers to compare.
 */
#pragma once
// Small helpers for the sound tests: hand-made WADY entries with fields at their byte offsets, an
// Ogg Vorbis encoder for test fixtures and signal measures.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "audio/wav_file.h"

namespace glomix::testing {

using Bytes = std::vector<uint8_t>;

// A write past the end grows b with zeros first; for example, 0x1234 at offset 6 sets b[6] to 0x34
// and b[7] to 0x12.
inline void Put16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The 48-byte header, written field by field at its offsets.
struct RawWady {
  // Written as the single byte at offset 5; offset 4 stays zero.
  uint8_t scale = 0;
  uint16_t channels = 1;         // offset 6 (music codec)
  uint32_t segmentFrames = 0;    // 8
  uint32_t encodedLength = 0;    // 12
  uint32_t frames = 0;           // 16
  uint32_t decodedLength = 0;    // 20
  uint32_t loopStart = 0;        // 24
  int16_t loop0 = 0, loop1 = 0;  // 28, 30
  uint16_t formatChannels = 1;   // 34 (effect codec)
  uint32_t rate = 22050;

  // Starts from 48 zero bytes, so every offset not written stays zero. Offsets 32 to 47 hold a PCM
  // format block: for 22050 Hz mono, the byte rate is 44100 and the block align is 2.
  Bytes Build(const Bytes& data) const {
    Bytes b(48, 0);
    std::memcpy(b.data(), "WADY", 4);
    b[5] = scale;
    Put16(b, 6, channels);
    Put32(b, 8, segmentFrames);
    Put32(b, 12, encodedLength);
    Put32(b, 16, frames);
    Put32(b, 20, decodedLength);
    Put32(b, 24, loopStart);
    Put16(b, 28, uint16_t(loop0));
    Put16(b, 30, uint16_t(loop1));
    Put16(b, 32, 1);
    Put16(b, 34, formatChannels);
    Put32(b, 36, rate);
    Put32(b, 40, rate * formatChannels * 2);
    Put16(b, 44, uint16_t(formatChannels * 2));
    Put16(b, 46, 16);
    b.insert(b.end(), data.begin(), data.end());
    return b;
  }
};

// An effect channel block: 4 unread bytes, the code count, the first sample, the codes.
inline Bytes EffectBlock(int16_t first, uint32_t codeCount, const Bytes& codes) {
  Bytes b;
  // The first field is the byte length of `codes`, independent of the code count, so a test can
  // make the two disagree.
  Put32(b, 0, uint32_t(codes.size()));
  Put32(b, 4, codeCount);
  Put16(b, 8, uint16_t(first));
  b.insert(b.end(), codes.begin(), codes.end());
  return b;
}

inline std::vector<int16_t> Samples(std::span<const uint8_t> pcm) {
  std::vector<int16_t> out(pcm.size() / 2);
  // Each pair is read low byte first; an odd trailing byte is dropped by the halving above.
  for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(pcm[2 * i] | pcm[2 * i + 1] << 8);
  return out;
}

// Signal-to-noise ratio in decibels of `decoded` against `source` (equal lengths).
inline double SnrDb(std::span<const int16_t> source, std::span<const int16_t> decoded) {
  double signal = 0, noise = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    signal += double(source[i]) * source[i];
    const double d = double(decoded[i]) - source[i];
    noise += d * d;
  }
  // Identical signals would divide by zero, so they return a fixed 200 dB instead.
  if (noise == 0) return 200;
  if (signal == 0) return -10 * std::log10(noise / double(source.size()));  // negative error power
  return 10 * std::log10(signal / noise);
}

// An Ogg Vorbis stream of `interleaved` (samples in -1..1) through libvorbisenc.
inline Bytes EncodeOgg(const std::vector<float>& interleaved, int channels, long rate, float quality = 0.4f) {
  Bytes out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, rate, quality);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed serial number, so the pages do not depend on a random stream id.
  ogg_stream_init(&os, 1234);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  auto append = [&](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&os, &page)) append(page);

  const size_t frames = interleaved.size() / channels;
  size_t done = 0;
  bool ended = false;
  while (!ended) {
    // Feeds at most 1024 frames a round. Once all frames are in, n is 0 and writing 0 marks end of
    // input; the loop ends only when a page flagged end-of-stream comes out.
    const size_t n = std::min<size_t>(1024, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = interleaved[(done + i) * channels + c];
      vorbis_analysis_wrote(&vd, int(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      // One analysed block may yield zero or more packets, and each packet zero or more full
      // pages.
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page)) {
          append(page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// Test signals, 16-bit interleaved.
inline std::vector<int16_t> Sine(size_t frames, int channels, double hz, double rate, double amplitude) {
  std::vector<int16_t> s(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * channels + c] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate + c)));
  return s;
}

// Level of `hz` in a window of the left channel (Goertzel), relative to full scale.
inline double ToneLevel(const WavSound& wav, double from, double to, double hz) {
  // Seconds become frame indices, and the end is clamped to the frames present, so an empty or
  // inverted window gives 0.
  const size_t a = size_t(from * wav.Rate), b = std::min(size_t(to * wav.Rate), wav.Samples.size() / 2);
  if (b <= a) return 0;
  // Goertzel recursion with k = 2cos(2πf/rate); the power below is the squared magnitude at hz.
  const double k = 2 * std::cos(2 * M_PI * hz / wav.Rate);
  double s1 = 0, s2 = 0;
  for (size_t i = a; i < b; ++i) {
    const double s0 = wav.Samples[2 * i] / 32768.0 + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
  // Scaled by 2/N, so a steady sine of amplitude 0.5 at hz reads about 0.5.
  return 2 * std::sqrt(std::max(power, 0.0)) / double(b - a);
}

}  // namespace glomix::testing
