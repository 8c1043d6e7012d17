// The line interpreter's speed on a long text-only script with skipping on (no drawing), and a
// label search over a full 256 KiB image; each next to a memcpy of the image in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/headless/headless_host.h"

namespace {

using namespace glomix;

// The interpreter without the message window: characters are counted, not drawn.
class NoDrawing : public TForm1 {
 public:
  using TForm1::TForm1;

 protected:
  void PlaceChar(const uint8_t*, int) override { State.CharCount += 1; }
  void NewPage() override { State.CharCount = 0; }
};

std::vector<uint8_t> TextScript(int* lines) {
  std::vector<uint8_t> image;
  const std::string line = "\x82\xA0\x82\xA2\x82\xA4 The quick brown fox jumps over it.";  // 38 bytes
  *lines = 0;
  while (image.size() + line.size() + 1 < static_cast<size_t>(kScriptBufferSize)) {
    image.insert(image.end(), line.begin(), line.end());
    image.push_back(0);
    ++*lines;
  }
  return image;
}

void BM_InterpreterSkippingText(benchmark::State& state) {
  int lines = 0;
  const std::vector<uint8_t> image = TextScript(&lines);
  HeadlessHost host;
  host.SetEchoMessages(false);
  NoDrawing form(host, "/nonexistent");
  host.Attach(&form);
  for (auto _ : state) {
    std::memcpy(form.Script.ScriptBuffer.data(), image.data(), image.size());
    form.Script.ScriptSize = static_cast<int32_t>(image.size());
    form.Script.ReadPos = 0;
    form.Script.NeedLine = 1;
    form.State.ScriptRunning = 1;
    form.State.SkipActive = 1;
    // Skipping types line after line; each pass gives the window back after a bounded run.
    while (form.Script.ReadPos < form.Script.ScriptSize) form.AppIdle();
    benchmark::DoNotOptimize(form.Script.BacklogCount);
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(image.size()) * state.iterations());
}
BENCHMARK(BM_InterpreterSkippingText)->Unit(benchmark::kMillisecond);

void BM_FindLabelFullImage(benchmark::State& state) {
  std::vector<uint8_t> image(kScriptBufferSize, 'a');
  for (size_t i = 63; i < image.size(); i += 64) image[i] = 0;
  const char label[] = ":target";
  std::memcpy(image.data() + image.size() - 64, label, sizeof label);
  const ImageView view{image.data(), static_cast<int32_t>(image.size())};
  for (auto _ : state) benchmark::DoNotOptimize(FindLabel(view, "TARGET"));
  state.SetBytesProcessed(static_cast<int64_t>(image.size()) * state.iterations());
}
BENCHMARK(BM_FindLabelFullImage)->Unit(benchmark::kMicrosecond);

// The baseline: a memcpy of a full script image.
void BM_MemcpyScriptImage(benchmark::State& state) {
  std::vector<uint8_t> from(kScriptBufferSize, 'a'), to(kScriptBufferSize);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(from.size()) * state.iterations());
}
BENCHMARK(BM_MemcpyScriptImage)->Unit(benchmark::kMicrosecond);

}  // namespace
