#pragma once
// The script patch: script sources packed into gz_data2.gmz beside a game, which the engine reads
// before gz_data.gmz. The script editor uses it so that a saved source plays at once; each source
// is converted exactly as `gmz build` converts it for its manifest line.
#include <filesystem>
#include <string>

#include "gmz_commands.h"

namespace glomix::gmz {

inline constexpr const char* kScriptPatchArchive = "gz_data2.gmz";

// How `gmz build` packs `file` by the manifest of `sourceFolder`: the options of the first
// script-archive line whose pattern names the file. A source no line names, or a folder without a
// manifest, gets the default options (Shift-JIS text).
PackSource ScriptSourceFor(const std::filesystem::path& sourceFolder, const std::filesystem::path& file);

// Puts `source` into the patch archive of `gameFolder` in place of its entry of the same name;
// the archive's other entries stay. The archive is replaced atomically. False with the reason
// when the source cannot be converted (text Shift-JIS cannot hold is refused, never turned
// into "?") or the archive cannot be written.
bool PackScriptPatch(const std::filesystem::path& gameFolder, const PackSource& source, std::string* error);

}  // namespace glomix::gmz
