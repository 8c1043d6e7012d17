// Sound decoding and encoding on four seconds of 44.1 kHz stereo (a chirp), each against memcpy of
// the decoded size in the same run: "x_memcpy" is the benchmark's processor time per iteration over
// that of one memcpy of its output bytes, measured right after it (processor time, so that other
// work on a shared machine does not skew the ratio).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/ogg_decode.h"
#include "audio/wady.h"
#include "audio/wady_encoder.h"
#include "audio_test_util.h"
#include "bench_util.h"

namespace glomix {
namespace {

using bench::CpuSeconds;
using bench::MemcpySeconds;

constexpr uint32_t kRate = 44100;
constexpr size_t kFrames = 4 * kRate;

const std::vector<int16_t>& Source() {
  static const std::vector<int16_t> source = [] {
    std::vector<int16_t> s(kFrames * 2);
    double phase = 0;
    uint32_t seed = 7;
    for (size_t i = 0; i < kFrames; ++i) {
      phase += 2 * M_PI * (100 + 6000.0 * double(i) / kFrames) / kRate;
      seed = seed * 1103515245u + 12345u;
      const double grain = double(int(seed >> 16 & 0x3FF) - 512);
      s[2 * i] = int16_t(std::lround(14000 * std::sin(phase) + grain));
      s[2 * i + 1] = int16_t(std::lround(14000 * std::sin(phase * 1.01) - grain));
    }
    return s;
  }();
  return source;
}

// Sets bytes processed and the ratio against memcpy of the same bytes.
void Report(benchmark::State& state, size_t outputBytes, double start) {
  const double perIteration = (CpuSeconds() - start) / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(outputBytes));
  state.counters["x_memcpy"] = perIteration / MemcpySeconds(outputBytes);
}

void BM_MemcpyPcm(benchmark::State& state) {
  std::vector<uint8_t> from(kFrames * 4, 1), to(kFrames * 4);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(to.size()));
}
BENCHMARK(BM_MemcpyPcm)->Unit(benchmark::kMicrosecond);

void BM_DecodeEffect(benchmark::State& state) {
  const std::vector<uint8_t> entry = EncodeEffectWady(Source(), 2, kRate);
  size_t bytes = 0;
  const double start = CpuSeconds();
  for (auto _ : state) {
    auto sound = DecodeEffect(entry);
    bytes = sound->Pcm.size();
    benchmark::DoNotOptimize(sound->Pcm.data());
  }
  Report(state, bytes, start);
  state.counters["entry_bytes"] = double(entry.size());
}
BENCHMARK(BM_DecodeEffect)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> MusicEntry() {
  std::vector<uint8_t> entry;
  std::string error;
  MusicEncodeOptions options;
  options.LoopFrame = kRate;
  EncodeMusicWady(Source(), 2, kRate, options, &entry, &error);
  return entry;
}

void BM_DecodeMusicWhole(benchmark::State& state) {
  const std::vector<uint8_t> entry = MusicEntry();
  size_t bytes = 0;
  const double start = CpuSeconds();
  for (auto _ : state) {
    auto sound = DecodeMusicWhole(entry);
    bytes = sound->Pcm.size();
    benchmark::DoNotOptimize(sound->Pcm.data());
  }
  Report(state, bytes, start);
}
BENCHMARK(BM_DecodeMusicWhole)->Unit(benchmark::kMicrosecond);

// The stream as the 55 ms timer drives it: four segments, then one segment per call through the
// same four-segment ring, for as many bytes as the whole decode.
void BM_DecodeMusicStream(benchmark::State& state) {
  MusicStream stream;
  stream.Open(MusicEntry());
  const size_t segment = stream.SegmentBytes();
  std::vector<uint8_t> ring(4 * segment);
  const size_t calls = kFrames * 4 / segment - 4;
  const double start = CpuSeconds();
  for (auto _ : state) {
    int32_t playOnce = 0;
    stream.Start(ring, playOnce);
    for (size_t i = 0; i < calls; ++i) stream.NextSegment(std::span(ring).subspan(i % 4 * segment, segment), playOnce);
    benchmark::DoNotOptimize(ring.data());
  }
  Report(state, kFrames * 4, start);
}
BENCHMARK(BM_DecodeMusicStream)->Unit(benchmark::kMicrosecond);

// The benchmark's source encoded as Ogg Vorbis, the way the sound tests make their fixtures.
std::vector<uint8_t> OggEntry() {
  std::vector<float> interleaved(Source().begin(), Source().end());
  for (float& v : interleaved) v /= 32768.0f;
  return testing::EncodeOgg(interleaved, 2, kRate);
}

void BM_DecodeOgg(benchmark::State& state) {
  const std::vector<uint8_t> entry = OggEntry();
  size_t bytes = 0;
  const double start = CpuSeconds();
  for (auto _ : state) {
    auto sound = DecodeOgg(entry);
    bytes = sound->Pcm.size();
    benchmark::DoNotOptimize(sound->Pcm.data());
  }
  Report(state, bytes, start);
  state.counters["entry_bytes"] = double(entry.size());
}
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond);

// Encoders: bytes of source PCM per second.
void BM_EncodeEffect(benchmark::State& state) {
  const double start = CpuSeconds();
  for (auto _ : state) benchmark::DoNotOptimize(EncodeEffectWady(Source(), 2, kRate).data());
  Report(state, Source().size() * 2, start);
}
BENCHMARK(BM_EncodeEffect)->Unit(benchmark::kMillisecond);

void BM_EncodeMusic(benchmark::State& state) {
  MusicEncodeOptions options;
  options.Scale = int(state.range(0));  // 0: with the scale search
  std::vector<uint8_t> entry;
  std::string error;
  const double start = CpuSeconds();
  for (auto _ : state) {
    EncodeMusicWady(Source(), 2, kRate, options, &entry, &error);
    benchmark::DoNotOptimize(entry.data());
  }
  Report(state, Source().size() * 2, start);
}
BENCHMARK(BM_EncodeMusic)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glomix
