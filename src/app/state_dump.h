#pragma once
// The engine state as JSON, for the headless runner's --dump-state and for tests: every named
// flag, mode and counter, every variable bank, the current script and its read position.
#include <string>

namespace glomix {

class TForm1;

std::string DumpStateJson(const TForm1& form);

}  // namespace glomix
