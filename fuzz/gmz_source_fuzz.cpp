// gmz's reading of an author's files from arbitrary bytes: the build manifest, a script source
// converted to its entry (Shift-JIS kept, UTF-8 converted to Shift-JIS or kept for a UTF-8
// game), and lint's own reading of the packed scripts (its line splitting, commands, labels and
// references), which is not the engine's. An entry turns back into the same lines.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "gmz_commands.h"
#include "lint.h"

namespace {

namespace fs = std::filesystem;

const fs::path& GameFolder() {
  static const fs::path folder = glomix::fuzzing::ScratchPath("glomix-gmz-fuzz");
  return folder;
}

// The lines of a script text as the entry keeps them: LF or CR LF ends a line, a final line end
// starts no further line.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

}  // namespace

// Input: a flags byte (bit 0: the source is UTF-8 to convert; bit 1: kept as UTF-8), then the
// text, which is read both as a manifest and as the script "MAIN".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace glomix;
  using namespace glomix::gmz;
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<ManifestLine> manifest;
  std::string error;
  ParseManifest(text, &manifest, &error);
  for (const ManifestLine& line : manifest) WildcardMatch(line.pattern, "MAIN.S");

  // A script's text NUL-terminates each line; one with a NUL of its own is not a script text.
  if (text.find('\0') == std::string::npos) {
    const std::vector<std::string> back = Lines(ScriptEntryToText(ScriptTextToEntry(text)));
    if (back != Lines(text)) std::abort();
  }

  std::error_code ec;
  fs::remove_all(GameFolder(), ec);
  fs::create_directories(GameFolder(), ec);
  const fs::path sourceFile = GameFolder() / "MAIN.S";
  {
    std::ofstream out(sourceFile, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  PackSource source{sourceFile, {}};
  source.options.utf8Script = data[0] & 1;
  source.options.keepUtf8Script = (data[0] >> 1) & 1;
  const fs::path archive = GameFolder() / "gz_data.gmz";
  std::vector<ArchiveEntry> entries{{"_CONFIG", ScriptTextToEntry("TITLE:fuzz\nEND\n")}};
  if (!ConvertSource(archive, source, &entries, &error)) {
    if (error.empty()) std::abort();  // a refusal says why
    return 0;
  }
  Bytes packed;
  if (!BuildArchiveBytes(ArchiveLayout::A, entries, &packed, &error) || !WriteFileAtomically(archive, packed, &error))
    std::abort();
  ArchiveSet set;
  ReadArchiveIndexFile(archive, ArchiveLayout::A, &set.Data);
  for (const LintProblem& problem : LintArchiveSet(set, GameFolder())) FormatLintProblem(problem);
  return 0;
}
