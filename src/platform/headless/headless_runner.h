#pragma once
#include "app/command_line.h"

namespace glomix {

// `glomix --headless`: plays the game folder on the headless host and returns the exit code.
int RunHeadless(const CommandLine& cl, const std::string& gameFolder);

}  // namespace glomix
