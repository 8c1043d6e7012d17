// The developer tools' files from arbitrary bytes: a script source as the script editor reads it
// (Shift-JIS or UTF-8, its history block), the edited source saved through the edit log (backups
// and "_EDITLOG.TXT" beside it), the line positions that tie source lines to the running script,
// the saved picture searches of the tools' settings, and the script selector's names and mask.
// A saved source must read back as the lines the editor held with the new history block at the end.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/archive.h"
#include "fuzz_support.h"
#include "tools/edit_log.h"
#include "tools/line_matching.h"
#include "tools/script_editor.h"
#include "tools/script_selector.h"

namespace {

namespace fs = std::filesystem;

const fs::path& SourceFolder() {
  static const fs::path folder = glomix::fuzzing::ScratchPath("glomix-developer-fuzz");
  return folder;
}

void WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Input: a flags byte (bit 0: a UTF-8 game; bits 1-6: the edit kinds), then the source's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace glomix;
  if (size < 1) return 0;
  const bool utf8 = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // The tools tie source lines to script positions; the positions never go back.
  const std::vector<int32_t> positions = LinePositions(ImageView{data + 1, static_cast<int32_t>(size - 1)});
  if (!std::is_sorted(positions.begin(), positions.end())) std::abort();
  if (!positions.empty() && LineAtPosition(positions, positions.back()) > static_cast<int>(positions.size()))
    std::abort();

  std::error_code ec;
  fs::remove_all(SourceFolder(), ec);
  fs::create_directories(SourceFolder(), ec);
  const fs::path source = SourceFolder() / "MAIN.S";
  WriteFile(source, bytes);
  const std::vector<std::string> lines = ReadSourceLines(source, utf8);
  for (const std::string& line : lines) {
    EditCategoryOf(line);
    PictureSearch::FromLine(line).ToLine();
  }

  // The selector over the lines as names, narrowed by the first one.
  std::vector<std::string> names;
  for (size_t at = 0, end; at < bytes.size() && names.size() < 200; at = end + 1) {
    end = std::min(bytes.find('\n', at), bytes.size());
    names.emplace_back(bytes.substr(at, end - at));
  }
  TForm5 selector;
  selector.FormShow(names);
  if (!names.empty()) selector.Edit1Change(names.front());
  for (int tick = 0; tick <= TForm5::kFilterDelayTicks; ++tick) selector.Timer1Timer();
  // The filter reads the mask as archive names are stored: upper case.
  for (const std::string& shown : selector.ListBox1())
    if (!selector.Edit1().empty() && !ContainsAtCharacter(shown, UpperCaseSjis(selector.Edit1()))) std::abort();

  // Saving: twice, so that the second save rotates the first's backup and reads its history.
  for (int save = 0; save < 2; ++save) {
    const std::vector<std::string> held = save == 0 ? lines : ReadSourceLines(source, utf8);
    EditedSource edited;
    edited.lines = held;
    edited.EditedLine = 1;
    edited.EditCategoryBits = (data[0] >> 1) & 63;
    edited.name = "MAIN";
    edited.path = source;
    edited.folder = SourceFolder();
    edited.utf8 = utf8;
    TForm7 dialog([] { return Host::DateTime{2026, 1, 2, 3, 4, 5}; }, "author");
    dialog.FormShow(edited);
    if (dialog.Memo1().empty() || dialog.Memo1().size() > static_cast<size_t>(kHistoryEntriesKept)) std::abort();
    std::string problem;
    if (!dialog.Button1Click(&problem) && !dialog.SourceSaved()) return 0;  // text the encoding cannot hold
    const std::vector<std::string> saved = ReadSourceLines(source, utf8);
    // The held lines (less their old history block) come back, then the dialog's block.
    const size_t block = dialog.Memo1().size() + 2;
    if (saved.size() < block || saved.back() != kHistoryEndMarker ||
        saved[saved.size() - block] != kHistoryStartMarker ||
        !std::equal(dialog.Memo1().begin(), dialog.Memo1().end(), saved.end() - static_cast<std::ptrdiff_t>(block) + 1))
      std::abort();
    // Without an end marker below a start marker there is no block, and nothing is removed.
    const auto start = std::find(held.begin(), held.end(), kHistoryStartMarker);
    if (start == held.end() || std::find(start, held.end(), kHistoryEndMarker) == held.end()) {
      if (saved.size() != held.size() + block || !std::equal(held.begin(), held.end(), saved.begin())) std::abort();
    }
    // The lines matched as unchanged are equal and keep their order on both sides.
    const std::vector<int> matches = MatchUnchangedLines(held, saved);
    for (int a = 0, last = -1; a < static_cast<int>(saved.size()); ++a) {
      if (matches[a] < 0) continue;
      if (matches[a] <= last || held[matches[a]] != saved[a]) std::abort();
      last = matches[a];
    }
  }
  return 0;
}
