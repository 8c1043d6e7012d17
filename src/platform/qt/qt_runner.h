#pragma once
#include <string>

#include "app/command_line.h"

namespace glomix {

// `glomix [GAME_DIR]`: plays the game folder in a window and returns the exit code.
int RunWindowed(const CommandLine& cl, const std::string& gameFolder, int argc, char** argv);

}  // namespace glomix
