// Loading script entries into the script image and the table buffer, and the searches over them.
#include "script/script_image.h"

#include <cstring>

#include "app/form1.h"
#include "data/archive.h"

namespace glomix {
namespace {

char Upper(uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

// Whether `image` holds `text` followed by NUL at `p` (letter case ignored).
bool TextAndNulAt(ImageView image, int32_t p, std::string_view text) {
  if (p < 0 || static_cast<int64_t>(p) + static_cast<int64_t>(text.size()) >= image.size) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Upper(image.bytes[p + i]) != Upper(static_cast<uint8_t>(text[i]))) return false;
  }
  return image.bytes[p + text.size()] == 0;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(static_cast<uint8_t>(a[i])) != Upper(static_cast<uint8_t>(b[i]))) return false;
  }
  return true;
}

int32_t FindLabel(ImageView image, std::string_view name) {
  for (int32_t p = 0; p < image.size; ++p) {
    // Only a line that is ':' and the name is a label; "*call main:name" names one, it is none.
    const bool lineStart = p == 0 || image.bytes[p - 1] == 0;
    if (!lineStart || image.bytes[p] != ':' || !TextAndNulAt(image, p + 1, name)) continue;
    return p + 1 + static_cast<int32_t>(name.size()) + 1;
  }
  return -1;
}

int32_t SkipBlock(ImageView image, int32_t position, uint8_t byte) {
  for (int32_t p = position < 1 ? 1 : position; p < image.size; ++p) {
    if (image.bytes[p - 1] == 0 && image.bytes[p] == byte) return p;
  }
  return kNotFound;
}

int32_t FindBlockEnd(ImageView image, int32_t position, std::string_view name) {
  for (int32_t p = position < 0 ? 0 : position; p + 1 < image.size; ++p) {
    if (image.bytes[p] == '}' && image.bytes[p + 1] == ':' && TextAndNulAt(image, p + 2, name)) return p;
  }
  return kNotFound;
}

int32_t FindBlockStart(ImageView image, int32_t position, std::string_view name) {
  const int64_t need = 2 + static_cast<int64_t>(name.size());
  for (int32_t p = position < 0 ? 0 : position; p + need <= image.size; ++p) {
    if (image.bytes[p] != '{' || image.bytes[p + 1] != ':') continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      same = Upper(image.bytes[p + 2 + i]) == Upper(static_cast<uint8_t>(name[i]));
    }
    if (same) return p;
  }
  return kNotFound;
}

int32_t FindByteAfter(ImageView image, int32_t position, uint8_t byte) {
  for (int32_t p = position < 0 ? 0 : position + 1; p < image.size; ++p) {
    if (image.bytes[p] == byte) return p;
  }
  return position;
}

std::string ReadTableLine(ImageView image, int32_t* position) {
  std::string line;
  int32_t p = *position < 0 ? 0 : *position;
  while (p < image.size && image.bytes[p] != 0) line.push_back(static_cast<char>(image.bytes[p++]));
  *position = p + 1;
  return line;
}

bool TForm1::LoadScript(const std::string& name, int target) {
  const std::string upper = UpperCaseSjis(name);
  Script.SubstText.clear();
  Script.SubstPos = 0;
  std::vector<uint8_t> entry;
  if (!ReadScriptEntryByName(Archives, upper, &entry)) {
    if (target == 1) Problems.push_back("script " + name);  // tables are optional
    return false;
  }
  // An entry that does not fit the buffer is refused as if it were missing.
  if (entry.size() > static_cast<size_t>(kScriptBufferSize)) return false;
  // Only a script that is there to run counts as reached.
  MarkSceneReached(name);
  MarkRecollectionReached(upper);
  std::vector<uint8_t>& buffer = target == 1 ? Script.ScriptBuffer : Script.ConfigBuffer;
  if (!entry.empty()) std::memcpy(buffer.data(), entry.data(), entry.size());  // an empty entry has no bytes at all
  // The image always ends in a NUL, so a last line without one still ends.
  if (entry.size() < buffer.size()) buffer[entry.size()] = 0;
  if (target == 1) {
    Script.LoadedScriptName = name.substr(0, kLoadedScriptNameSize - 1);
    Script.ScriptSize = static_cast<int32_t>(entry.size());
    Script.ReadPos = 0;
    Script.NeedLine = 1;
    State.ScriptRunning = 1;
    Banks.S(10) = 0;
  } else {
    Script.ConfigSize = static_cast<int32_t>(entry.size());
    Script.ConfigReadPos = 0;
  }
  return true;
}

ImageView TForm1::MainImage() const { return {Script.ScriptBuffer.data(), Script.ScriptSize}; }
ImageView TForm1::TableImage() const { return {Script.ConfigBuffer.data(), Script.ConfigSize}; }

void TForm1::JumpToLabel(const std::string& label) {
  const int32_t p = FindLabel(MainImage(), label);
  if (p < 0) return Problems.push_back("label " + label);
  Script.ReadPos = p;
  Script.NeedLine = 1;
}

std::string TForm1::ReadTableLine(int32_t* position) { return glomix::ReadTableLine(TableImage(), position); }

}  // namespace glomix
