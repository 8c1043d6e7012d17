#include "platform/headless/headless_runner.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "app/form1.h"
#include "app/state_dump.h"
#include "gfx/png_file.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/route_explorer.h"

namespace glomix {

namespace {

// `--explore`: every route through the choices, printed on stdout (and as JSON when asked).
int RunExplore(const CommandLine& cl, const std::string& gameFolder) {
  ExploreOptions options;
  options.maxDepth = static_cast<int>(std::min<uint32_t>(cl.exploreDepth, kMaxChoices * 64));
  options.maxStates = static_cast<int>(std::min<uint32_t>(cl.exploreMax, 1u << 20));
  options.timeLimitMs = cl.timeLimitMs;
  options.seed = cl.seed.value_or(1);
  const ExploreResult result = ExploreRoutes(gameFolder, options);
  std::fputs(FormatRoutesText(result).c_str(), stdout);
  if (!cl.exploreJson.empty()) {
    std::ofstream out(cl.exploreJson, std::ios::binary | std::ios::trunc);
    out << FormatRoutesJson(result);
    if (!out.flush()) {
      std::fprintf(stderr, "glomix: cannot write %s\n", cl.exploreJson.c_str());
      return ExitCode::Failure;
    }
  }
  if (!result.routes.empty() && result.routes.front().end == RouteEnd::GameDataMissing) {
    return ExitCode::GameDataMissing;
  }
  return ExitCode::Ok;
}

// The whole input script. False when it cannot be read: missing, unreadable, or a folder (which
// opens, and then fails its first read).
bool ReadInputFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text->append(buffer, static_cast<size_t>(in.gcount()));
  return !in.bad();
}

}  // namespace

int RunHeadless(const CommandLine& cl, const std::string& gameFolder) {
  if (cl.explore) return RunExplore(cl, gameFolder);
  HeadlessHost host;
  host.SetEchoMessages(!cl.quiet);
  if (!cl.inputFile.empty()) {
    std::string text;
    if (!ReadInputFile(cl.inputFile, &text)) {
      std::fprintf(stderr, "glomix: cannot read input %s\n", cl.inputFile.c_str());
      return ExitCode::BadArguments;
    }
    std::string error;
    auto commands = ParseInputScript(text, &error);
    if (!commands) {
      std::fprintf(stderr, "glomix: %s:%s\n", cl.inputFile.c_str(), error.c_str());
      return ExitCode::BadArguments;
    }
    host.SetInput(std::move(*commands));
  }
  for (const CommandLine::Shot& s : cl.shots) host.AddTimedShot(s.at, s.file);
  if (!cl.exportTextFile.empty() && !host.SetTextExportFile(cl.exportTextFile)) {
    std::fprintf(stderr, "glomix: cannot write %s\n", cl.exportTextFile.c_str());
    return ExitCode::Failure;
  }
  if (!cl.audioOut.empty() && !host.SetAudioOut(cl.audioOut)) {
    std::fprintf(stderr, "glomix: cannot write %s\n", cl.audioOut.c_str());
    return ExitCode::Failure;
  }

  if (!cl.speechOut.empty() && !host.SetSpeechOutFile(cl.speechOut)) {
    std::fprintf(stderr, "glomix: cannot write %s\n", cl.speechOut.c_str());
    return ExitCode::Failure;
  }

  TForm1 form(host, gameFolder);
  host.Attach(&form);
  form.Random.Seed(cl.seed.value_or(1));
  form.RandomSeeded = true;
  form.DeveloperMode = cl.developerMode;
  form.SourceFolderOption = cl.sourceDir;
  form.SaveDirOverride = cl.saveDir;
  form.FormCreate();
  form.TextWindow.ExportEnabled = cl.exportText || form.Settings.TextExport != 0;
  if (!cl.speechOut.empty()) form.Settings.SelfVoicing = 1;  // for this run, not stored
  host.SetTimeLimit(cl.timeLimitMs);
  // A run that ends at its time limit keeps what a close keeps (the system data). Its state dump
  // shows the game as it stood at the limit, also inside a scroll or a roll that the limit cut
  // short: taken there, before the command's forced end.
  std::string stateAtLimit;
  host.OnTimeLimit([&](bool insideWait) {
    form.KeepAtRunEnd();
    if (insideWait && !cl.dumpState.empty()) stateAtLimit = DumpStateJson(form);
  });
  bool written = host.Run(cl.timeLimitMs);
  if (!host.Closed()) form.FormDestroy();
  if (host.SpeechOutFailed()) {
    std::fprintf(stderr, "glomix: cannot write %s\n", cl.speechOut.c_str());
    written = false;
  }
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
    out << (stateAtLimit.empty() ? DumpStateJson(form) : stateAtLimit);
    if (!out.flush()) {
      std::fprintf(stderr, "glomix: cannot write %s\n", cl.dumpState.c_str());
      written = false;
    }
  }
  if (form.GameDataMissing()) return ExitCode::GameDataMissing;
  return written ? ExitCode::Ok : ExitCode::Failure;
}

}  // namespace glomix
