// What one present of the whole stage costs the game's thread in the window, at three window
// sizes, next to a memcpy of the stage's bytes: drawn through OpenGL where a graphics card offers
// it, and painted in software. Run it on a desktop, or under a virtual display, where OpenGL is
// Mesa's software rasterizer and has to be asked for:
//   GLOMIX_OPENGL_PRESENT=1 xvfb-run -a build/bench/glomix_present_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "bench_util.h"
#include "gfx/surface.h"
#include "platform/qt/gl_stage.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_host.h"

namespace glomix {
namespace {

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void PresentStage(benchmark::State& state, bool openGl) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  if (openGl && !OpenGlPresentAvailable()) {
    state.SkipWithError("no OpenGL on a graphics card here (GLOMIX_OPENGL_PRESENT=1 takes any)");
    return;
  }
  QtHost host;
  if (openGl) host.Window().PB()->UseOpenGl();
  host.Window().resize(width, height);
  host.Window().show();
  QApplication::processEvents();
  Surface stage(kStageWidth, kStageHeight);
  uint8_t shade = 0;
  double thread = 0, process = 0;
  for (auto _ : state) {
    stage.Fill(shade, static_cast<uint8_t>(255 - shade), 128);  // every present shows new pixels
    ++shade;
    const double threadStart = ThreadCpuSeconds(), processStart = bench::CpuSeconds();
    host.Present(stage, stage.Bounds());
    QApplication::processEvents();  // the window system's part of showing it
    thread += ThreadCpuSeconds() - threadStart;
    process += bench::CpuSeconds() - processStart;
  }
  // The game's thread is what a present holds up; the process figure adds the threads a
  // software OpenGL (Mesa's llvmpipe on a virtual display) rasterises on, which a graphics card
  // does instead.
  const double perPresent = thread / static_cast<double>(state.iterations());
  state.counters["thread_ms"] = perPresent * 1e3;
  state.counters["process_ms"] = process / static_cast<double>(state.iterations()) * 1e3;
  state.counters["x_memcpy"] = perPresent / bench::MemcpySeconds(size_t(kStageWidth) * kStageHeight * 3);
  host.Window().hide();
}

void BM_PresentOpenGl(benchmark::State& state) { PresentStage(state, true); }
void BM_PresentSoftware(benchmark::State& state) { PresentStage(state, false); }

#define WINDOW_SIZES Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160})
BENCHMARK(BM_PresentOpenGl)->WINDOW_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentSoftware)->WINDOW_SIZES->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glomix

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
