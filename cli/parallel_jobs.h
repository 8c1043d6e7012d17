#pragma once
// Independent jobs spread over the cores: the authoring tool's conversions and the generated
// game's assets. Each job writes only its own result, so the output does not depend on the order
// the threads take them in.
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glomix::gmz {

// One thread a core (at least one).
inline int CoreCount() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// Runs job(0) ... job(count - 1) on up to `threads` threads. False when a job fails; `error` then
// holds what the failing job of the lowest number said, as a run in order would report it.
inline bool RunJobs(int count, int threads, const std::function<bool(int, std::string*)>& job,
                    std::string* error) {
  std::atomic<int> next{0};
  std::mutex mutex;
  int failedAt = count;
  auto work = [&] {
    std::string why;
    for (int i; (i = next++) < count;) {
      if (job(i, &why)) continue;
      std::lock_guard<std::mutex> lock(mutex);
      if (i < failedAt) failedAt = i, *error = why;
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < std::min(threads, count); ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  return failedAt == count;
}

}  // namespace glomix::gmz
