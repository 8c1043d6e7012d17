/*
 * Turns the argument list into a CommandLine, supplies the usage, help and version texts, and
 * picks the folder a game is played from. ParseCommandLine walks the arguments once; an option
 * that takes a value consumes the next argument by advancing the loop's shared index. Only after
 * the whole list is read does it check rules that span several options, such as headless-only
 * options used without --headless. ResolveGameFolder is separate: it uses the given path or probes
 * candidate folders for gz_data.gmz.
 */
#include "app/command_line.h"

#include <algorithm>
#include <filesystem>

namespace glomix {
namespace {

// Accepts only plain decimal digits, with no sign or spaces. Ten digits at most keeps the 64-bit
// sum below 10^10, so it cannot overflow; the range check then rejects, for example, "4294967296".
// On failure `*value` is left as it was.
bool ParseUnsigned(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// HelpText begins with this text too, so the two usages cannot drift apart.
const char* UsageText() {
  return "Usage: glomix [GAME_DIR] [--export-text] [--dev [--source DIR]] [--save-dir DIR]\n"
         "  or:  glomix --headless GAME_DIR [HEADLESS OPTION]...\n"
         "  or:  glomix --headless GAME_DIR --explore [--explore-depth N] [--explore-max N] [--explore-json FILE]\n"
         "  or:  glomix --help | --version\n";
}

// The manual page is made from this text (help2man), so it keeps help2man's layout: a usage, a
// paragraph, then option lists under headings that end in a colon.
std::string HelpText() {
  return std::string(UsageText()) +
         "\n"
         "Play an adventure game or visual novel made for Glomix: the game's data files\n"
         "(gz_data.gmz and the other archives) lie in GAME_DIR, else beside the program, else in\n"
         "the current folder; without any, the example game installed with the program plays.\n"
         "\n"
         "Options:\n"
         "  --save-dir DIR       keep saved games, save0.dat and kaiso.dat in DIR (the usual place\n"
         "                       is the game folder when it is writable, else\n"
         "                       $XDG_DATA_HOME/glomix/MAKER/GAME)\n"
         "  --export-text        copy each finished page's text to the clipboard\n"
         "  --dev                developer mode, for a game's authors: the developer tools, and the\n"
         "                       composite backgrounds written to BMP/ at start-up\n"
         "  --source DIR         with --dev: the authors' script folder (the sources gmz build reads)\n"
         "  -h, --help           print this help and leave\n"
         "  --version            print the version and leave\n"
         "\n"
         "Headless options (play without a display, on a virtual clock):\n"
         "  --headless           run without a window; GAME_DIR is then needed\n"
         "  --input FILE         scripted input, one command a line (see docs/headless.md)\n"
         "  --time-limit MS      stop after MS virtual milliseconds (default 60000)\n"
         "  --seed N             seed of the random generator (default 1)\n"
         "  --shot-at MS:FILE    write the window image as PNG at virtual time MS; may repeat\n"
         "  --shot FILE          write the window image as PNG when the run ends\n"
         "  --dump-state FILE    write the engine state as JSON when the run ends\n"
         "  --audio-out FILE     write everything the game played as a 16-bit stereo WAV\n"
         "  --export-text FILE   append each finished page's text to FILE as UTF-8\n"
         "  --quiet              do not echo message boxes to stderr\n"
         "  --speech-out FILE    read the game aloud to FILE: each utterance of the self-voicing\n"
         "                       as one UTF-8 line\n"
         "  --explore            play every route through the game's choices instead of one run\n"
         "  --explore-depth N    follow at most N choices along a route (default 64)\n"
         "  --explore-max N      explore at most N distinct choice states (default 1024)\n"
         "  --explore-json FILE  write the routes found as JSON\n"
         "\n"
         "Environment:\n"
         "  GLOMIX_SAVE_DIR      the same as --save-dir\n"
         "\n"
         "Exit status:\n"
         "  0  the game ended normally (or the help or version was printed)\n"
         "  1  another copy is already running\n"
         "  2  no game data in the game folder\n"
         "  3  bad arguments\n"
         "  4  any other failure\n"
         "  5  no display to open the window on (--headless plays without one)\n";
}

std::string VersionText() {
  return std::string("glomix (Glomix) ") + GLOMIX_VERSION + "\n";
}

// Fills a local CommandLine and moves it into `*out` only on success, so a failed parse leaves
// `*out` untouched and sets only `*error`.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
  CommandLine cl;
  // "--export-text" takes a file only when headless, wherever "--headless" stands.
  const bool headless = std::find(args.begin(), args.end(), "--headless") != args.end();
  auto fail = [&](const std::string& what) {
    *error = what;
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances the loop's `i` past the value it takes, so the value is never read as an option or
    // game folder. It returns false only when the option is the last argument; an empty value is
    // accepted unless the branch checks for it, as --source and --save-dir do.
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) return false;
      *v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      cl.headless = true;
    } else if (a == "-h" || a == "--help") {
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else if (a == "--quiet") {
      cl.quiet = true;
    } else if (a == "--dev") {
      cl.developerMode = true;
    } else if (a == "--export-text") {
      cl.exportText = true;
      // `headless` was found before the loop, so "--export-text out.txt --headless" still takes
      // out.txt as the file; without --headless, a following word would instead be read as the
      // game folder.
      if (headless && !value(&cl.exportTextFile)) return fail("--export-text needs a file when headless");
    } else if (a == "--source") {
      if (!value(&cl.sourceDir) || cl.sourceDir.empty()) return fail("--source needs a folder");
    } else if (a == "--save-dir") {
      if (!value(&cl.saveDir) || cl.saveDir.empty()) return fail("--save-dir needs a folder");
    } else if (a == "--input") {
      if (!value(&cl.inputFile)) return fail("--input needs a file");
    } else if (a == "--time-limit") {
      // Zero is accepted here.
      if (!value(&v) || !ParseUnsigned(v, &cl.timeLimitMs)) return fail("--time-limit needs milliseconds");
    } else if (a == "--seed") {
      uint32_t seed;
      // Parsed into a temporary because `cl.seed` is optional; once set, even to 0, it counts as
      // given in the check below.
      if (!value(&v) || !ParseUnsigned(v, &seed)) return fail("--seed needs a number");
      cl.seed = seed;
    } else if (a == "--shot-at") {
      // Splits at the first colon, so "1500:a:b.png" gives time 1500 and file "a:b.png". An empty
      // time fails ParseUnsigned, and an empty file fails the `colon + 1` test.
      size_t colon;
      uint32_t at;
      if (!value(&v) || (colon = v.find(':')) == std::string::npos ||
          !ParseUnsigned(v.substr(0, colon), &at) || colon + 1 == v.size()) {
        return fail("--shot-at needs MS:FILE");
      }
      // Shots are kept in argument order, and repeats are allowed.
      cl.shots.push_back({at, v.substr(colon + 1)});
    } else if (a == "--shot") {
      if (!value(&cl.finalShot)) return fail("--shot needs a file");
    } else if (a == "--dump-state") {
      if (!value(&cl.dumpState)) return fail("--dump-state needs a file");
    } else if (a == "--explore") {
      cl.explore = true;
    } else if (a == "--explore-depth") {
      if (!value(&v) || !ParseUnsigned(v, &cl.exploreDepth)) return fail("--explore-depth needs a number");
    } else if (a == "--explore-max") {
      if (!value(&v) || !ParseUnsigned(v, &cl.exploreMax)) return fail("--explore-max needs a number");
    } else if (a == "--explore-json") {
      if (!value(&cl.exploreJson)) return fail("--explore-json needs a file");
    } else if (a == "--audio-out") {
      if (!value(&cl.audioOut)) return fail("--audio-out needs a file");
    } else if (a == "--speech-out") {
      if (!value(&cl.speechOut)) return fail("--speech-out needs a file");
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option " + a);
    } else if (cl.gameDir.empty()) {
      cl.gameDir = a;
    } else {
      // A further argument is accepted and changes nothing, as a desktop launcher may pass one.
    }
  }
  // `cl.seed` tests whether the optional has a value, so "--seed 0" without --headless is rejected
  // too.
  if (!cl.headless && (!cl.inputFile.empty() || !cl.shots.empty() || !cl.finalShot.empty() ||
                       !cl.dumpState.empty() || !cl.audioOut.empty() || !cl.speechOut.empty() || cl.seed)) {
    return fail("--input, --shot, --shot-at, --seed, --dump-state, --audio-out and --speech-out need --headless");
  }
  // Help and version are exempt so that "--headless --help" still prints.
  if (cl.headless && cl.gameDir.empty() && !cl.help && !cl.version) return fail("--headless needs GAME_DIR");
  // Only --explore and --explore-json are checked here; --explore-depth and --explore-max pass
  // without --headless.
  if ((cl.explore || !cl.exploreJson.empty()) && !cl.headless) return fail("--explore needs --headless");
  *out = std::move(cl);
  return true;
}

// Filesystem errors go into `ec` and are not reported; a failed probe simply falls through to the
// next candidate.
std::string ResolveGameFolder(const std::string& given, const std::string& programPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!given.empty()) {
    // A relative path is resolved against the current folder, and lexically_normal removes "." and
    // ".." parts without touching the disk.
    fs::path folder = fs::absolute(given, ec).lexically_normal();
    // A data file of the game, as a file manager's "open with" passes it, stands for its folder.
    if (fs::is_regular_file(folder, ec)) folder = folder.parent_path();
    return folder.string();
  }
  // A bare "glomix" becomes CURRENT/glomix, so its parent is the current folder.
  fs::path program = fs::absolute(programPath, ec).parent_path();
  if (!program.empty() && fs::exists(program / "gz_data.gmz", ec)) return program.string();
  const fs::path current = fs::current_path(ec);
  if (fs::exists(current / "gz_data.gmz", ec)) return current.string();
  // An installed program started from the desktop's menu opens the example game installed with it.
  if (!program.empty()) {
    // For /usr/bin/glomix the program folder is /usr/bin, so the example is looked for in
    // /usr/share/glomix/games/demo.
    const fs::path example = (program.parent_path() / "share" / "glomix" / "games" / "demo").lexically_normal();
    if (fs::exists(example / "gz_data.gmz", ec)) return example.string();
  }
  // The current folder is returned even when it holds no archive; the missing data is left for the
  // caller to detect.
  return current.string();
}

}  // namespace glomix
