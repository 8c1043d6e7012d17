#pragma once
// gmz lint: static checks of a game's scripts against its archives. Every problem names the
// script entry and the line (from 1) it was found on; errors are what would misbehave when the
// game runs, warnings what cannot be checked before it runs.
#include <filesystem>
#include <string>
#include <vector>

#include "data/archive.h"

namespace glomix::gmz {

struct LintProblem {
  std::string script;  // entry name as stored (upper case), or a data file's name
  int line = 0;        // from 1; 0 for a problem of a whole data file
  bool error = true;   // false: a warning
  std::string message;
};

// "SCRIPT:LINE: error: what" (or "warning"); "FILE: error: what" for a whole data file.
std::string FormatLintProblem(const LintProblem& problem);

// Checks every script entry of `archives` (gz_data2.gmz shadows gz_data.gmz), in entry order,
// then that every picture entry lies inside its archive (those problems name the archive, line 0).
// Movie files are looked for in `gameFolder`; with none given they are not checked.
std::vector<LintProblem> LintArchiveSet(const ArchiveSet& archives, const std::filesystem::path& gameFolder = {});

// Checks a packed game folder, or a source tree (a folder with game.manifest), which is built
// into a temporary folder first. False with `error` set when there is nothing to check.
bool LintGame(const std::filesystem::path& folder, std::vector<LintProblem>* problems, std::string* error);

}  // namespace glomix::gmz
