// Saving and loading a game: building a slot (the 160 x 120 thumbnail of the 800 x 600 scene
// included) and decoding one, each as a ratio against memcpy of the slot's 220738 bytes in the same
// run; and writing the slot file (temporary file, sync, rename), whose time is the disk's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench_util.h"
#include "player/save_data.h"

namespace glomix {
namespace {

void ReportRatio(benchmark::State& state, double seconds) {
  static const double memcpySeconds = bench::MemcpySeconds(kSlotFileSize);
  state.counters["x_memcpy"] = seconds / std::max(1, int(state.iterations())) / memcpySeconds;
}

void BM_BuildSlotWithThumbnail(benchmark::State& state) {
  std::vector<uint8_t> scene(800 * 600 * 3);
  for (size_t i = 0; i < scene.size(); ++i) scene[i] = uint8_t(i * 31);
  auto slot = std::make_unique<SlotContents>();
  const double start = bench::CpuSeconds();
  for (auto _ : state) {
    MakeThumbnail(scene.data(), 800, 600, 800 * 3, &slot->Thumbnail);
    std::vector<uint8_t> bytes = EncodeSlot(*slot);
    benchmark::DoNotOptimize(bytes.data());
  }
  ReportRatio(state, bench::CpuSeconds() - start);
}
BENCHMARK(BM_BuildSlotWithThumbnail)->Unit(benchmark::kMicrosecond);

void BM_DecodeSlot(benchmark::State& state) {
  const std::vector<uint8_t> bytes = EncodeSlot(SlotContents{});
  auto slot = std::make_unique<SlotContents>();
  const double start = bench::CpuSeconds();
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(DecodeSlot(bytes, slot.get(), &error));
  }
  ReportRatio(state, bench::CpuSeconds() - start);
}
BENCHMARK(BM_DecodeSlot)->Unit(benchmark::kMicrosecond);

void BM_WriteSlotFile(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("glomix_save_bench_" + std::to_string(::getpid()));
  SaveFolder saves;
  saves.Choose(folder, "/nonexistent", "", "");
  const std::vector<uint8_t> bytes = EncodeSlot(SlotContents{});
  for (auto _ : state) benchmark::DoNotOptimize(saves.WriteSlot(1, bytes, nullptr));
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_WriteSlotFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glomix
