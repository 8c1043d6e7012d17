#include "script_patch.h"

#include "script/script_state.h"

namespace glomix::gmz {
namespace fs = std::filesystem;

bool ScriptSourceForEntry(const BuildPlan& plan, std::string_view entryName, PackSource* source) {
  const std::string wanted = UpperCaseSjis(entryName);
  for (const char* archive : {kScriptPatchArchive, "gz_data.gmz"}) {
    const auto list = plan.sources.find(archive);
    if (list == plan.sources.end()) continue;
    for (const PackSource& candidate : list->second) {
      const std::string extension = candidate.file.extension().string();
      if ((extension != ".S" && extension != ".s") || EntryNameForFile(candidate.file) != wanted) continue;
      *source = candidate;
      return true;
    }
  }
  return false;
}

bool PackScriptPatch(const fs::path& gameFolder, const PackSource& source, std::string* error) {
  const fs::path archive = gameFolder / kScriptPatchArchive;
  std::vector<ArchiveEntry> converted;
  if (!ConvertSource(archive, source, &converted, error)) return false;
  // An entry the game cannot load would hide the older one of gz_data.gmz.
  if (converted.front().data.size() > static_cast<size_t>(kScriptBufferSize)) {
    *error = source.file.string() + ": the script entry would be " + std::to_string(converted.front().data.size()) +
             " bytes; a script holds at most " + std::to_string(kScriptBufferSize);
    return false;
  }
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
