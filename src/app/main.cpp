// Program entry: one copy per user, then the window or the headless runner.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/headless/headless_runner.h"
#include "platform/instance_lock.h"
#include "platform/process_signals.h"
#include "platform/startup_trace.h"
#include "platform/window_module.h"

int main(int argc, char** argv) {
  using namespace glomix;
  MarkProgramStart();
  IgnoreFileSizeSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl;
  std::string error;
  if (!ParseCommandLine(args, &cl, &error)) {
    std::fprintf(stderr, "glomix: %s\n%s", error.c_str(), UsageText());
    return ExitCode::BadArguments;
  }
  if (cl.help) {
    std::fputs(HelpText().c_str(), stdout);
    return ExitCode::Ok;
  }
  if (cl.version) {
    std::fputs(VersionText().c_str(), stdout);
    return ExitCode::Ok;
  }
  std::error_code ec;
  std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (program.empty()) program = argv[0];
  const std::string gameFolder = ResolveGameFolder(cl.gameDir, program);

  if (cl.headless) {
    // A signal closes the game as a close does (the runner checks for it between passes); the
    // route explorer plays throw-away games and just ends.
    if (!cl.explore) CatchTerminationSignals();
    try {
      return RunHeadless(cl, gameFolder);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "glomix: %s\n", e.what());
      return ExitCode::Failure;
    }
  }
  // A second copy leaves at once, silently.
  InstanceLock lock("GLOMIXENGINE");
  if (lock.HeldElsewhere()) return ExitCode::AlreadyRunning;
#ifdef GLOMIX_WITH_QT
  return RunWindowModule(cl, gameFolder, argc, argv, program, GLOMIX_WINDOW_MODULE_DIR);
#else
  std::fprintf(stderr, "glomix: this build has no window; use --headless\n");
  return ExitCode::BadArguments;
#endif
}
