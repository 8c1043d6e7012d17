#pragma once
// gmz make-large-game: the sources of a big, made-up game for measuring the engine and the tools on
// data of a shipped title's size. Everything comes from one seed, so two runs give the same files.
//
// At full size: 300 story scripts of about 3000 lines (pages of text, speakers, voices, pictures,
// effects, music, choices, jumps inside a script and calls and chains between scripts), 5000
// pictures (backgrounds and event pictures of 800 x 600, figures of 320 x 560 with their masks,
// faces of 200 x 240), 2000 voices, 200 effects and 12 pieces of music, with the game.manifest
// that `gmz build` turns into the archives.
#include <cstdint>
#include <filesystem>
#include <string>

namespace glomix::gmz {

struct LargeGameOptions {
  int percent = 100;   // 1-100: every count (and the lines of a script) scaled down for quick runs
  uint64_t seed = 1;
  int threads = 0;     // 0: one per core
};

// What was written, for the report line.
struct LargeGameSummary {
  int scripts = 0;
  int scriptLines = 0;
  int pictures = 0;  // entries, masks included
  int voices = 0;
  int effects = 0;
  int music = 0;
};

// Writes the source tree into `folder` (created when needed; files of the same names are replaced).
bool MakeLargeGame(const std::filesystem::path& folder, const LargeGameOptions& options,
                   LargeGameSummary* summary, std::string* error);

}  // namespace glomix::gmz
