/*
 * Helpers shared by the flowchart and the map. SystemValue guards the bank index, StrictNumber
 * accepts only a whole trimmed number, and CallTarget pushes a return frame and loads a script as
 * a call does, touching the stack only after the load succeeds.
 */
#include "extras/script_jump.h"

#include <charconv>

#include "app/form1.h"

namespace glomix {

// The range test runs on the 64-bit value, so 2^32 + 5 reads as 0 instead of wrapping to S005.
int32_t SystemValue(const VariableBanks& banks, int64_t n) {
  return n >= 0 && n < 1000 ? banks.S(static_cast<int>(n)) : 0;
}

std::optional<int32_t> StrictNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  // from_chars takes a '-' itself but not a '+', so the plus is dropped here: " +42\r" gives 42.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow sets result_out_of_range and trailing junk leaves end short, so "99999999999" and
  // "4x" both give nothing.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool CallTarget(TForm1& form, std::string_view target) {
  ScriptState& script = form.Script;
  const size_t colon = target.find(':');
  const std::string name(target.substr(0, colon));
  const std::string label = colon == std::string_view::npos ? std::string() : std::string(target.substr(colon + 1));
  // Nine frames is the limit: a tenth would overwrite the memory after the stack.
  if (script.CallDepth < 0 || script.CallDepth >= kCallStackSize) return false;
  // Captured before the load so the frame keeps the caller's script and position whatever
  // LoadScript changes. It is stored only once the load has succeeded.
  const CallFrame returnPoint{script.CurrentScriptName, script.ReadPos};
  if (!form.LoadScript(name, 1)) return false;
  script.CallStack[script.CallDepth] = returnPoint;
  script.CurrentScriptName = name.substr(0, kCurrentScriptNameSize - 1);
  form.ResetWaitStates();
  // Depth rises after the frame is written, so CallStack[CallDepth] is the next free slot.
  script.CallDepth += 1;
  if (!label.empty()) form.JumpToLabel(label);
  form.SetTextColor(0);
  return true;
}

}  // namespace glomix
