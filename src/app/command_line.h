#pragma once
// The program's command line:
//   glomix [GAME_DIR] [--export-text] [--dev [--source DIR]] [--save-dir DIR]  play in a window
//   glomix --headless GAME_DIR [options]    play without a display (see docs/headless.md)
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glomix {

struct CommandLine {
  bool headless = false;
  bool help = false;
  bool version = false;
  std::string gameDir;  // empty: the program's folder, then the current folder
  std::string inputFile;
  uint32_t timeLimitMs = 60000;
  struct Shot {
    uint32_t at;
    std::string file;
  };
  std::vector<Shot> shots;
  std::string finalShot;
  std::optional<uint32_t> seed;
  std::string dumpState;
  std::string audioOut;  // WAV file of everything the mixer played
  std::string speechOut;  // self-voicing on, each utterance a line of this file
  bool quiet = false;
  // --export-text: each finished page's text to the clipboard (window) or appended to
  // exportTextFile (headless).
  bool exportText = false;
  std::string exportTextFile;
  // --explore: play every route through the choices instead of one run.
  bool explore = false;
  uint32_t exploreDepth = 64;   // choices deep at most
  uint32_t exploreMax = 1024;   // distinct choice states explored at most
  std::string exploreJson;
  // --dev: developer mode, for a game's authors (exports the composite backgrounds at start-up).
  bool developerMode = false;
  // --source: the authors' script folder for the developer tools, unless they stored one.
  std::string sourceDir;
  // --save-dir: where saved games, save0.dat and kaiso.dat go instead of the usual place.
  std::string saveDir;
};

// False, with `error` saying why, when the arguments do not make sense.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);
const char* UsageText();
// --help: the usage, then every option explained (the manual page is made from it).
std::string HelpText();
// --version: "glomix (Glomix) 0.1".
std::string VersionText();

// The game folder: the one given, else the program's folder when it holds the script archive,
// else the current folder when it does, else the example game installed beside the program
// (PREFIX/share/glomix/games/demo for PREFIX/bin/glomix), else the current folder.
std::string ResolveGameFolder(const std::string& given, const std::string& programPath);

// Process exit codes.
namespace ExitCode {
constexpr int Ok = 0, AlreadyRunning = 1, GameDataMissing = 2, BadArguments = 3, Failure = 4, NoDisplay = 5;
}

}  // namespace glomix
