// The window's module (glomix_window.so): Qt and SDL live here, so that a headless run, which
// never opens this file, loads neither. The engine it drives is the program's own, whose symbols
// the program exports.
#include "app/command_line.h"
#include "platform/qt/qt_runner.h"
#include "platform/window_module.h"

extern "C" __attribute__((visibility("default"))) int GlomixRunWindowed(const glomix::CommandLine* cl,
                                                                       const char* gameFolder, int argc,
                                                                       char** argv) {
  return glomix::RunWindowed(*cl, gameFolder, argc, argv);
}
