#pragma once
// The script patch: script sources packed into gz_data2.gmz beside a game, which the engine reads
// before gz_data.gmz. The script editor uses it so that a saved source plays at once; each source
// is converted exactly as `gmz build` converts it for its manifest line.
#include <filesystem>
#include <string>
#include <string_view>

#include "gmz_commands.h"

namespace glomix::gmz {

inline constexpr const char* kScriptPatchArchive = "gz_data2.gmz";

// The source `gmz build` packs by `plan` (PlanBuild's) as the script entry `entryName` (Shift-JIS,
// letter case ignored), with the options it packs it with. A source for gz_data2.gmz comes before
// one for gz_data.gmz, as the engine looks there first. False when the plan packs no such entry.
bool ScriptSourceForEntry(const BuildPlan& plan, std::string_view entryName, PackSource* source);

// Puts `source` into the patch archive of `gameFolder` in place of its entry of the same name;
// the archive's other entries stay. The archive is replaced atomically. False with the reason
// when the source cannot be converted (text Shift-JIS cannot hold is refused, never turned
// into "?"), makes an entry larger than the game's script buffer, or the archive cannot be
// written.
bool PackScriptPatch(const std::filesystem::path& gameFolder, const PackSource& source, std::string* error);

}  // namespace glomix::gmz
