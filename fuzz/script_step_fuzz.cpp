// Runs the line interpreter over arbitrary script images: every line kind, marker, tag and
// command with arbitrary arguments. The first byte picks skipping, typing one by one and auto.
#include <cstring>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace glomix;
  using namespace glomix::fuzzing;
  if (size < 1) return 0;
  // One engine for all inputs (its surfaces and buffers are large); each input starts it afresh.
  static QuietHost host;
  static InterpreterOnly form(host, "/nonexistent-glomix-fuzz");
  static bool attached = (host.Attach(&form), true);
  (void)attached;
  ResetInterpreter(form);
  const uint8_t flags = data[0];
  ++data;
  --size;
  if (size > static_cast<size_t>(kScriptBufferSize)) size = kScriptBufferSize;
  std::memcpy(form.Script.ScriptBuffer.data(), data, size);
  form.Script.ScriptSize = static_cast<int32_t>(size);
  form.State.SkipActive = flags & 1;
  form.State.PerCharDelay = (flags >> 1) & 1;
  form.Banks.S(26) = (flags >> 2) & 3;
  RunScriptPasses(form);
  return 0;
}
