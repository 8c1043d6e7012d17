#include "platform/headless/route_explorer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "app/form1.h"
#include "platform/headless/headless_host.h"
#include "platform/text_encoding.h"
#include "script/script_image.h"

namespace glomix {
namespace {

// Each route starts from empty system data and leaves the player's saves alone: its saves and
// system files go to a folder of its own that is removed afterwards.
class ScratchSaveFolder {
 public:
  ScratchSaveFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "glomix-route-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchSaveFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The explorer looks at the engine between slices of this much virtual time: about one timer tick.
constexpr uint32_t kSliceMs = 50;

// Notes each script run and when the title script is loaded; everything else is the engine as it is.
class ExplorerForm : public TForm1 {
 public:
  using TForm1::TForm1;
  bool TitleReached = false;
  std::vector<std::string> ScriptsRun;

  bool LoadScript(const std::string& name, int target) override {
    if (target != 1) return TForm1::LoadScript(name, target);
    if (EqualsIgnoringCase(name, "STITLE")) TitleReached = true;
    const bool loaded = TForm1::LoadScript(name, target);
    if (loaded) ScriptsRun.push_back(name);
    return loaded;
  }
};

// What the explorer watches to tell a wait that never ends from play that goes on.
auto Progress(ExplorerForm& form, HeadlessHost& host) {
  const EngineState& s = form.State;
  return std::make_tuple(form.Script.LoadedScriptName, form.Script.ReadPos, form.Script.LineStart, s.WaitState,
                         s.ChoiceKind, s.SleepCount, s.ScreenMode, host.PresentCount(), form.Problems.size());
}

// The cases a player could take at the choice on screen.
std::vector<int> OfferedCases(const TForm1& form) {
  std::vector<int> cases;
  const ChoiceState& c = form.Choice;
  const int count = std::clamp(c.Count, 0, kMaxChoices);
  for (int k = 1; k <= count; ++k) {
    if (form.State.ChoiceKind == 4 && !c.Active[k]) continue;
    cases.push_back(k);
  }
  return cases;
}

// "sound SSEnn": one of the engine's interface sounds, not a name from the script.
bool IsInterfaceSound(const std::string& problem, std::string* name) {
  if (problem.size() != 11 || problem.compare(0, 9, "sound SSE") != 0) return false;
  if (!std::isdigit(static_cast<unsigned char>(problem[9])) || !std::isdigit(static_cast<unsigned char>(problem[10]))) {
    return false;
  }
  *name = problem.substr(6);
  return true;
}

void AddOnce(std::vector<std::string>& list, const std::string& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

bool AtScriptEnd(const TForm1& form) {
  const ScriptState& sc = form.Script;
  return form.State.StartPending == 0 && sc.NeedLine == 1 && (sc.ReadPos >= sc.ScriptSize || sc.ReadPos < 0) &&
         sc.CallDepth == 0 && form.State.ChoiceKind == 0 && form.State.WaitState == 0;
}

// Plays one route: the cases in `prefix` in order, then case 1 of each further choice. The other
// cases of those further choices are added to `branches` as routes still to play.
ExploredRoute PlayRoute(const std::filesystem::path& folder, const ExploreOptions& options,
                        const std::vector<int>& prefix, std::vector<std::vector<int>>* branches,
                        std::vector<std::string>* interfaceSounds) {
  HeadlessHost host;
  host.SetEchoMessages(false);
  host.SetTimeLimit(options.timeLimitMs);
  ExplorerForm form(host, folder);
  host.Attach(&form);
  const ScratchSaveFolder saves;
  form.SaveDirOverride = saves.path();
  form.Random.Seed(options.seed);
  form.RandomSeeded = true;
  form.FormCreate();

  ExploredRoute route;
  std::vector<int> taken;
  auto last = Progress(form, host);
  uint32_t lastChange = host.Now();
  auto finish = [&](RouteEnd end) {
    route.end = end;
    route.endTimeMs = host.Now();
    route.endScript = form.Script.LoadedScriptName;
    route.scripts = form.ScriptsRun;
    for (const std::string& p : form.Problems) {
      std::string sound;
      if (IsInterfaceSound(p, &sound)) AddOnce(*interfaceSounds, sound);
      else AddOnce(route.problems, p);
    }
    if (!host.Closed()) form.FormDestroy();
    return route;
  };

  size_t nextSnapshot = 0;
  while (true) {
    host.Run(kSliceMs);
    while (nextSnapshot < options.snapshotTimesMs.size() && host.Now() >= options.snapshotTimesMs[nextSnapshot]) {
      route.snapshots.push_back(host.WindowImage());
      ++nextSnapshot;
    }
    if (form.GameDataMissing()) return finish(RouteEnd::GameDataMissing);
    if (host.Closed()) return finish(RouteEnd::ExitGame);
    if (form.TitleReached) return finish(RouteEnd::Title);
    if (AtScriptEnd(form)) return finish(RouteEnd::ScriptEnd);

    EngineState& s = form.State;
    if (s.Busy == 0 && s.EffectRunning == 0) {
      if (s.ChoiceKind == 1 || s.ChoiceKind == 2 || s.ChoiceKind == 4) {
        const std::vector<int> cases = OfferedCases(form);
        if (!cases.empty()) {
          const size_t depth = taken.size();
          int pick;
          if (depth < prefix.size()) {
            pick = prefix[depth];
          } else {
            if (depth >= static_cast<size_t>(options.maxDepth)) return finish(RouteEnd::DepthLimit);
            pick = cases.front();
            for (size_t i = 1; i < cases.size(); ++i) {
              std::vector<int> branch = taken;
              branch.push_back(cases[i]);
              branches->push_back(std::move(branch));
            }
          }
          TakenChoice choice;
          choice.kind = s.ChoiceKind;
          choice.number = pick;
          choice.count = form.Choice.Count;
          if (pick >= 1 && pick <= kMaxChoices) choice.text = GameTextToUtf8(form.Config.ENCODING, form.Choice.Text[pick]);
          choice.script = form.Script.LoadedScriptName;
          route.choices.push_back(std::move(choice));
          taken.push_back(pick);
          form.ConfirmChoiceCase(pick);
        }
      } else if (s.WaitState != 0) {
        form.ReleaseWait();  // as a click on the page would
      } else if (s.SleepCount == -1) {
        s.SleepCount = 0;  // a sleep until the next click: the click ends it
        form.Banks.S(19) = 1;
      }
    }

    const auto now = Progress(form, host);
    if (now != last) {
      last = now;
      lastChange = host.Now();
    } else if (host.Now() - lastChange >= options.stallMs) {
      return finish(RouteEnd::Stalled);
    }
    if (host.Now() >= options.timeLimitMs) return finish(RouteEnd::TimeLimit);
  }
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A JSON array of Shift-JIS strings (ASCII passes through unchanged).
std::string JsonStringArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t j = 0; j < items.size(); ++j) {
    if (j) out += ",";
    out += JsonString(SjisToUtf8(items[j]));
  }
  return out + "]";
}

}  // namespace

const char* RouteEndName(RouteEnd end) {
  switch (end) {
    case RouteEnd::ScriptEnd: return "script end";
    case RouteEnd::Title: return "title";
    case RouteEnd::ExitGame: return "exitgame";
    case RouteEnd::Stalled: return "wait that never ends";
    case RouteEnd::TimeLimit: return "time limit";
    case RouteEnd::DepthLimit: return "depth limit";
    case RouteEnd::GameDataMissing: return "game data missing";
  }
  return "?";
}

ExploreResult ExploreRoutes(const std::filesystem::path& gameFolder, const ExploreOptions& options) {
  ExploreResult result;
  std::deque<std::vector<int>> pending{{}};
  while (!pending.empty() && result.routes.size() < static_cast<size_t>(std::max(options.maxRoutes, 0))) {
    const std::vector<int> prefix = std::move(pending.front());
    pending.pop_front();
    std::vector<std::vector<int>> branches;
    result.routes.push_back(PlayRoute(gameFolder, options, prefix, &branches, &result.missingInterfaceSounds));
    for (auto& b : branches) pending.push_back(std::move(b));
    if (result.routes.back().end == RouteEnd::GameDataMissing) break;
  }
  result.unexplored = pending.size();
  return result;
}

std::string FormatRoutesText(const ExploreResult& result) {
  std::string out;
  for (size_t i = 0; i < result.routes.size(); ++i) {
    const ExploredRoute& r = result.routes[i];
    out += "route " + std::to_string(i + 1) + ":";
    if (r.choices.empty()) out += " (no choice)";
    for (const TakenChoice& c : r.choices) out += " " + std::to_string(c.number);
    out += "\n";
    for (const TakenChoice& c : r.choices) {
      out += "  " + std::string(c.kind == 4 ? "clickmap" : "select") + " in " + SjisToUtf8(c.script) + ": " +
             std::to_string(c.number) + " of " + std::to_string(c.count);
      if (!c.text.empty()) out += " \"" + c.text + "\"";
      out += "\n";
    }
    out += "  end: " + std::string(RouteEndName(r.end)) + " at " + std::to_string(r.endTimeMs) + " ms in " +
           (r.endScript.empty() ? std::string("(no script)") : SjisToUtf8(r.endScript)) + "\n";
    if (!r.scripts.empty()) {
      out += "  scripts:";
      for (size_t j = 0; j < r.scripts.size(); ++j) out += (j ? " > " : " ") + SjisToUtf8(r.scripts[j]);
      out += "\n";
    }
    for (const std::string& p : r.problems) out += "  missing " + SjisToUtf8(p) + "\n";
    out += "\n";
  }
  out += std::to_string(result.routes.size()) + " route(s)";
  if (result.unexplored) out += ", " + std::to_string(result.unexplored) + " more not played (--explore-max)";
  out += "\n";
  if (!result.missingInterfaceSounds.empty()) {
    out += "interface sounds the game lacks:";
    for (const std::string& s : result.missingInterfaceSounds) out += " " + s;
    out += "\n";
  }
  return out;
}

std::string FormatRoutesJson(const ExploreResult& result) {
  std::string out = "{\"routes\":[";
  for (size_t i = 0; i < result.routes.size(); ++i) {
    const ExploredRoute& r = result.routes[i];
    if (i) out += ",";
    out += "{\"choices\":[";
    for (size_t j = 0; j < r.choices.size(); ++j) {
      const TakenChoice& c = r.choices[j];
      if (j) out += ",";
      out += "{\"kind\":" + std::to_string(c.kind) + ",\"number\":" + std::to_string(c.number) +
             ",\"count\":" + std::to_string(c.count) + ",\"text\":" + JsonString(c.text) +
             ",\"script\":" + JsonString(SjisToUtf8(c.script)) + "}";
    }
    out += "],\"end\":" + JsonString(RouteEndName(r.end)) + ",\"time_ms\":" + std::to_string(r.endTimeMs) +
           ",\"end_script\":" + JsonString(SjisToUtf8(r.endScript)) + ",\"scripts\":" + JsonStringArray(r.scripts) +
           ",\"problems\":" + JsonStringArray(r.problems) + "}";
  }
  out += "],\"unexplored\":" + std::to_string(result.unexplored) +
         ",\"missing_interface_sounds\":" + JsonStringArray(result.missingInterfaceSounds) + "}\n";
  return out;
}

}  // namespace glomix
