// The pixel routines over a full 800 x 600 stage at each implementation level (argument 0 scalar,
// 1 SSE2, 2 AVX2), each next to a baseline that copies every frame the routine reads into the
// frame it writes with memcpy: the same buffers touched, the same bytes read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "gfx/pixel_routines.h"

namespace glomix {
namespace {

constexpr int kSpriteWidth = 400, kSpriteHeight = 600;

Surface RandomStage(unsigned seed) {
  Surface s(kStageWidth, kStageHeight);
  std::mt19937 rng(seed);
  for (auto& b : s.pixels) b = static_cast<uint8_t>(rng());
  return s;
}

// A standing figure's mask: an opaque ellipse with a soft 8-pixel edge, transparent around it.
Surface FigureMask(int w, int h) {
  Surface mask(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double dx = (x - w / 2.0) / (w * 0.4), dy = (y - h / 2.0) / (h * 0.55);
      double inside = (1.0 - std::sqrt(dx * dx + dy * dy)) * w * 0.4 / 8.0;
      uint8_t m = static_cast<uint8_t>(std::clamp(inside, 0.0, 1.0) * 255);
      std::memset(mask.Row(y) + x * 3, m, 3);
    }
  }
  return mask;
}

bool SelectLevel(benchmark::State& state) {
  auto wanted = static_cast<PixelRoutineLevel>(state.range(0));
  if (SelectPixelRoutineLevel(wanted) != wanted) {
    state.SkipWithError("level not available on this CPU");
    return false;
  }
  state.SetLabel(PixelRoutineLevelName(wanted));
  return true;
}

void Finish(benchmark::State& state, size_t bytes_touched) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_touched));
  SelectPixelRoutineLevel(BestPixelRoutineLevel());
}

const size_t kFrameBytes = static_cast<size_t>(kStageWidth) * kStageHeight * 3;

void BM_CrossFadeFrame(benchmark::State& state) {
  if (!SelectLevel(state)) return;
  Surface a = RandomStage(1), b = RandomStage(2), out(kStageWidth, kStageHeight);
  int w = 0;
  for (auto _ : state) {
    CrossFadeFrame(a, b, w, out);
    w = (w + 16) & 255;
    benchmark::DoNotOptimize(out.pixels.data());
  }
  Finish(state, 3 * kFrameBytes);
}
BENCHMARK(BM_CrossFadeFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CrossFadeFrame_Memcpy(benchmark::State& state) {
  Surface a = RandomStage(1), b = RandomStage(2), out(kStageWidth, kStageHeight);
  for (auto _ : state) {
    std::memcpy(out.pixels.data(), a.pixels.data(), kFrameBytes);
    std::memcpy(out.pixels.data(), b.pixels.data(), kFrameBytes);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 3 * kFrameBytes));
}
BENCHMARK(BM_CrossFadeFrame_Memcpy)->Unit(benchmark::kMicrosecond);

void BM_MaskFadeFrame(benchmark::State& state) {
  if (!SelectLevel(state)) return;
  Surface a = RandomStage(1), b = RandomStage(2), mask = FigureMask(kStageWidth, kStageHeight);
  Surface out(kStageWidth, kStageHeight);
  for (auto _ : state) {
    MaskFadeFrame(a, b, mask, out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  Finish(state, 4 * kFrameBytes);
}
BENCHMARK(BM_MaskFadeFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// MaskBlendSpan row by row over the stage, as the wipes and the glyph and window passes use it.
void BM_MaskBlendSpan(benchmark::State& state) {
  if (!SelectLevel(state)) return;
  Surface base = RandomStage(1), sprite = RandomStage(2), mask = FigureMask(kStageWidth, kStageHeight);
  Surface out(kStageWidth, kStageHeight);
  for (auto _ : state) {
    for (int r = 0; r < kStageHeight; ++r) {
      MaskBlendSpan(base.Row(r), sprite.Row(r), mask.Row(r), out.Row(r), kStageWidth * 3 / 8);
    }
    benchmark::DoNotOptimize(out.pixels.data());
  }
  Finish(state, 4 * kFrameBytes);
}
BENCHMARK(BM_MaskBlendSpan)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Baseline of both mask routines: the three frames read, each copied into the frame written.
void BM_MaskFrame_Memcpy(benchmark::State& state) {
  Surface a = RandomStage(1), b = RandomStage(2), mask = FigureMask(kStageWidth, kStageHeight);
  Surface out(kStageWidth, kStageHeight);
  for (auto _ : state) {
    std::memcpy(out.pixels.data(), a.pixels.data(), kFrameBytes);
    std::memcpy(out.pixels.data(), b.pixels.data(), kFrameBytes);
    std::memcpy(out.pixels.data(), mask.pixels.data(), kFrameBytes);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 4 * kFrameBytes));
}
BENCHMARK(BM_MaskFrame_Memcpy)->Unit(benchmark::kMicrosecond);

// A 400 x 600 standing figure drawn onto the stage, as the scene composition draws sprites. The
// cost does not depend on the stage's bytes, so the same stage is drawn on again and again.
void BM_DrawMaskedSprite(benchmark::State& state) {
  if (!SelectLevel(state)) return;
  Surface stage = RandomStage(1);
  Surface picture(kSpriteWidth, kSpriteHeight), mask = FigureMask(kSpriteWidth, kSpriteHeight);
  std::mt19937 rng(3);
  for (auto& b : picture.pixels) b = static_cast<uint8_t>(rng());
  for (auto _ : state) {
    DrawMaskedSprite(stage, picture, mask, 200, 0);
    benchmark::DoNotOptimize(stage.pixels.data());
  }
  Finish(state, 3 * picture.pixels.size());
}
BENCHMARK(BM_DrawMaskedSprite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_DrawMaskedSprite_Memcpy(benchmark::State& state) {
  Surface stage = RandomStage(1);
  Surface picture(kSpriteWidth, kSpriteHeight), mask = FigureMask(kSpriteWidth, kSpriteHeight);
  size_t row_bytes = static_cast<size_t>(kSpriteWidth) * 3;
  for (auto _ : state) {
    for (int r = 0; r < kSpriteHeight; ++r) {
      std::memcpy(stage.Row(r) + 200 * 3, picture.Row(r), row_bytes);
      std::memcpy(stage.Row(r) + 200 * 3, mask.Row(r), row_bytes);
    }
    benchmark::DoNotOptimize(stage.pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 3 * picture.pixels.size()));
}
BENCHMARK(BM_DrawMaskedSprite_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glomix
