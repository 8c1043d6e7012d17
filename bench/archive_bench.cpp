// Archive indexes: reading a 4000-entry index and a worst-case lookup (the last name), each next
// to memcpy of the same bytes in the same run; lookups and picture loads in archives of a large
// game's size (5000 pictures), next to a std::unordered_map lookup and memcpy of the picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive_writer.h"
#include "bench_util.h"
#include "data/archive.h"
#include "engine_harness.h"
#include "gfx/picture.h"
#include "gfx/picture_encoder.h"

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
  state.SetItemsProcessed(state.iterations());  // the name table makes the last name as quick as the first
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

// ---- A large game's picture archive: 5000 names as the generated game has them.

constexpr int kLargeEntries = 5000;

std::string LargeName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, i % 3 == 0 ? "BG%04d" : i % 3 == 1 ? "C%04d" : "EV%04d", i);
  return name;
}

const ArchiveIndex& LargeIndex() {
  static const ArchiveIndex index = [] {
    std::vector<gmz::ArchiveEntry> entries;
    for (int i = 0; i < kLargeEntries; ++i) entries.push_back({LargeName(i), {1}});
    gmz::Bytes bytes;
    std::string error;
    gmz::BuildArchiveBytes(ArchiveLayout::B, entries, &bytes, &error);
    MemorySource source(bytes);
    ArchiveIndex read;
    ReadArchiveIndex(source, ArchiveLayout::B, &read);
    return read;
  }();
  return index;
}

// Every name once, in a scattered order, as a script's picture commands ask for them; one in
// eight a name the archive does not hold (the lookup in the archives searched before the right one).
std::vector<std::string> LargeQueries() {
  std::vector<std::string> queries;
  for (int i = 0; i < kLargeEntries; ++i) {
    const int n = int((uint64_t(i) * 2654435761u) % kLargeEntries);
    queries.push_back(i % 8 == 7 ? "NO" + LargeName(n) : LargeName(n));
  }
  return queries;
}

void BM_FindEntryLargeIndex(benchmark::State& state) {
  const ArchiveIndex& index = LargeIndex();
  const std::vector<std::string> queries = LargeQueries();
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.FindEntry(queries[next]));
    next = next + 1 == queries.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindEntryLargeIndex);

// Baseline: the same queries, upper-cased as FindEntry does, in a std::unordered_map.
void BM_FindEntryBaselineUnorderedMap(benchmark::State& state) {
  std::unordered_map<std::string, int> map;
  for (int i = 0; i < kLargeEntries; ++i) map.emplace(LargeIndex().Names[i], i);
  const std::vector<std::string> queries = LargeQueries();
  size_t next = 0;
  for (auto _ : state) {
    const auto found = map.find(UpperCaseSjis(queries[next]));
    benchmark::DoNotOptimize(found == map.end() ? -1 : found->second);
    next = next + 1 == queries.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindEntryBaselineUnorderedMap);

// Reference: a walk over every name, as lookups went before the index kept its table.
void BM_FindEntryWalkOverNames(benchmark::State& state) {
  const ArchiveIndex& index = LargeIndex();
  const std::vector<std::string> queries = LargeQueries();
  size_t next = 0;
  for (auto _ : state) {
    const std::string wanted = UpperCaseSjis(queries[next]);
    int found = -1;
    for (size_t i = 0; i < index.Names.size() && found < 0; ++i)
      if (index.Names[i] == wanted) found = int(i);
    benchmark::DoNotOptimize(found);
    next = next + 1 == queries.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindEntryWalkOverNames);

// A background of the generated game's kind: gradient sky and ground, flat boxes, a noisy patch.
Surface Background() {
  Surface s(kStageWidth, kStageHeight);
  uint32_t seed = 7;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      uint8_t* p = s.Row(y) + 3 * x;
      p[0] = uint8_t(200 - y / 4), p[1] = uint8_t(60 + y / 5), p[2] = uint8_t(120 + (y > 380 ? 60 : 0));
      if ((x / 120) % 2 && y > 150 && y < 400) p[0] = 40, p[1] = uint8_t(90 + x / 100), p[2] = 70;
      if (x > 300 && x < 500 && y > 420 && y < 560) {
        seed = seed * 1664525u + 1013904223u;
        p[0] = uint8_t(20 + (seed >> 27)), p[1] = uint8_t(100 + (seed >> 26)), p[2] = uint8_t(30 + (seed >> 28));
      }
    }
  return s;
}

// LoadPicture of one background from a gz_gra.gmz of 5000 entries: lookup, open, read, decode.
// `x_memcpy` is its processor time over that of a memcpy of the decoded picture in the same run.
void BM_LoadPictureFromLargeArchive(benchmark::State& state) {
  testing::TempFolder folder;
  const Surface background = Background();
  std::vector<gmz::ArchiveEntry> entries;
  const gmz::Bytes tiny = EncodeCompressedPicture(Surface(8, 8));
  for (int i = 0; i < kLargeEntries; ++i) entries.push_back({LargeName(i), i == 2500 ? EncodeCompressedPicture(background) : tiny});
  gmz::Bytes bytes;
  std::string error;
  gmz::BuildArchiveBytes(ArchiveLayout::B, entries, &bytes, &error);
  gmz::WriteFileAtomically(folder.path() / "gz_gra.gmz", bytes, &error);
  ArchiveSet archives;
  OpenArchiveSet(folder.path(), {}, "", &archives, [](const std::filesystem::path&) { return false; });
  const std::string name = LargeName(2500);
  Surface out;
  const double start = bench::CpuSeconds();
  for (auto _ : state) {
    LoadPicture(archives, name, out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  const double perLoad = (bench::CpuSeconds() - start) / double(state.iterations());
  state.counters["x_memcpy"] = perLoad / bench::MemcpySeconds(background.pixels.size());
  state.counters["entry_bytes"] = double(entries[2500].data.size());
}
BENCHMARK(BM_LoadPictureFromLargeArchive)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glomix
