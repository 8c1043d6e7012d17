#pragma once
// The developer tools keep their settings (the "DBG" values: the script folder, the editor's
// window place and font size, saved picture searches) in a file of their own beside the player's
// settings of the game, so that a player's file never carries them:
//   <config>/glomix/<key>/<subkey>-dev.ini
#include <filesystem>

namespace glomix {

inline constexpr const char* kScriptFolderSetting = "DBG_SCRIPT_PATH";
inline constexpr const char* kEditEnabledSetting = "DBG_EDIT_ENA";

inline std::filesystem::path DeveloperSettingsPath(const std::filesystem::path& playerSettingsFile) {
  std::filesystem::path file = playerSettingsFile;
  file.replace_filename(playerSettingsFile.stem().string() + "-dev.ini");
  return file;
}

}  // namespace glomix
