#pragma once
// The window lives in a module of its own, opened only when a window is asked for: Qt's and SDL's
// libraries cost a headless run tens of milliseconds of loading otherwise.
#include <string>

#include "app/command_line.h"

namespace glomix {

// The module's one entry point, looked up by this name.
inline constexpr const char* kWindowEntryName = "GlomixRunWindowed";
using WindowEntry = int (*)(const CommandLine* cl, const char* gameFolder, int argc, char** argv);

// Opens glomix_window.so from the program's folder (a build) or from `installedDir` taken relative
// to it (an installed program), and plays the game in a window. Without the module, says why on
// stderr and returns ExitCode::Failure.
int RunWindowModule(const CommandLine& cl, const std::string& gameFolder, int argc, char** argv,
                    const std::string& program, const std::string& installedDir);

}  // namespace glomix
