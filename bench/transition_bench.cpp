// A full-frame cross-fade as the engine runs it: CrossFadeToScreen on the headless host (virtual
// time, so only the work is measured: CrossFadeFrame into the work frame and showing it), next to
// a baseline that moves the same bytes with memcpy per frame (both input frames into the work
// frame, then the work frame into the window).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "app/form1.h"
#include "platform/headless/headless_host.h"

namespace glomix {
namespace {

class BenchForm : public TForm1 {
 public:
  using TForm1::TForm1;
  void Prepare() { CreateStageSurfaces(); }
};

void RandomFill(Surface& s, unsigned seed) {
  std::mt19937 rng(seed);
  for (auto& b : s.pixels) b = static_cast<uint8_t>(rng());
}

// CrossFadeToScreen type 1 draws 11 frames (levels 0 to 240 in steps of 24).
constexpr int kFramesPerFade = 11;
const size_t kFrameBytes = static_cast<size_t>(kStageWidth) * kStageHeight * 3;

void BM_CrossFadeToScreen(benchmark::State& state) {
  HeadlessHost host;
  BenchForm form(host, "/nonexistent");
  host.Attach(&form);
  form.Prepare();
  RandomFill(form.PreviousScreen, 1);
  RandomFill(form.StageSurface, 2);
  for (auto _ : state) {
    form.CrossFadeToScreen(1);
    benchmark::DoNotOptimize(host.WindowImage().pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kFramesPerFade);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFramesPerFade * kFrameBytes));
}
BENCHMARK(BM_CrossFadeToScreen)->Unit(benchmark::kMillisecond);

void BM_CrossFadeToScreenMemcpyBaseline(benchmark::State& state) {
  Surface a(kStageWidth, kStageHeight), b(kStageWidth, kStageHeight), work(kStageWidth, kStageHeight),
      window(kStageWidth, kStageHeight);
  RandomFill(a, 1);
  RandomFill(b, 2);
  for (auto _ : state) {
    for (int f = 0; f < kFramesPerFade; ++f) {
      std::memcpy(work.pixels.data(), a.pixels.data(), kFrameBytes);
      std::memcpy(work.pixels.data(), b.pixels.data(), kFrameBytes);
      std::memcpy(window.pixels.data(), work.pixels.data(), kFrameBytes);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFramesPerFade);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFramesPerFade * kFrameBytes));
}
BENCHMARK(BM_CrossFadeToScreenMemcpyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glomix
