#pragma once
// The authors' script sources: every script entry kept as a text file with the extension ".S"
// somewhere under one folder (the game's source folder as `gmz build` reads it). The engine never
// runs these files; the developer tools edit them and find the running script's source here.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace glomix {

// The name of the source that every game's folder holds: the configuration section.
inline constexpr const char* kConfigSourceName = "_CONFIG";

struct ScriptSources {
  std::filesystem::path ScriptSourceFolder;  // empty: no folder chosen yet
  // Parallel lists: the file name without its extension (letter case kept), and the full path.
  std::vector<std::string> ScriptSourceNames;
  std::vector<std::filesystem::path> ScriptSourcePaths;

  // Rebuilds both lists from ScriptSourceFolder, depth first. The lists are emptied first, and a
  // folder reached twice through symbolic links is walked once, so a link loop ends. A link that
  // leads out of the folder is passed over: the tools never read or write a source elsewhere
  // through one. Entries of a folder are taken in name order, so the lists are the same on every
  // machine. True when the lists hold the configuration source.
  bool ScanScriptFolder();
  bool HoldsConfigSource() const { return IndexOf(kConfigSourceName) >= 0; }
  // The first source with this name, letter case ignored; -1 when there is none.
  int IndexOf(std::string_view name) const;
  // The source that is this file (the same file, by whatever path); -1 when none is.
  int IndexOfFile(const std::filesystem::path& file) const;
};

}  // namespace glomix
