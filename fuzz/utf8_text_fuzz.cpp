// UTF-8 game text from arbitrary bytes. First the character routines every UTF-8 path uses:
// stepping, counting, cutting at a character boundary and conversion for the world outside.
// Then the same bytes as the lines of a UTF-8 game's script, typed into the message window by the
// line interpreter with the text font open: the first byte chooses measured (PROPORTIONAL) or
// fixed places, word wrap, the novel layout, wide spacing and skipping; the second the line
// length. The page must stay inside its buffer and read back as well-formed UTF-8.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "archive_writer.h"
#include "data/archive.h"
#include "fuzz_support.h"
#include "text/char_encoding.h"

namespace {

using glomix::TextEncoding;

// A UTF-8 game with a proportional face, in shared memory when there is some: started once, as
// the program starts it, so the message window has its pictures and surfaces.
std::filesystem::path MakeGame() {
  namespace fs = std::filesystem;
  const fs::path folder = glomix::fuzzing::ScratchPath("glomix-utf8-fuzz");
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::vector<glomix::gmz::ArchiveEntry> entries{
      {"_CONFIG", glomix::gmz::ScriptTextToEntry("TITLE:fuzz\nENCODING:UTF-8\nFONT_NAME:IPAPGothic\nMOJI_MAX_X:40\n"
                                                 "MOJI_MAX_Y:18\nTX_PITCH_X:12\nTX_PITCH_Y:26\nTX2_PITCH_X:12\n"
                                                 "TX2_PITCH_Y:26\nMOJI_MAX2_X:40\nMOJI_MAX2_Y:18\nEND\n")},
      {"MAIN", glomix::gmz::ScriptTextToEntry("waiting\\\n")}};
  glomix::gmz::Bytes archive;
  std::string error;
  if (!glomix::gmz::BuildArchiveBytes(glomix::ArchiveLayout::A, entries, &archive, &error)) std::abort();
  std::ofstream(folder / "gz_data.gmz", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  std::ofstream(folder / "gz_gra.gmz", std::ios::binary);
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  return folder;
}

bool WellFormedUtf8(std::string_view text) { return glomix::FirstInvalidUtf8Byte(text) == std::string_view::npos; }

// Stepping by CharLength covers the text exactly; every cut is the longest whole-character prefix
// (a malformed UTF-8 byte is a character of its own, drawn as U+FFFD).
void CheckCharacterRoutines(TextEncoding encoding, std::string_view text, size_t cutAt) {
  using namespace glomix;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int longest = encoding == TextEncoding::Utf8 ? 4 : 2;
  size_t at = 0, chars = 0, cells = 0, lastBoundaryWithinCut = 0;
  while (at < text.size()) {
    const int length = CharLength(encoding, bytes + at, text.size() - at);
    if (length < 1 || length > longest || static_cast<size_t>(length) > text.size() - at) std::abort();
    const int width = CharCells(encoding, bytes + at, text.size() - at);
    if (width != 1 && width != 2) std::abort();
    if (encoding == TextEncoding::Utf8) {
      const uint32_t code = DecodeChar(encoding, bytes + at, text.size() - at);
      const std::string again = EncodeUtf8(code);
      // A well-formed character encodes back to its bytes; anything else is one replaced byte.
      if (code == kReplacementCharacter ? (length != 1 && again != text.substr(at, length)) : again != text.substr(at, length))
        std::abort();
    }
    // A Shift-JIS lead byte that ends the text is half a character: a cut never keeps it.
    const bool halfCharacter =
        encoding == TextEncoding::ShiftJis && length == 1 && at + 1 == text.size() && IsSjisLeadByte(bytes[at]);
    at += static_cast<size_t>(length);
    ++chars;
    cells += static_cast<size_t>(width);
    if (at <= cutAt && !halfCharacter) lastBoundaryWithinCut = at;
  }
  if (chars != CountChars(encoding, text) || cells != CountCells(encoding, text)) std::abort();
  const std::string cut = CutAtCharBoundary(encoding, text, cutAt);
  if (cut.size() != lastBoundaryWithinCut || text.substr(0, cut.size()) != cut) std::abort();
  if (!WellFormedUtf8(GameTextToUtf8(encoding, text))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace glomix;
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const uint8_t lineLength = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  CheckCharacterRoutines(TextEncoding::Utf8, text, lineLength);
  CheckCharacterRoutines(TextEncoding::ShiftJis, text, lineLength);

  // One engine for all inputs (its surfaces and buffers are large); each input starts it afresh.
  static const std::filesystem::path game = MakeGame();
  static fuzzing::QuietHost host;
  static fuzzing::InterpreterOnly form(host, game);
  static bool started = [] {
    form.SaveDirOverride = game / "saves";
    host.Attach(&form);
    form.FormCreate();
    host.Run(1);
    return form.Config.ENCODING == TextEncoding::Utf8;
  }();
  if (!started) std::abort();
  fuzzing::ResetInterpreter(form);
  form.TextWindow.PageText.fill(0);
  form.TextWindow.PageColors.fill(0);
  form.TextWindow.PageEmpty = 1;
  form.TextWindow.WideSpacing = (flags >> 3) & 1;
  form.Config.PROPORTIONAL = flags & 1;
  form.Config.WORD_WRAP = (flags >> 1) & 1;
  form.Config.MOJI_MAX_X = form.Config.MOJI_MAX2_X = lineLength % 80;
  form.Banks.S(160) = (flags >> 2) & 1;

  // The script image: the input's lines, each ended by a NUL.
  ScriptState& script = form.Script;
  size_t used = std::min(text.size(), static_cast<size_t>(kScriptBufferSize) - 1);
  std::memcpy(script.ScriptBuffer.data(), text.data(), used);
  for (size_t i = 0; i < used; ++i)
    if (script.ScriptBuffer[i] == '\n') script.ScriptBuffer[i] = 0;
  script.ScriptBuffer[used++] = 0;
  script.ScriptSize = static_cast<int32_t>(used);
  form.State.SkipActive = (flags >> 4) & 1;
  form.State.PerCharDelay = (flags >> 5) & 1;
  fuzzing::RunScriptPasses(form);
  if (!WellFormedUtf8(PageTextUtf8(form.TextWindow, form.Banks.S(160) == 1, TextEncoding::Utf8))) std::abort();
  return 0;
}
