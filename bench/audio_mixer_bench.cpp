// The mixer's cost per second of 44.1 kHz stereo output with all eight slots busy, each looping a
// sound in a format of its own (so every slot resamples). "realtime" is processor seconds per
// second of output: the share of one core the device thread needs. "x_memcpy" is the same time
// over that of one memcpy of the output bytes, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/mixer.h"
#include "bench_util.h"

namespace glomix {
namespace {

using bench::CpuSeconds;
using bench::MemcpySeconds;

constexpr uint32_t kOutputRate = 44100;
constexpr size_t kBlock = 1024;  // frames per device callback

std::vector<uint8_t> Tone(uint32_t rate, int channels, double seconds, double hz) {
  const size_t frames = size_t(rate * seconds);
  std::vector<uint8_t> pcm(frames * channels * 2);
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      StoreSample(&pcm[(i * channels + c) * 2], int16_t(9000 * std::sin(2 * M_PI * hz * double(i) / rate + c)));
    }
  }
  return pcm;
}

// `sameRate`: every slot at the output rate (no interpolation) as the lower bound.
void FillSlots(Mixer& mixer, bool sameRate) {
  struct Format {
    uint32_t rate;
    int channels;
  };
  const Format formats[kMixerSlots] = {{22050, 1}, {44100, 2}, {48000, 2}, {32000, 1},
                                       {11025, 1}, {22050, 2}, {44100, 1}, {16000, 2}};
  for (int slot = 0; slot < kMixerSlots; ++slot) {
    const Format f = sameRate ? Format{kOutputRate, formats[slot].channels} : formats[slot];
    mixer.Play(slot, Tone(f.rate, f.channels, 1.5, 200.0 + 100 * slot),
               WaveFormat::Pcm16(uint16_t(f.channels), f.rate), -300 * slot, true);
  }
}

void BM_MixAllSlotsOneSecond(benchmark::State& state) {
  Mixer mixer(kOutputRate);
  FillSlots(mixer, state.range(0) == 1);
  std::vector<int16_t> out(kBlock * 2);
  const double start = CpuSeconds();
  for (auto _ : state) {
    for (size_t done = 0; done < kOutputRate; done += kBlock) {
      mixer.Mix(out.data(), std::min(kBlock, kOutputRate - done));
      benchmark::DoNotOptimize(out.data());
    }
  }
  const double perSecond = (CpuSeconds() - start) / double(state.iterations());
  state.counters["realtime"] = perSecond;
  state.counters["x_memcpy"] = perSecond / MemcpySeconds(kOutputRate * 4);
  state.SetBytesProcessed(int64_t(state.iterations()) * kOutputRate * 4);
}
BENCHMARK(BM_MixAllSlotsOneSecond)->Arg(0)->Arg(1)->ArgName("same_rate")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glomix
