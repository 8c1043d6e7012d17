#pragma once
// The user's own folders, and whether a folder the program writes into stays where it should.
#include <filesystem>

namespace glomix {

// $HOME when it is an absolute path, else the user's home in the password database; empty when
// neither names one.
std::filesystem::path UserHomeFolder();
// $XDG_CONFIG_HOME when set to an absolute path, else ~/.config; the temporary folder only when
// the user has no home at all.
std::filesystem::path UserConfigFolder();
// $XDG_DATA_HOME when set to an absolute path, else ~/.local/share; likewise.
std::filesystem::path UserDataFolder();

// Whether `folder`, which need not exist yet, lies inside `outer` with every link on the way
// followed, and is a folder when something stands there. Files written into a folder that a
// link leads out of `outer` (or into a link that leads nowhere) would land somewhere else.
bool FolderStaysInside(const std::filesystem::path& outer, const std::filesystem::path& folder);

}  // namespace glomix
