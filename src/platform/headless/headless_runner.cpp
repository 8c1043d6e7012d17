#include "platform/headless/headless_runner.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/form1.h"
#include "app/state_dump.h"
#include "gfx/png_file.h"
#include "platform/headless/headless_host.h"

namespace glomix {

int RunHeadless(const CommandLine& cl, const std::string& gameFolder) {
  HeadlessHost host;
  host.SetEchoMessages(!cl.quiet);
  if (!cl.inputFile.empty()) {
    std::ifstream in(cl.inputFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "glomix: cannot read input %s\n", cl.inputFile.c_str());
      return ExitCode::BadArguments;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto commands = ParseInputScript(text.str(), &error);
    if (!commands) {
      std::fprintf(stderr, "glomix: %s:%s\n", cl.inputFile.c_str(), error.c_str());
      return ExitCode::BadArguments;
    }
    host.SetInput(std::move(*commands));
  }
  for (const CommandLine::Shot& s : cl.shots) host.AddTimedShot(s.at, s.file);
  if (!cl.audioOut.empty() && !host.SetAudioOut(cl.audioOut)) {
    std::fprintf(stderr, "glomix: cannot write %s\n", cl.audioOut.c_str());
    return ExitCode::Failure;
  }

  TForm1 form(host, gameFolder);
  host.Attach(&form);
  form.Random.Seed(cl.seed.value_or(1));
  form.RandomSeeded = true;
  form.FormCreate();
  bool written = host.Run(cl.timeLimitMs);
  if (!host.Closed()) form.FormDestroy();
  if (!host.FinishAudioOut()) {
    std::fprintf(stderr, "glomix: cannot write %s\n", cl.audioOut.c_str());
    written = false;
  }

  if (!cl.finalShot.empty() && !WritePng(cl.finalShot, host.WindowImage())) {
    std::fprintf(stderr, "glomix: cannot write %s\n", cl.finalShot.c_str());
    written = false;
  }
  if (!cl.dumpState.empty()) {
    std::ofstream out(cl.dumpState, std::ios::binary | std::ios::trunc);
    out << DumpStateJson(form);
    if (!out.flush()) {
      std::fprintf(stderr, "glomix: cannot write %s\n", cl.dumpState.c_str());
      written = false;
    }
  }
  if (form.GameDataMissing()) return ExitCode::GameDataMissing;
  return written ? ExitCode::Ok : ExitCode::Failure;
}

}  // namespace glomix
