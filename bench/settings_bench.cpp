// The settings file: reading a 20 000-line file (every name distinct, as in a damaged or planted
// file), next to memcpy of the same bytes in the same run. Reading must stay linear: the ratio
// holds whatever the line count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/settings_store.h"

namespace glomix {
namespace {

// Written once per run and removed when the run ends.
struct BenchSettingsFile {
  BenchSettingsFile() {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 20000; ++i) out << "Name" << i << "=" << i << "\n";
  }
  ~BenchSettingsFile() { std::filesystem::remove(path); }
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("glomix_settings_bench_" + std::to_string(::getpid()) + ".ini");
};

const std::filesystem::path& SettingsFile() {
  static const BenchSettingsFile file;
  return file.path;
}

void BM_LoadSettings(benchmark::State& state) {
  const auto& file = SettingsFile();
  for (auto _ : state) {
    SettingsStore store;
    store.Open(file);
    benchmark::DoNotOptimize(store.ReadInteger("Name19999", 0));
  }
  state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(file)));
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMillisecond);

void BM_LoadSettingsBaselineMemcpy(benchmark::State& state) {
  const size_t bytes = std::filesystem::file_size(SettingsFile());
  std::vector<uint8_t> from(bytes, 'x'), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_LoadSettingsBaselineMemcpy);

}  // namespace
}  // namespace glomix
