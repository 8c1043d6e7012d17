/*
 * Keeps one process-wide, mutex-guarded log of data faults. A fault is keyed by the archive's bare
 * file name and the entry, and is printed to standard error and stored only the first time that
 * pair is seen. Readers get a copy of the stored lines.
 */
#include "data/data_faults.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

namespace glomix {
namespace {

struct FaultLog {
  std::mutex lock;
  std::set<std::pair<std::string, std::string>> reported;  // archive file name, entry
  std::vector<std::string> lines;
};

FaultLog& Log() {
  static FaultLog log;
  return log;
}

}  // namespace

void ReportDataFault(std::string_view archive, std::string_view entry, std::string_view what) {
  const std::string file = std::filesystem::path(archive).filename().string();
  std::string line = file + ": entry " + std::string(entry) + ": " + std::string(what);
  FaultLog& log = Log();
  std::lock_guard guard(log.lock);
  // The key leaves out `what`, and because it uses the bare file name, the same archive reached by
  // two paths still reports only once.
  if (!log.reported.emplace(file, std::string(entry)).second) return;
  std::fprintf(stderr, "glomix: %s\n", line.c_str());
  log.lines.push_back(std::move(line));
}

std::vector<std::string> ReportedDataFaults() {
  FaultLog& log = Log();
  std::lock_guard guard(log.lock);
  return log.lines;
}

}  // namespace glomix
