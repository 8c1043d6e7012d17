// Compressed bitmap decoding and encoding on a stage-sized picture, against memcpy of the
// decoded size in the same run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "gfx/compressed_picture.h"
#include "gfx/picture_encoder.h"

namespace glomix {
namespace {

// A background-like 800 x 600 picture: a sky gradient, flat shapes, a soft-shaded disc and two
// noisy areas (foliage, film grain) that compress poorly.
const Surface& StagePicture() {
  static const Surface picture = [] {
    Surface s(kStageWidth, kStageHeight);
    uint32_t seed = 1;
    auto noise = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return int(seed >> 16 & 0xFF);
    };
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        uint8_t* p = s.Row(y) + 3 * x;
        p[0] = uint8_t(255 - y * 120 / 600);
        p[1] = uint8_t(180 - y * 100 / 600 + x / 40);
        p[2] = uint8_t(90 + y * 60 / 600);
        if (y > 420) p[0] = 40, p[1] = uint8_t(90 + (x / 50) % 2 * 10), p[2] = 60;  // ground
        if (x > 80 && x < 260 && y > 200 && y < 430) p[0] = 70, p[1] = 70, p[2] = 140;  // house
        const int dx = x - 600, dy = y - 150;
        if (dx * dx + dy * dy < 70 * 70) p[0] = p[1] = p[2] = uint8_t(200 + (dx + dy) / 7);
        if (x > 300 && x < 520 && y > 300 && y < 520) {  // foliage
          p[0] = uint8_t(20 + noise() / 8), p[1] = uint8_t(90 + noise() / 4), p[2] = uint8_t(30 + noise() / 8);
        }
        if (y > 540) {  // grain over the bottom strip
          for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] + noise() % 9 - 4);
        }
      }
    }
    return s;
  }();
  return picture;
}

void BM_DecodeCompressedPicture(benchmark::State& state) {
  const std::vector<uint8_t> entry = EncodeCompressedPicture(StagePicture());
  Surface out;
  for (auto _ : state) {
    DecodeCompressedPicture(entry, out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * StagePicture().pixels.size());
  state.counters["entry_bytes"] = double(entry.size());
  state.counters["flags"] = entry[2];
}
BENCHMARK(BM_DecodeCompressedPicture)->Unit(benchmark::kMicrosecond);

// Each stage choice decoded, to see what the run-length and delta stages cost.
void BM_DecodeWithStages(benchmark::State& state) {
  const std::vector<uint8_t> entry = EncodeCompressedPictureWithStages(StagePicture(), uint8_t(state.range(0)));
  Surface out;
  for (auto _ : state) {
    DecodeCompressedPicture(entry, out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * StagePicture().pixels.size());
  state.counters["entry_bytes"] = double(entry.size());
}
BENCHMARK(BM_DecodeWithStages)->Arg(0)->Arg(0x40)->Arg(0x80)->Arg(0xC0)->Unit(benchmark::kMicrosecond);

// Baseline: copying the decoded size into a fresh surface-sized buffer.
void BM_MemcpyDecodedSize(benchmark::State& state) {
  const PixelBuffer& source = StagePicture().pixels;
  for (auto _ : state) {
    std::vector<uint8_t> out(source.size());
    std::memcpy(out.data(), source.data(), source.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * source.size());
}
BENCHMARK(BM_MemcpyDecodedSize)->Unit(benchmark::kMicrosecond);

void BM_EncodeCompressedPicture(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeCompressedPicture(StagePicture()).data());
  state.SetBytesProcessed(int64_t(state.iterations()) * StagePicture().pixels.size());
}
BENCHMARK(BM_EncodeCompressedPicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glomix
