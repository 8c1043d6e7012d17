#include "tools/script_sources.h"

#include <algorithm>
#include <set>

namespace glomix {
namespace {

namespace fs = std::filesystem;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
           return up(x) == up(y);
         });
}

// Whether `path` (canonical) lies in `root` (canonical) or is it.
bool IsInside(const fs::path& path, const fs::path& root) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

// A link is followed only where it leads inside the source folder `root` (canonical): a link to
// "/" or to another tree must neither be walked nor give a source the tools would write.
void WalkFolder(const fs::path& folder, const fs::path& root, std::set<fs::path>& walked, ScriptSources& out) {
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  if (ec || !walked.insert(real).second) return;  // unreadable, or reached before through a link
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const fs::directory_entry& entry : entries) {
    const fs::path& path = entry.path();
    if (entry.is_symlink(ec)) {
      const fs::path target = fs::canonical(path, ec);
      if (ec || !IsInside(target, root)) continue;
    }
    if (entry.is_directory(ec)) {
      WalkFolder(path, root, walked, out);
      continue;
    }
    const std::string name = path.filename().string();
    if (name.size() > 2 && EqualIgnoringCase(name.substr(name.size() - 2), ".S") && entry.is_regular_file(ec)) {
      out.ScriptSourcePaths.push_back(path);
      out.ScriptSourceNames.push_back(name.substr(0, name.size() - 2));
    }
  }
}

}  // namespace

bool ScriptSources::ScanScriptFolder() {
  ScriptSourceNames.clear();
  ScriptSourcePaths.clear();
  if (ScriptSourceFolder.empty()) return false;
  std::error_code ec;
  const fs::path root = fs::canonical(ScriptSourceFolder, ec);
  if (ec) return false;
  std::set<fs::path> walked;
  WalkFolder(ScriptSourceFolder, root, walked, *this);
  return HoldsConfigSource();
}

int ScriptSources::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < ScriptSourceNames.size(); ++i)
    if (EqualIgnoringCase(ScriptSourceNames[i], name)) return static_cast<int>(i);
  return -1;
}

int ScriptSources::IndexOfFile(const fs::path& file) const {
  std::error_code ec;
  for (size_t i = 0; i < ScriptSourcePaths.size(); ++i)
    if (fs::equivalent(ScriptSourcePaths[i], file, ec)) return static_cast<int>(i);
  return -1;
}

}  // namespace glomix
