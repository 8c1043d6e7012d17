#pragma once
// The player's settings: text values by name (names compare without letter case), one store per
// (key, subkey) pair, each kept as a small INI-like file under the user's configuration folder:
//   <config>/glomix/<key>/<subkey>.ini
// Every write replaces the file atomically, so a crash leaves the old or the new file, never half.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/game_config.h"
#include "data/user_settings.h"

namespace glomix {

// The fixed store that the `gameclr` command uses whatever the game's configuration says.
inline constexpr const char* kGameClearKey = "Software\\Duskwane";
inline constexpr const char* kGameClearSubkey = "vesp";

// A settings file holds a few dozen short lines; reading stops at this many bytes, and a line
// longer than the line cap (a damaged file) is passed over.
inline constexpr size_t kMaxSettingsFileBytes = size_t{1} << 20;
inline constexpr size_t kMaxSettingsLineBytes = 4096;

class SettingsStore {
 public:
  // Reads the store kept in `file`; a missing or unreadable file is an empty store. With
  // `keptInside`, the file is written only while its folder lies inside that one (a link on the
  // way that leads out of it makes every write fail).
  void Open(std::filesystem::path file, std::filesystem::path keptInside = {});
  const std::filesystem::path& File() const { return file_; }

  std::optional<std::string> ReadText(std::string_view name) const;
  std::string ReadString(std::string_view name, const std::string& fallback) const;
  // A value that is missing or is not a decimal integer gives `fallback`.
  int32_t ReadInteger(std::string_view name, int32_t fallback) const;

  // Writes one value (creating the folders and the file when needed). The file is read again
  // first, so two stores on one file do not undo each other's values. False when the file could
  // not be written: the value is then kept for this run and written with the next write that
  // succeeds, and WriteFailed is told.
  bool WriteSetting(std::string_view name, std::string_view value);
  bool WriteSetting(std::string_view name, int32_t value);
  // Removes one value from the file (nothing happens when it has none); as a write, it is kept
  // for a later write when the file cannot be written now.
  bool DeleteSetting(std::string_view name);
  // Writes the values kept since a write failed; true when none are left.
  bool RetryUnsaved();
  bool HasUnsaved() const { return !unsaved_.empty(); }
  // Told, with the reason, whenever the file cannot be written.
  std::function<void(const std::string& why)> WriteFailed;

  struct Value {
    std::string name;  // as first written
    std::string text;
    bool deleted = false;  // a removal not yet written (in the values written since a failure)
  };
  // Every value of the store, in file order.
  const std::vector<Value>& Values() const { return values_; }

 private:
  Value* Find(std::string_view name);
  const Value* Find(std::string_view name) const;
  void Load();
  bool Save(std::string* why) const;
  // Reads the file again with the values it could not take yet laid over it, then writes it.
  bool Rewrite();

  void Set(std::string_view name, std::string text);
  void Remove(std::string_view name);

  std::filesystem::path file_, keptInside_;
  std::vector<Value> values_;  // in file order
  std::unordered_map<std::string, size_t> positions_;  // lower-case name -> index in values_
  std::vector<Value> unsaved_;  // values written since the file last could be, oldest first
};

// A font family name, as the text font is made from it, is at most 31 characters (the face name
// field of the desktop these games were written for holds 32 with its NUL); a longer name is no
// family's and is neither stored nor read back.
inline constexpr size_t kMaxFontFamilyChars = 31;
bool FitsFontFamilyName(std::string_view sjisName);

// True, with the value, when `text` is a decimal integer that fits 32 bits ("-12", "+3", "0").
bool ParseDecimalSetting(std::string_view text, int32_t* value);

// One path component made from a name that comes from game data (Shift-JIS): converted to UTF-8,
// with separators, control characters and a leading dot replaced, so that it can never name
// another folder.
std::string SafePathComponent(std::string_view sjisName);
// <config>/glomix/<key>/<subkey>.ini (UserConfigFolder, platform/user_folders.h)
std::filesystem::path SettingsStorePath(std::string_view key, std::string_view subkey);

// The start-up reads of every user setting, with the defaults that the configuration gives, in
// their fixed order. SMode 0 becomes 2 when the screen is at most 600 pixels wide.
UserSettings ReadUserSettingsFrom(const SettingsStore& store, const GameConfig& config,
                                  const std::filesystem::path& gameFolder, int screenWidth);

}  // namespace glomix
