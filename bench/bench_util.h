#pragma once
// Helpers the benchmarks share for their ratios against memcpy: processor time (so that other work
// on a shared machine does not skew a ratio) and the processor time of one memcpy.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace glomix::bench {

inline double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Processor seconds per memcpy of `bytes`, averaged over enough copies to be measurable.
inline double MemcpySeconds(size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  std::memcpy(to.data(), from.data(), bytes);  // warm
  const int copies = int(std::max<size_t>(20, (size_t(200) << 20) / std::max<size_t>(bytes, 1)));
  const double start = CpuSeconds();
  for (int i = 0; i < copies; ++i) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  return (CpuSeconds() - start) / copies;
}

}  // namespace glomix::bench
