#include "script_patch.h"

#include <fstream>
#include <iterator>

namespace glomix::gmz {
namespace fs = std::filesystem;

PackSource ScriptSourceFor(const fs::path& sourceFolder, const fs::path& file) {
  PackSource source{file, {}};
  std::ifstream in(sourceFolder / kManifestName, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  std::vector<ManifestLine> lines;
  std::string error;
  if (!in || !ParseManifest(text, &lines, &error)) return source;
  std::error_code ec;
  const fs::path fileFolder = fs::weakly_canonical(file.parent_path(), ec);
  for (const ManifestLine& line : lines) {
    if (LayoutForArchive(line.archive) != ArchiveLayout::A) continue;
    const fs::path pattern(line.pattern);
    if (fs::weakly_canonical((sourceFolder / pattern).parent_path(), ec) != fileFolder) continue;
    if (!WildcardMatch(pattern.filename().string(), file.filename().string())) continue;
    source.options = line.options;
    break;
  }
  return source;
}

bool PackScriptPatch(const fs::path& gameFolder, const PackSource& source, std::string* error) {
  const fs::path archive = gameFolder / kScriptPatchArchive;
  std::vector<ArchiveEntry> converted;
  if (!ConvertSource(archive, source, &converted, error)) return false;
  // The entries already patched stay, in their order; the new one replaces its namesake.
  std::vector<ArchiveEntry> entries;
  ArchiveIndex index;
  ReadArchiveIndexFile(archive, ArchiveLayout::A, &index);
  for (int i = 0; i < index.Count; ++i) {
    if (UpperCaseSjis(index.Names[i]) == UpperCaseSjis(converted.front().name)) continue;
    ArchiveEntry kept{index.Names[i], {}};
    if (!ReadEntry(index, i, &kept.data)) continue;  // a damaged entry is dropped, not carried on
    entries.push_back(std::move(kept));
  }
  for (ArchiveEntry& entry : converted) entries.push_back(std::move(entry));
  Bytes bytes;
  if (!BuildArchiveBytes(ArchiveLayout::A, entries, &bytes, error)) {
    *error = archive.string() + ": " + *error;
    return false;
  }
  // The editor saves inside the running game, which holds its instance lock: a patch write that a
  // kill cut short is nobody else's.
  RemoveLeftoverTemporaries(gameFolder, [](std::string_view name) { return name == kScriptPatchArchive; });
  return WriteFileAtomically(archive, bytes, error);
}

}  // namespace glomix::gmz
