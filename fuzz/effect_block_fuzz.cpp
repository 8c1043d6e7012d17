// Effect blocks from arbitrary bytes: the first line names the block to read, the rest is the
// "effect" section as the table reader splits it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/screen_effects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n' || c == '\0') lines.emplace_back();
    else lines.back().push_back(c);
  }
  const std::string name = lines.front();
  const std::vector<glomix::EffectStep> steps = glomix::ParseEffectDefinition(lines, name);
  if (steps.size() > glomix::kMaxEffectSteps) std::abort();
  for (const glomix::EffectStep& step : steps) {
    if (step.duration < 0 || step.weight < 0 || step.weight > 255) std::abort();
  }
  return 0;
}
