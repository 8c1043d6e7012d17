/*
 * Finds the home, config and data folders from environment variables as the XDG base-directory
 * layout names them. A variable counts only when it holds an absolute path. The password database
 * and then the temporary directory are the fallbacks. FolderStaysInside tells whether one folder
 * resolves to a place strictly below another.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace glomix {
namespace {

std::filesystem::path AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  // An unset, empty or relative value all give an empty path, which callers treat as unset.
  return value && value[0] == '/' ? std::filesystem::path(value) : std::filesystem::path();
}

// `variable` when it names a folder, else `underHome` in the user's home.
std::filesystem::path UserFolder(const char* variable, const std::filesystem::path& underHome) {
  if (std::filesystem::path set = AbsoluteVariable(variable); !set.empty()) return set;
  if (std::filesystem::path home = UserHomeFolder(); !home.empty()) return home / underHome;
  return std::filesystem::temp_directory_path();
}

}  // namespace

std::filesystem::path UserHomeFolder() {
  if (std::filesystem::path home = AbsoluteVariable("HOME"); !home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
  return {};
}

std::filesystem::path UserConfigFolder() { return UserFolder("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path UserDataFolder() { return UserFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share"); }

bool FolderStaysInside(const std::filesystem::path& outer, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An existing path that is not a folder, including a link to a file, is refused.
  if (fs::exists(fs::symlink_status(folder, ec)) && !fs::is_directory(folder, ec)) return false;
  // The parts that exist are resolved, links and all; the rest is taken as written.
  const fs::path base = fs::weakly_canonical(outer, ec);
  if (ec) return false;
  const fs::path target = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  const auto [baseEnd, targetAt] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
  // With outer /a/b, /a/b/c passes because base runs out while target has "c" left. /a/b itself
  // fails, since nothing is left. /a/bc fails because it differs at "bc".
  return baseEnd == base.end() && targetAt != target.end();
}

}  // namespace glomix
