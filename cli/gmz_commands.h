#pragma once
// gmz's commands as functions, so tests can run them without the binary.
//   gmz list ARCHIVE
//   gmz extract ARCHIVE DIR [--raw]
//   gmz pack ARCHIVE [--mask FORM] [--loop FRAMES] [--utf8] FILES...
//   gmz build SRC_DIR OUT_DIR          (SRC_DIR/game.manifest names what goes where)
//   gmz lint GAME_DIR                  (lint.h: checks the scripts against the archives)
//   gmz export-bgset GAME_DIR OUT_DIR  (the composite backgrounds after "$DEBUG_OUT" as BMPs)
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "archive_writer.h"
#include "converters.h"

namespace glomix::gmz {

// How one source file becomes entries.
struct PackOptions {
  std::string maskForm;     // pictures: "separate", "side" or "stacked"; empty for no mask
  int64_t loopFrame = -1;   // music: loop point in frames; -1 for none
  bool utf8Script = false;  // .S source written in UTF-8 (converted to Shift-JIS)
  bool keepUtf8Script = false;  // .S source of a UTF-8 game: stored unconverted
};
struct PackSource {
  std::filesystem::path file;
  PackOptions options;
};

// The entries a source file gives in `archive` (a picture with a separate mask gives two).
bool ConvertSource(const std::filesystem::path& archive, const PackSource& source,
                   std::vector<ArchiveEntry>* entries, std::string* error);

// The script entry a .S source holding `bytes` becomes by its options (negated, as archives hold
// it); false with every place a UTF-8 source holds what Shift-JIS cannot.
bool ScriptSourceToEntry(const PackSource& source, std::string_view bytes, Bytes* entry, std::string* error);

// "NAME offset size" lines, one an entry.
bool ListArchive(const std::filesystem::path& archive, std::string* listing, std::string* error);
bool ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder, bool raw,
                    std::string* error);
bool PackArchive(const std::filesystem::path& archive, const std::vector<PackSource>& sources,
                 std::string* error);

// The build manifest: "ARCHIVE: PATTERN [mask=FORM] [loop=FRAMES] [utf8]" lines, '#' comments.
// PATTERN is a path under the source folder whose last part may hold '*' and '?'.
struct ManifestLine {
  int lineNumber = 0;
  std::string archive;
  std::string pattern;
  PackOptions options;
};
bool ParseManifest(const std::string& text, std::vector<ManifestLine>* lines, std::string* error);
// Wildcards '*' and '?' in a file name, as manifest patterns use them.
bool WildcardMatch(std::string_view pattern, std::string_view name);
inline constexpr const char* kManifestName = "game.manifest";
// What `build` packs: each archive in the order the manifest first names it, with its files in
// manifest order (the matches of one line sorted by name) and their options; in a UTF-8 game
// (its "_config.S" says ENCODING:UTF-8) every script is kept as written. A line whose folder part
// holds a wildcard or that matches nothing is left out and told in `problems`, which fail a
// build. False with the reason when the manifest cannot be read or parsed or names no archive.
struct BuildPlan {
  std::vector<std::string> archives;                       // as first named
  std::map<std::string, std::vector<PackSource>> sources;  // by archive name in lower case
  std::vector<std::string> problems;                       // "game.manifest:LINE: why"
};
bool PlanBuild(const std::filesystem::path& sourceFolder, BuildPlan* plan, std::string* error);
bool BuildGame(const std::filesystem::path& sourceFolder, const std::filesystem::path& outFolder,
               std::string* error);

// Starts the game headless and renders every composite background of "_bgset" listed after
// "$DEBUG_OUT" to OUT_DIR/NAME.bmp; `count` gets how many. OUT_DIR must not be a link.
bool ExportBackgroundSets(const std::filesystem::path& gameFolder, const std::filesystem::path& outFolder,
                          size_t* count, std::string* error);

// The whole command line; returns the exit code (0 done, 1 failed, 2 bad usage).
int RunGmz(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace glomix::gmz
