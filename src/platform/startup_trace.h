#pragma once
// Start-up timing for scripts/measure*.sh: with GLOMIX_TRACE_FIRST_FRAME set, each step of a
// windowed start writes "glomix: STEP at N ms" to stderr, N counted from main()'s first line.
namespace glomix {

// Called first thing in main(): the moment the steps are counted from.
void MarkProgramStart();
// Writes the step's line when tracing is on; nothing otherwise.
void TraceStartupStep(const char* step);

}  // namespace glomix
