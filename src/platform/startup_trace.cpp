/*
 * Measures steady-clock milliseconds from the marked program start and prints them for each named
 * step, but only when the tracing variable is set.
 */
#include "platform/startup_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace glomix {
namespace {

std::chrono::steady_clock::time_point& ProgramStart() {
  static std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  return start;
}

long long MillisecondsSinceProgramStart() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ProgramStart()).count();
}

}  // namespace

void MarkProgramStart() { ProgramStart() = std::chrono::steady_clock::now(); }

void TraceStartupStep(const char* step) {
  // The variable is read once, at the first step; later changes to it have no effect.
  static const bool tracing = std::getenv("GLOMIX_TRACE_FIRST_FRAME") != nullptr;
  if (!tracing) return;
  std::fprintf(stderr, "glomix: %s at %lld ms\n", step, MillisecondsSinceProgramStart());
  std::fflush(stderr);
}

}  // namespace glomix
