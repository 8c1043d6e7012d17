#pragma once
// Route exploration: plays every path through a game's choices. One engine on a headless host
// plays from the start; at each choice it keeps the game in memory (the slot a save would write,
// all the variable banks, the random generator and the clock) and takes each case from that kept
// game in turn, so no route plays the way before its choice again. Choices that come up in the
// same state (script position, variables, stage, music, text window) are one state: it is explored
// once, and every path through it is still counted. Text is clicked through at once, and
// everything runs in virtual time, so a route costs little real time.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/surface.h"

namespace glomix {

struct ExploreOptions {
  int maxDepth = 64;             // choices taken on one route at most
  int maxStates = 1024;          // distinct choice states explored at most
  uint32_t timeLimitMs = 60000;  // virtual time one route may take
  uint32_t stallMs = 30000;      // virtual time without any change that counts as a wait that never ends
  uint32_t seed = 1;
  // Virtual times (ascending) at which each route keeps a copy of the window: the window as it
  // stands at the end of the first slice that reaches the time. Times past a route's end are skipped.
  std::vector<uint32_t> snapshotTimesMs;
};

enum class RouteEnd {
  ScriptEnd,        // the end of the script image with no caller
  Title,            // the title script ("STITLE") was loaded
  ExitGame,         // the game asked to close
  Stalled,          // nothing changed for stallMs: a wait that never ends
  TimeLimit,        // timeLimitMs of virtual time ran out
  DepthLimit,       // one more choice than maxDepth allows
  GameDataMissing,  // the game's data files are missing
  ResumeFailed,     // the choice kept in memory did not come back when resumed
};
const char* RouteEndName(RouteEnd end);

struct TakenChoice {
  int kind = 0;          // 1 or 2: a `select`; 4: a `clickmap`
  int number = 0;        // the case taken, from 1
  int count = 0;         // cases (select) or areas (clickmap) on offer
  std::string text;      // the case's text in UTF-8, whatever the game's encoding
  std::string script;    // the script that showed the choice
};

// One end reached from one choice state by one case (or from the start when no choice comes),
// told through the path that first reached that state.
struct ExploredRoute {
  std::vector<TakenChoice> choices;
  RouteEnd end = RouteEnd::ScriptEnd;
  uint32_t endTimeMs = 0;             // virtual time of the end
  std::string endScript;              // the script loaded when the route ended
  std::vector<std::string> scripts;   // the scripts run in turn, from "main" (a return from a call counts)
  std::vector<std::string> problems;  // missing labels, scripts, pictures, sounds; each once
  std::vector<Surface> snapshots;     // the window at each of ExploreOptions::snapshotTimesMs reached
  uint64_t paths = 0;                 // paths of choices from the start that end here (saturating)
};

struct ExploreResult {
  std::vector<ExploredRoute> routes;
  size_t unexplored = 0;  // choice states found but not explored because of maxStates
  // The engine's own interface sounds ("SSE01" for a confirmed choice ...) that the game lacks.
  // Games may leave them out, so they are listed once here rather than as problems of each route.
  std::vector<std::string> missingInterfaceSounds;
  size_t states = 0;        // distinct choice states explored
  size_t merged = 0;        // arrivals at a choice state found before: counted, not played again
  uint64_t routeCount = 0;  // paths of choices from the start to an end; UINT64_MAX when more
  bool endless = false;     // a case leads back to a state on its own path: the paths never end
  double elapsedMs = 0;     // real time the exploration took
};

ExploreResult ExploreRoutes(const std::filesystem::path& gameFolder, const ExploreOptions& options);

// One block per route, then the totals, in UTF-8.
std::string FormatRoutesText(const ExploreResult& result);
// {"routes":[{"choices":[{"kind":1,"number":2,"count":2,"text":"...","script":"..."}],"end":"script end",
//  "time_ms":...,"end_script":"...","scripts":["main","extra","main"],"problems":["label X"],"paths":1}],
//  "unexplored":0,"missing_interface_sounds":["SSE01"],"states":3,"merged":0,"route_count":4,
//  "endless":false,"elapsed_ms":12.5}
std::string FormatRoutesJson(const ExploreResult& result);

}  // namespace glomix
