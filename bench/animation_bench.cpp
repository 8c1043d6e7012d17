// One step of an animated background as the frame loop runs it (the next frame of the sequence
// shown on the headless host's window), next to a baseline that copies one stage frame with memcpy:
// the step should cost about one picture copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "app/form1.h"
#include "platform/headless/headless_host.h"

namespace glomix {
namespace {

constexpr int kFrames = 4;
const size_t kFrameBytes = static_cast<size_t>(kStageWidth) * kStageHeight * 3;

class BenchForm : public TForm1 {
 public:
  using TForm1::TForm1;
  void Prepare() {
    CreateStageSurfaces();
    for (int k = 0; k < kFrames; ++k) {
      Animation.frameSlots.push_back(std::make_unique<BackgroundFrame>());
      Animation.frameSlots.back()->picture.Fill(uint8_t(40 * k), 90, 200);
    }
    Animation.ResetSequence();
    Animation.sequenceLength = kFrames;
    Animation.activeFrames = kFrames;
    Animation.interval = 1;
  }
  void Step() { AnimatedBackgroundStep(); }
};

void BM_BackgroundAnimationStep(benchmark::State& state) {
  HeadlessHost host;
  BenchForm form(host, "/nonexistent");
  host.Attach(&form);
  form.Prepare();
  for (auto _ : state) {
    form.Step();
    benchmark::DoNotOptimize(host.WindowImage().pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_BackgroundAnimationStep);

void BM_BackgroundAnimationStepMemcpyBaseline(benchmark::State& state) {
  Surface frame(kStageWidth, kStageHeight), window(kStageWidth, kStageHeight);
  frame.Fill(1, 2, 3);
  for (auto _ : state) {
    std::memcpy(window.pixels.data(), frame.pixels.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_BackgroundAnimationStepMemcpyBaseline);

}  // namespace
}  // namespace glomix
