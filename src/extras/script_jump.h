#pragma once
// What the flowchart and the map share: reading a system value by a number taken from game data,
// strict numbers in their tables, and calling the script a chosen entry names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glomix {

class TForm1;
struct VariableBanks;

// System value S`n`; a number outside S000-S999 reads as 0.
int32_t SystemValue(const VariableBanks& banks, int64_t n);

// A whole decimal number (sign allowed, blanks around it ignored); nothing when the text holds
// anything else or does not fit 32 bits.
std::optional<int32_t> StrictNumber(std::string_view text);

// Calls `target` ("SCRIPT" or "SCRIPT:LABEL") as the `call` command would: the running script's
// name and position become the return point, the script loads and play goes on at the label.
// False, with the call stack and the running script left as they were, when the stack already
// holds all its frames or the script cannot be loaded.
bool CallTarget(TForm1& form, std::string_view target);

}  // namespace glomix
