// Saving an edit in the script editor: packing the edited demo script into gz_data2.gmz, and the
// whole save (edit log, backups, pack, reload at the same line), each as a ratio to `gmz build` of
// all the demo's scripts (packing gz_data.gmz) in the same run.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "app/form1.h"
#include "bench_util.h"
#include "gmz_commands.h"
#include "platform/headless/headless_host.h"
#include "script_patch.h"

namespace glomix {
namespace {
namespace fs = std::filesystem;

// The build's copies: the demo's sources (scripts and manifest) and its packed game.
fs::path BuildFolder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }
fs::path DemoSources() { return BuildFolder() / "games" / "demo-src"; }
fs::path DemoGame() { return BuildFolder() / "games" / "demo"; }

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/glomix-bench-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A copy of the demo's scripts and manifest, the sources the editor saves into.
struct SourceCopy {
  TempFolder folder;
  SourceCopy() {
    fs::copy(DemoSources() / "scripts", folder.path() / "scripts", fs::copy_options::recursive);
    fs::copy(DemoSources() / "game.manifest", folder.path() / "game.manifest");
  }
  gmz::BuildPlan Plan() const {
    gmz::BuildPlan plan;
    std::string error;
    if (!gmz::PlanBuild(folder.path(), &plan, &error)) throw std::runtime_error(error);
    return plan;
  }
  std::vector<gmz::PackSource> Scripts() const { return Plan().sources.at("gz_data.gmz"); }
};

// Processor seconds of one `gmz build` of the scripts: gz_data.gmz from every source.
double BuildSeconds(const SourceCopy& sources, const fs::path& out) {
  const std::vector<gmz::PackSource> scripts = sources.Scripts();
  std::string error;
  constexpr int kRuns = 20;
  const double start = bench::CpuSeconds();
  for (int i = 0; i < kRuns; ++i)
    if (!gmz::PackArchive(out / "gz_data.gmz", scripts, &error)) throw std::runtime_error(error);
  return (bench::CpuSeconds() - start) / kRuns;
}

void BM_RepackEditedScript(benchmark::State& state) {
  SourceCopy sources;
  TempFolder game;
  const double build = BuildSeconds(sources, game.path());
  gmz::PackSource main;
  if (!gmz::ScriptSourceForEntry(sources.Plan(), "MAIN", &main)) throw std::runtime_error("no source of MAIN");
  std::string error;
  const double start = bench::CpuSeconds();
  for (auto _ : state)
    if (!gmz::PackScriptPatch(game.path(), main, &error)) state.SkipWithError(error.c_str());
  const double perRepack = (bench::CpuSeconds() - start) / std::max<int64_t>(1, state.iterations());
  state.counters["x_gmz_build"] = perRepack / build;
  state.counters["build_ms"] = build * 1000;
}
BENCHMARK(BM_RepackEditedScript)->Unit(benchmark::kMillisecond);

// The editor's "保存" on the running demo: the edit log writes the source and its backups, the
// source is packed, the script reloads and the game's line is found again.
void BM_SaveEditAndReload(benchmark::State& state) {
  SourceCopy sources;
  TempFolder game, config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);  // the tools' settings go there
  fs::copy(DemoGame(), game.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const double build = BuildSeconds(sources, config.path());
  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 form(host, game.path());
  form.DeveloperMode = true;
  form.SourceFolderOption = sources.folder.path();
  host.Attach(&form);
  form.FormCreate();
  host.Run(3000);
  TForm3& editor = form.ScriptEditor;
  int round = 0;
  const double start = bench::CpuSeconds();
  for (auto _ : state) {
    if (!editor.FormShow(form.Script.ReadPos)) {
      state.SkipWithError(editor.Problem().c_str());
      break;
    }
    editor.EditLine(3, "; edited " + std::to_string(++round));
    editor.Button2Click();
    if (editor.IsOpen()) {
      state.SkipWithError("the save did not close the editor");
      break;
    }
  }
  const double perSave = (bench::CpuSeconds() - start) / std::max<int64_t>(1, state.iterations());
  state.counters["x_gmz_build"] = perSave / build;
}
BENCHMARK(BM_SaveEditAndReload)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glomix
