#include "platform/headless/route_explorer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>

#include "app/form1.h"
#include "text/char_encoding.h"
#include "platform/headless/headless_host.h"
#include "platform/text_encoding.h"
#include "script/script_image.h"

namespace glomix {
namespace {

// The exploration starts from empty system data and leaves the player's saves alone: its saves
// and system files go to a folder of its own that is removed afterwards. Every resume writes the
// system file a few times, each write flushed to the disk, so the folder is made in memory
// (/dev/shm) where the system offers that.
class ScratchSaveFolder {
 public:
  ScratchSaveFolder() {
    std::error_code ec;
    for (const std::filesystem::path& parent : {std::filesystem::path("/dev/shm"), std::filesystem::temp_directory_path(ec)}) {
      std::string pattern = (parent / "glomix-route-XXXXXX").string();
      if (!parent.empty() && ::mkdtemp(pattern.data())) {
        path_ = pattern;
        break;
      }
    }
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

// A `select` or `clickmap` waits for the player with nothing else under way.
bool ChoiceWaiting(const TForm1& form) {
  const EngineState& s = form.State;
  return s.Busy == 0 && s.EffectRunning == 0 && (s.ChoiceKind == 1 || s.ChoiceKind == 2 || s.ChoiceKind == 4);
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

template <typename T>
void PutBytes(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void PutText(std::string& key, std::string_view text) {
  PutBytes(key, static_cast<uint32_t>(text.size()));
  key.append(text);
}

// The bytes of what decides how play goes on from a choice: the script position, the loaded
// script and the call stack, every variable bank a script can read (V, S, G and the rest of the
// integer table, F, T, E), the stage (background, sprites, overlay, the
// looped effect, the music in S005), the text window (page, colours, cursor, layout, the line
// being read, speaker and names). Left out is what only looks back: the backlog and its counts,
// the kept pages of the page review and their count, the read marks, the pictures seen (CG) and
// scenes reached (R) that only the extras screens show, and the last voice, which only the
// replay-voice button plays. The random generator is left out too: it moves with every idle pass,
// so it tells when the player clicked, not where the game stands, and a state is explored with
// the generator of the first path that reached it. The whole key is kept, so two states never
// pass for one.
std::string StateKey(const SlotContents& c, const VariableBanks& banks) {
  namespace W = RecordWord;
  std::string key;
  key.reserve(16384);
  for (int w = 0; w < W::Count; ++w) {
    if (w != W::BacklogCount && w != W::BacklogLen && w != W::SnapshotCount) PutBytes(key, c.Record[w]);
  }
  for (const std::string& name : c.CallStackNames) PutText(key, name);
  for (const std::string* text : {&c.CurrentScriptName, &c.LoadedScriptName, &c.BackgroundName, &c.SpriteSetText,
                                  &c.OverlayName, &c.RecordedScene, &c.LoopingEffectName, &c.SpeakerName}) {
    PutText(key, *text);
  }
  for (const std::string& name : c.NameSlots) PutText(key, name);
  // The line buffer up to its end: bytes past it are what longer lines before it left.
  PutText(key, std::string_view(c.LineBuffer.data(), ::strnlen(c.LineBuffer.data(), c.LineBuffer.size())));
  PutBytes(key, c.PageText);
  PutBytes(key, c.PageColors);
  PutBytes(key, c.SaveTable);
  PutBytes(key, banks.Ints);
  PutBytes(key, banks.F.bytes);
  PutBytes(key, banks.T.bytes);
  PutBytes(key, banks.E.bytes);
  return key;
}

// A choice kept in memory: what the explorer puts back to take another of its cases.
struct SavedChoice {
  SlotContents slot;  // what a save builds, resuming at the choice's own line
  // Every bank, the system ones too: the slot holds V, S000-S199, F, T and the read marks only,
  // and each route is a first play, with no flag another route set.
  VariableBanks banks;
  RandomGenerator random;
  HeadlessHost::Clock clock;
  std::optional<std::vector<uint8_t>> systemFile;  // "save0.dat" as it was, when there was one
};

struct OfferedChoice {
  int kind = 0;
  int count = 0;
  std::vector<int> cases;
  std::vector<std::string> texts;  // by case number
  std::string script;

  TakenChoice Take(int number) const {
    TakenChoice taken;
    taken.kind = kind;
    taken.number = number;
    taken.count = count;
    if (number >= 0 && static_cast<size_t>(number) < texts.size()) taken.text = texts[number];
    taken.script = script;
    return taken;
  }
};

// What one stretch of play met: from the start or a resumed choice to the next choice or an end.
struct Trail {
  std::vector<std::string> scripts, problems;
  std::vector<Surface> snapshots;
};

struct Stretch {
  Trail trail;
  bool atChoice = false;
  // At a choice:
  OfferedChoice choice;
  std::unique_ptr<SavedChoice> saved;
  std::string key;
  // At an end:
  RouteEnd end = RouteEnd::ScriptEnd;
  uint32_t endTimeMs = 0;
  std::string endScript;
};

// A distinct choice state and the stretch that first led to it.
struct StateNode {
  int parent = -1;     // the state whose case led here first; -1: play from the start
  int parentCase = 0;  // that case
  int depth = 0;       // choices taken on that way
  Trail trail;
  OfferedChoice choice;
  std::unique_ptr<SavedChoice> saved;  // dropped once the state is explored
  struct Edge {
    int toState = -1;  // the choice state the case leads to, or
    int toRoute = -1;  // the route it ends
  };
  std::vector<Edge> edges;
};

class Explorer {
 public:
  Explorer(const std::filesystem::path& folder, const ExploreOptions& options)
      : folder_(folder), options_(options) {}
  ~Explorer() { StopEngine(); }

  ExploreResult Run();

 private:
  void StartEngine();
  void StopEngine();
  Stretch Play(size_t nextSnapshot, int choicesTaken);
  std::unique_ptr<SavedChoice> Save();
  bool Resume(const SavedChoice& saved, const OfferedChoice& choice);
  OfferedChoice ChoiceOnScreen() const;
  void AddState(int parent, int parentCase, Stretch&& stretch);
  ExploredRoute RouteTo(int from, int number, Stretch&& stretch) const;
  void CountPaths();

  std::filesystem::path folder_;
  ExploreOptions options_;
  ScratchSaveFolder saves_;  // one for the whole exploration: a resume puts its system file back
  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<ExplorerForm> form_;
  size_t problemsSeen_ = 0;  // form_->Problems before the stretch under way
  ExploreResult result_;
  std::deque<StateNode> states_;
  std::unordered_map<std::string, int> stateByKey_;
};

// A fresh engine at the start of the game. A game that closed (`exitgame`) leaves the explorer
// without one, and the next resume starts another.
void Explorer::StartEngine() {
  StopEngine();
  host_ = std::make_unique<HeadlessHost>();
  host_->SetEchoMessages(false);
  host_->SetTimeLimit(options_.timeLimitMs);
  form_ = std::make_unique<ExplorerForm>(*host_, folder_);
  host_->Attach(form_.get());
  form_->SaveDirOverride = saves_.path();
  form_->Random.Seed(options_.seed);
  form_->RandomSeeded = true;
  form_->FormCreate();
  problemsSeen_ = 0;
}

void Explorer::StopEngine() {
  if (form_ && host_ && !host_->Closed()) form_->FormDestroy();
  form_.reset();
  host_.reset();
}

OfferedChoice Explorer::ChoiceOnScreen() const {
  OfferedChoice choice;
  choice.kind = form_->State.ChoiceKind;
  choice.count = form_->Choice.Count;
  choice.cases = OfferedCases(*form_);
  // The case texts in UTF-8 for the report, whatever the game's encoding.
  for (const std::string& text : form_->Choice.Text) choice.texts.push_back(GameTextToUtf8(form_->Config.ENCODING, text));
  choice.script = form_->Script.LoadedScriptName;
  return choice;
}

// Plays until a choice comes up or the route ends. Text waits are released at once, as a click
// on the page would release them.
Stretch Explorer::Play(size_t nextSnapshot, int choicesTaken) {
  HeadlessHost& host = *host_;
  ExplorerForm& form = *form_;
  Stretch stretch;
  auto stop = [&](RouteEnd end) {
    stretch.end = end;
    stretch.endTimeMs = host.Now();
    stretch.endScript = form.Script.LoadedScriptName;
    return true;
  };
  auto last = Progress(form, host);
  uint32_t lastChange = host.Now();
  const bool ended = [&] {
    while (true) {
      host.Run(kSliceMs);
      while (nextSnapshot < options_.snapshotTimesMs.size() && host.Now() >= options_.snapshotTimesMs[nextSnapshot]) {
        stretch.trail.snapshots.push_back(host.WindowImage());
        ++nextSnapshot;
      }
      if (form.GameDataMissing()) return stop(RouteEnd::GameDataMissing);
      if (host.Closed()) return stop(RouteEnd::ExitGame);
      if (form.TitleReached) return stop(RouteEnd::Title);
      if (AtScriptEnd(form)) return stop(RouteEnd::ScriptEnd);

      EngineState& s = form.State;
      if (ChoiceWaiting(form)) {
        if (!OfferedCases(form).empty()) {
          if (choicesTaken >= options_.maxDepth) return stop(RouteEnd::DepthLimit);
          return false;
        }
      } else if (s.Busy == 0 && s.EffectRunning == 0) {
        if (s.WaitState != 0) {
          form.ReleaseWait();
        } else if (s.SleepCount == -1) {
          s.SleepCount = 0;  // a sleep until the next click: the click ends it
          form.Banks.S(19) = 1;
        }
      }

      const auto now = Progress(form, host);
      if (now != last) {
        last = now;
        lastChange = host.Now();
      } else if (host.Now() - lastChange >= options_.stallMs) {
        return stop(RouteEnd::Stalled);
      }
      if (host.Now() >= options_.timeLimitMs) return stop(RouteEnd::TimeLimit);
    }
  }();

  stretch.trail.scripts = std::move(form.ScriptsRun);
  form.ScriptsRun.clear();
  for (size_t i = problemsSeen_; i < form.Problems.size(); ++i) {
    std::string sound;
    if (IsInterfaceSound(form.Problems[i], &sound)) AddOnce(result_.missingInterfaceSounds, sound);
    else AddOnce(stretch.trail.problems, form.Problems[i]);
  }
  problemsSeen_ = form.Problems.size();
  if (!ended) {
    stretch.atChoice = true;
    stretch.choice = ChoiceOnScreen();
    stretch.saved = Save();
    stretch.key = StateKey(stretch.saved->slot, stretch.saved->banks);
  }
  return stretch;
}

std::unique_ptr<SavedChoice> Explorer::Save() {
  auto saved = std::make_unique<SavedChoice>();
  form_->CaptureGame(&saved->slot);
  // The choice's own line runs again and shows it; a save would go back to a `backto` point
  // before it and run the lines between once more.
  saved->slot.Record[RecordWord::ResumePos] = form_->Script.LineStart;
  saved->banks = form_->Banks;
  saved->random = form_->Random;
  saved->clock = host_->SavedClock();
  std::vector<uint8_t> bytes;
  if (SaveFolder::ReadFile(form_->Saves.Folder.SystemPath(), kSystemFileSize, &bytes)) {
    saved->systemFile = std::move(bytes);
  }
  return saved;
}

// Puts the game back as it stood at the kept choice: the system file as it was (a load merges
// it into the banks), the slot as a load applies it, every bank and the random generator, and
// the clock. False when the same choice does not come back.
bool Explorer::Resume(const SavedChoice& saved, const OfferedChoice& choice) {
  if (!host_ || host_->Closed()) {
    StartEngine();
    host_->Run(kSliceMs);  // let it start, so the start does not run over the resumed game
  }
  HeadlessHost& host = *host_;
  ExplorerForm& form = *form_;
  std::error_code ec;
  const std::filesystem::path systemPath = form.Saves.Folder.SystemPath();
  if (saved.systemFile) {
    std::ofstream out(systemPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(saved.systemFile->data()), std::streamsize(saved.systemFile->size()));
  } else {
    std::filesystem::remove(systemPath, ec);
  }
  host.SetClock(saved.clock);
  if (!form.ResumeGame(saved.slot, true)) return false;
  form.Banks = saved.banks;
  form.Random = saved.random;
  auto back = [&] {
    return ChoiceWaiting(form) && OfferedCases(form) == choice.cases && form.Script.LoadedScriptName == choice.script;
  };
  // The choice's line normally shows the choice again in the first idle pass, with no time passing;
  // a few slices more are allowed for a choice that waits for a tick.
  constexpr int kIdlePasses = 4, kSlices = 20;
  for (int i = 0; i < kIdlePasses && !back(); ++i) form.AppIdle();
  for (int i = 0; i < kSlices && !back(); ++i) host.Run(kSliceMs);
  const bool resumed = back();
  host.SetClock(saved.clock);
  form.ScriptsRun.clear();
  form.TitleReached = false;
  problemsSeen_ = form.Problems.size();
  return resumed;
}

void Explorer::AddState(int parent, int parentCase, Stretch&& stretch) {
  StateNode node;
  node.parent = parent;
  node.parentCase = parentCase;
  node.depth = parent < 0 ? 0 : states_[parent].depth + 1;
  node.trail = std::move(stretch.trail);
  node.choice = std::move(stretch.choice);
  node.saved = std::move(stretch.saved);
  stateByKey_.emplace(std::move(stretch.key), static_cast<int>(states_.size()));
  states_.push_back(std::move(node));
}

// The route through the path that first reached state `from`, then case `number`, then `stretch`.
ExploredRoute Explorer::RouteTo(int from, int number, Stretch&& stretch) const {
  std::vector<int> chain;
  for (int n = from; n >= 0; n = states_[n].parent) chain.push_back(n);
  std::reverse(chain.begin(), chain.end());
  ExploredRoute route;
  auto follow = [&route](const Trail& trail) {
    route.scripts.insert(route.scripts.end(), trail.scripts.begin(), trail.scripts.end());
    for (const std::string& p : trail.problems) AddOnce(route.problems, p);
    route.snapshots.insert(route.snapshots.end(), trail.snapshots.begin(), trail.snapshots.end());
  };
  for (size_t i = 0; i < chain.size(); ++i) {
    const StateNode& node = states_[chain[i]];
    follow(node.trail);
    route.choices.push_back(node.choice.Take(i + 1 < chain.size() ? states_[chain[i + 1]].parentCase : number));
  }
  follow(stretch.trail);
  route.end = stretch.end;
  route.endTimeMs = stretch.endTimeMs;
  route.endScript = std::move(stretch.endScript);
  return route;
}

// Paths from the start into each state, in an order where every state comes after all the states
// that lead to it; a state left without such a place lies on a loop or behind one.
void Explorer::CountPaths() {
  std::vector<uint64_t> paths(states_.size(), 0);
  std::vector<int> waiting(states_.size(), 0);  // explored cases leading in, not yet counted
  for (const StateNode& node : states_) {
    for (const StateNode::Edge& e : node.edges) {
      if (e.toState >= 0) ++waiting[e.toState];
    }
  }
  std::vector<int> ready;
  std::vector<bool> counted(states_.size(), false);
  if (!states_.empty()) {
    paths[0] = 1;
    if (waiting[0] == 0) ready.push_back(0);
  }
  while (!ready.empty()) {
    const int n = ready.back();
    ready.pop_back();
    counted[n] = true;
    for (const StateNode::Edge& e : states_[n].edges) {
      if (e.toRoute >= 0) result_.routes[e.toRoute].paths = paths[n];
      if (e.toState < 0) continue;
      paths[e.toState] = SaturatingAdd(paths[e.toState], paths[n]);
      if (--waiting[e.toState] == 0) ready.push_back(e.toState);
    }
  }
  for (size_t n = 0; n < states_.size(); ++n) {
    if (counted[n]) continue;
    result_.endless = true;
    for (const StateNode::Edge& e : states_[n].edges) {
      if (e.toRoute >= 0) result_.routes[e.toRoute].paths = UINT64_MAX;
    }
  }
  result_.routeCount = 0;
  for (const ExploredRoute& r : result_.routes) result_.routeCount = SaturatingAdd(result_.routeCount, r.paths);
  if (result_.endless) result_.routeCount = UINT64_MAX;
}

// States are explored in the order they were found, so each is explored from the shallowest
// path that reaches it.
ExploreResult Explorer::Run() {
  const auto started = std::chrono::steady_clock::now();
  StartEngine();
  Stretch first = Play(0, 0);
  if (!first.atChoice) {
    result_.routes.push_back(RouteTo(-1, 0, std::move(first)));
    result_.routes.back().paths = 1;
  } else {
    AddState(-1, 0, std::move(first));
  }
  const size_t maxStates = static_cast<size_t>(std::max(options_.maxStates, 0));
  for (size_t n = 0; n < states_.size(); ++n) {
    if (result_.states >= maxStates) {
      result_.unexplored = states_.size() - n;
      for (size_t rest = n; rest < states_.size(); ++rest) states_[rest].saved.reset();
      break;
    }
    ++result_.states;
    const std::unique_ptr<SavedChoice> saved = std::move(states_[n].saved);
    const OfferedChoice choice = states_[n].choice;
    for (int number : choice.cases) {
      Stretch stretch;
      if (Resume(*saved, choice)) {
        form_->ConfirmChoiceCase(number);
        // The snapshots due by the choice were taken on the way to it.
        const auto& times = options_.snapshotTimesMs;
        const size_t nextSnapshot = std::upper_bound(times.begin(), times.end(), host_->Now()) - times.begin();
        stretch = Play(nextSnapshot, states_[n].depth + 1);
      } else {
        stretch.end = RouteEnd::ResumeFailed;
        stretch.endTimeMs = saved->clock.now;
        stretch.endScript = choice.script;
      }
      StateNode::Edge edge;
      if (!stretch.atChoice) {
        edge.toRoute = static_cast<int>(result_.routes.size());
        result_.routes.push_back(RouteTo(static_cast<int>(n), number, std::move(stretch)));
      } else if (const auto found = stateByKey_.find(stretch.key); found != stateByKey_.end()) {
        edge.toState = found->second;
        ++result_.merged;
      } else {
        edge.toState = static_cast<int>(states_.size());
        AddState(static_cast<int>(n), number, std::move(stretch));
      }
      states_[n].edges.push_back(edge);
    }
  }
  CountPaths();
  result_.elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return std::move(result_);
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

// A count of paths; UINT64_MAX stands for more than it can hold, or endless ones.
std::string PathCount(uint64_t paths, bool endless) {
  if (paths != UINT64_MAX) return std::to_string(paths);
  return endless ? "endless (a case leads back to a state on its own path)" : "more than " + std::to_string(UINT64_MAX - 1);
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
    case RouteEnd::ResumeFailed: return "resume failed";
  }
  return "?";
}

ExploreResult ExploreRoutes(const std::filesystem::path& gameFolder, const ExploreOptions& options) {
  return Explorer(gameFolder, options).Run();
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
    out += "  paths: " + PathCount(r.paths, result.endless) + "\n";
    out += "\n";
  }
  out += "routes: " + PathCount(result.routeCount, result.endless) + " (" + std::to_string(result.routes.size()) +
         " end(s) above)\n";
  out += "distinct states: " + std::to_string(result.states) + " (" + std::to_string(result.merged) +
         " arrival(s) at a state found before)";
  if (result.unexplored) out += ", " + std::to_string(result.unexplored) + " more not explored (--explore-max)";
  out += "\n";
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f", result.elapsedMs);
  out += std::string("time: ") + elapsed + " ms\n";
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
           ",\"problems\":" + JsonStringArray(r.problems) + ",\"paths\":" + std::to_string(r.paths) + "}";
  }
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f", result.elapsedMs);
  out += "],\"unexplored\":" + std::to_string(result.unexplored) +
         ",\"missing_interface_sounds\":" + JsonStringArray(result.missingInterfaceSounds) +
         ",\"states\":" + std::to_string(result.states) + ",\"merged\":" + std::to_string(result.merged) +
         ",\"route_count\":" + std::to_string(result.routeCount) +
         ",\"endless\":" + (result.endless ? "true" : "false") + ",\"elapsed_ms\":" + elapsed + "}\n";
  return out;
}

}  // namespace glomix
