// Archive indexes: reading a 4000-entry index and a worst-case lookup (the last name), each next
// to memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "data/archive.h"

namespace glomix {
namespace {

constexpr int kEntries = 4000;
constexpr int kNameWidth = 32;

// A layout-B index of picture-like names; every entry is one byte of data.
const std::vector<uint8_t>& IndexBytes() {
  static const std::vector<uint8_t> bytes = [] {
    const size_t indexSize = 8 + kEntries * (kNameWidth + 8);
    std::vector<uint8_t> b(indexSize + kEntries, 0);
    auto put = [&b](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    put(0, kEntries);
    put(4, kNameWidth);
    for (int i = 0; i < kEntries; ++i) {
      const size_t record = 8 + i * (kNameWidth + 8);
      std::snprintf(reinterpret_cast<char*>(&b[record]), kNameWidth, "ev_%04d_b", i);
      put(record + kNameWidth, static_cast<uint32_t>(indexSize + i));
      put(record + kNameWidth + 4, 1);
    }
    return b;
  }();
  return bytes;
}

void BM_ReadIndex(benchmark::State& state) {
  const auto& bytes = IndexBytes();
  for (auto _ : state) {
    MemorySource source(bytes);
    ArchiveIndex index;
    ReadArchiveIndex(source, ArchiveLayout::B, &index);
    benchmark::DoNotOptimize(index.Count);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadIndex);

void BM_ReadIndexBaselineMemcpy(benchmark::State& state) {
  const auto& bytes = IndexBytes();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadIndexBaselineMemcpy);

void BM_FindLastEntry(benchmark::State& state) {
  MemorySource source(IndexBytes());
  ArchiveIndex index;
  ReadArchiveIndex(source, ArchiveLayout::B, &index);
  for (auto _ : state) benchmark::DoNotOptimize(index.FindEntry("ev_3999_b"));
  state.SetBytesProcessed(state.iterations() * int64_t{kEntries} * kNameWidth);
}
BENCHMARK(BM_FindLastEntry);

void BM_FindLastEntryBaselineMemcpy(benchmark::State& state) {
  std::vector<uint8_t> names(size_t{kEntries} * kNameWidth, 'E'), copy(names.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), names.data(), names.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_FindLastEntryBaselineMemcpy);

}  // namespace
}  // namespace glomix
