// One movie frame decoded and scaled into the stage, against memcpy of the stage's bytes in the
// same run. The movie is made here: 800 x 600 MPEG-1 at 25 frames a second, a key frame every
// twelve, a moving gradient with a little grain, no sound.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "bench_util.h"
#include "gfx/movie_encoder.h"
#include "gfx/movie_player.h"

namespace glomix {
namespace {

using bench::CpuSeconds;
using bench::MemcpySeconds;

constexpr int kFramesPerSecond = 25;
constexpr int kFrames = 100;

const std::filesystem::path& MovieFile() {
  static const std::filesystem::path file = [] {
    const auto path = std::filesystem::temp_directory_path() / ("glomix-movie-bench-" + std::to_string(getpid()) + ".mpg");
    MovieRecipe recipe;
    recipe.width = kStageWidth;
    recipe.height = kStageHeight;
    recipe.framesPerSecond = kFramesPerSecond;
    recipe.frames = kFrames;
    recipe.keyFrameInterval = 12;
    recipe.container = "mpeg";
    recipe.bitRate = 4000000;
    recipe.draw = [](int n, Surface& s) {
      uint32_t seed = uint32_t(n) * 7919u + 1;
      for (int y = 0; y < s.height; ++y) {
        uint8_t* row = s.Row(y);
        for (int x = 0; x < s.width; ++x) {
          seed = seed * 1103515245u + 12345u;
          const int grain = int(seed >> 16 & 0xF);
          row[3 * x] = uint8_t((x + n * 6) / 4 + grain);
          row[3 * x + 1] = uint8_t((y + n * 3) / 3 + grain);
          row[3 * x + 2] = uint8_t(((x + y) / 5 + n * 2) + grain);
        }
      }
    };
    std::string error;
    if (!WriteMovieFile(path, recipe, &error)) std::abort();
    // Removed at exit by an object holding its own copy of the name (the outer static is gone by then).
    struct RemoveAtExit {
      std::filesystem::path path;
      ~RemoveAtExit() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
      }
    };
    static const RemoveAtExit removal{path};
    return path;
  }();
  return file;
}

void BM_MovieFrameIntoStage(benchmark::State& state) {
  const std::filesystem::path& file = MovieFile();
  MoviePlayer player;
  uint32_t now = 0;
  player.Start(file, now, nullptr, 0, 0);
  const double start = CpuSeconds();
  for (auto _ : state) {
    now += 1000 / kFramesPerSecond;
    player.Advance(now);
    benchmark::DoNotOptimize(player.Picture().pixels.data());
    if (!player.Playing()) {
      state.PauseTiming();
      now = 0;
      player.Start(file, now, nullptr, 0, 0);
      state.ResumeTiming();
    }
  }
  const double perFrame = (CpuSeconds() - start) / double(state.iterations());
  const size_t bytes = size_t(kStageWidth) * kStageHeight * 3;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["x_memcpy"] = perFrame / MemcpySeconds(bytes);
}
BENCHMARK(BM_MovieFrameIntoStage)->Unit(benchmark::kMicrosecond);

void BM_MovieFrameIntoStage_Memcpy(benchmark::State& state) {
  Surface from(kStageWidth, kStageHeight), to(kStageWidth, kStageHeight);
  for (auto _ : state) {
    std::memcpy(to.pixels.data(), from.pixels.data(), to.pixels.size());
    benchmark::DoNotOptimize(to.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(to.pixels.size()));
}
BENCHMARK(BM_MovieFrameIntoStage_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glomix
