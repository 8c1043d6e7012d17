// The settings file: "name=value" lines. Values are Shift-JIS kept byte for byte; a byte that
// would break the line structure (a control byte, a backslash outside a two-byte character, a
// lone lead byte) is written as a backslash escape.
#include "data/settings_store.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"

namespace glomix {
namespace {

// These are the Shift-JIS lead-byte and trail-byte ranges. A lead byte followed by a trail byte
// forms one two-byte character, and that trail may be 0x5C, the backslash byte.
bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Folds only A-Z and leaves Shift-JIS bytes untouched; the folded name is the case-insensitive key
// for positions_ and for pending writes.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Produces text that UnescapeValue turns back into the same bytes. The value a, backslash, b,
// newline is written as the six characters a\\b\n, and a lone lead byte 0x81 becomes \x81.
std::string EscapeValue(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(value[i]);
    // A complete two-byte character is copied before any other test, so a trail byte equal to '\\'
    // is not escaped and the pair stays intact.
    if (IsLead(b) && i + 1 < value.size() && IsTrail(static_cast<uint8_t>(value[i + 1]))) {
      out += value.substr(i, 2);
      ++i;
    } else if (b == '\\') {
      out += "\\\\";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b < 0x20 || b == 0x7F || IsLead(b)) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses EscapeValue and, like the writer, takes two-byte characters whole before looking for
// escapes.
std::string UnescapeValue(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (IsLead(b) && i + 1 < text.size() && IsTrail(static_cast<uint8_t>(text[i + 1]))) {
      out += text.substr(i, 2);
      ++i;
      continue;
    }
    if (b == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '\\') { out += '\\'; ++i; continue; }
      if (next == 'n') { out += '\n'; ++i; continue; }
      if (next == 'r') { out += '\r'; ++i; continue; }
      // \x needs two hex digits of either case. In "\x4" or "\xZZ" nothing is an escape, so the
      // backslash and what follows are kept as written.
      if (next == 'x' && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
        out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
        i += 3;
        continue;
      }
    }
    out += static_cast<char>(b);  // anything else, including a stray backslash, as it is
  }
  return out;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Comments (';', '#') and section heads ('['), blanks before them or not.
bool IsNoValueLine(std::string_view line) {
  line = TrimBlanks(line);
  return line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[';
}

}  // namespace

// Accepts one optional '+' or '-' and digits only: "+7" gives 7 and "-7" gives -7. "+-7", " 7", "7
// " and out-of-range numbers fail. On failure *value is left unchanged.
bool ParseDecimalSetting(std::string_view text, int32_t* value) {
  // from_chars takes a '-' but no '+'; allow one sign of either kind.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  int32_t parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *value = parsed;
  return true;
}

// Counts characters rather than bytes, taking a lead byte and whatever follows it as one
// character; kMaxFontFamilyChars bounds that count.
bool FitsFontFamilyName(std::string_view sjisName) {
  size_t chars = 0;
  for (size_t i = 0; i < sjisName.size(); ++i, ++chars) {
    if (IsLead(static_cast<uint8_t>(sjisName[i])) && i + 1 < sjisName.size()) ++i;
  }
  return chars <= kMaxFontFamilyChars;
}

// RemoveLeftoverTemporaries is asked to clear leftovers in the file's folder that match this
// file's name, before Load reads the file.
void SettingsStore::Open(std::filesystem::path file, std::filesystem::path keptInside) {
  file_ = std::move(file);
  keptInside_ = std::move(keptInside);
  const std::string name = file_.filename().string();
  RemoveLeftoverTemporaries(file_.parent_path(), [&](std::string_view leftover) { return leftover == name; });
  Load();
}

// Rebuilds values_ and positions_ from the file alone. A missing or unreadable file leaves the
// store empty, because the stream fails at once and the loop never reads.
void SettingsStore::Load() {
  values_.clear();
  positions_.clear();
  // Read in pieces up to the cap: a settings file is a few kilobytes, and a buffer of the cap's
  // size written with zeros first cost more than the rest of reading the file.
  std::ifstream in(file_, std::ios::binary);
  std::string bytes;
  char piece[16384];
  // Each read asks for no more than what remains under kMaxSettingsFileBytes, so the total never
  // passes the cap.
  while (in && bytes.size() < kMaxSettingsFileBytes) {
    in.read(piece, static_cast<std::streamsize>(std::min(sizeof piece, kMaxSettingsFileBytes - bytes.size())));
    bytes.append(piece, static_cast<size_t>(in.gcount()));
  }
  // When the cap cut the file short, its last line may be cut too: drop it.
  if (bytes.size() == kMaxSettingsFileBytes) {
    const size_t lastNewline = bytes.rfind('\n');
    // If the kept bytes contain no newline at all, nothing is kept.
    bytes.resize(lastNewline == std::string::npos ? 0 : lastNewline + 1);
  }

  std::string_view rest(bytes);
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    // The final line needs no newline after it.
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    // A CR before the LF is dropped, so files with CRLF endings read the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsNoValueLine(line)) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // The name is trimmed but the value is not, so blanks after '=' belong to the value.
    const std::string_view name = TrimBlanks(line.substr(0, equals));
    if (name.empty()) continue;
    // The cap counts the value's bytes, not their escapes, so that every line written is read.
    std::string value = UnescapeValue(line.substr(equals + 1));
    // equals + 1 counts the raw name with any blanks around it, so a padded name leaves less room
    // for the value.
    if (equals + 1 + value.size() > kMaxSettingsLineBytes) continue;
    // Going through Set means a name repeated in the file keeps its first spelling and position
    // and ends with its last value.
    Set(name, std::move(value));
  }
}

// Replaces the value of `name`, or appends it keeping this first spelling.
void SettingsStore::Set(std::string_view name, std::string text) {
  // positions_ maps a lower-cased name to its index in values_. try_emplace inserts only a new
  // name, whose index is the current size, which is exactly where push_back puts it.
  const auto [at, added] = positions_.try_emplace(LowerAscii(name), values_.size());
  if (added) {
    values_.push_back({std::string(name), std::move(text)});
  } else {
    values_[at->second].text = std::move(text);
  }
}

void SettingsStore::Remove(std::string_view name) {
  const auto at = positions_.find(LowerAscii(name));
  if (at == positions_.end()) return;
  // Erasing shifts every later value down one place, so positions_ is rebuilt from scratch rather
  // than patched.
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(at->second));
  positions_.clear();
  for (size_t i = 0; i < values_.size(); ++i) positions_.emplace(LowerAscii(values_[i].name), i);
}

// Writes a comment header, then every value in values_ order, with names as stored and values
// escaped.
bool SettingsStore::Save(std::string* why) const {
  std::string text = "; Glomix user settings: name=value, values in Shift-JIS\n";
  for (const Value& v : values_) text += v.name + "=" + EscapeValue(v.text) + "\n";

  const std::filesystem::path folder = file_.parent_path();
  // The link check runs before create_directories, so no folder is created outside keptInside_.
  if (!keptInside_.empty() && !FolderStaysInside(keptInside_, folder)) {
    if (why) *why = folder.string() + " leads out of " + keptInside_.string() + " through a link: nothing is written there";
    return false;
  }
  std::error_code ec;
  // The error code is not checked; the result comes only from WriteFileAtomically.
  std::filesystem::create_directories(folder, ec);
  return WriteFileAtomically(file_, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), why);
}

SettingsStore::Value* SettingsStore::Find(std::string_view name) {
  const auto at = positions_.find(LowerAscii(name));
  return at == positions_.end() ? nullptr : &values_[at->second];
}

const SettingsStore::Value* SettingsStore::Find(std::string_view name) const {
  const auto at = positions_.find(LowerAscii(name));
  return at == positions_.end() ? nullptr : &values_[at->second];
}

// An empty optional means the name is absent, which is different from a name whose value is empty.
std::optional<std::string> SettingsStore::ReadText(std::string_view name) const {
  if (const Value* v = Find(name)) return v->text;
  return std::nullopt;
}

std::string SettingsStore::ReadString(std::string_view name, const std::string& fallback) const {
  return ReadText(name).value_or(fallback);
}

// A missing name and text that ParseDecimalSetting rejects both give the fallback.
int32_t SettingsStore::ReadInteger(std::string_view name, int32_t fallback) const {
  const Value* v = Find(name);
  int32_t value = fallback;
  if (v && ParseDecimalSetting(v->text, &value)) return value;
  return fallback;
}

bool SettingsStore::WriteSetting(std::string_view name, std::string_view value) {
  name = TrimBlanks(name);
  // What the file could not give back is refused (false, and nothing is kept): a name that is
  // empty, would end its line or make it a comment, or a line past the cap (which counts the
  // value's bytes, not the escapes they are written as).
  if (name.empty() || name.find_first_of("=\r\n") != std::string_view::npos || IsNoValueLine(name) ||
      name.size() + 1 + value.size() > kMaxSettingsLineBytes)
    return false;
  // Kept until the file takes it; a newer value of the same name replaces the older one.
  const std::string key = LowerAscii(name);
  // Matched case-insensitively, the same way positions_ keys names.
  std::erase_if(unsaved_, [&](const Value& v) { return LowerAscii(v.name) == key; });
  unsaved_.push_back({std::string(name), std::string(value)});
  // Rewrite applies every pending change, not just this one.
  return Rewrite();
}

bool SettingsStore::DeleteSetting(std::string_view name) {
  name = TrimBlanks(name);
  const std::string key = LowerAscii(name);
  std::erase_if(unsaved_, [&](const Value& v) { return LowerAscii(v.name) == key; });
  // A deletion is queued like a write, with deleted set, so a later write of the same name
  // replaces it and a later delete replaces a queued write.
  unsaved_.push_back({std::string(name), {}, true});
  return Rewrite();
}

// With nothing pending, this succeeds without touching the file.
bool SettingsStore::RetryUnsaved() { return unsaved_.empty() || Rewrite(); }

bool SettingsStore::Rewrite() {
  // Reloading first keeps whatever the file holds now; the pending entries are then laid over it
  // in the order they were queued.
  if (!file_.empty()) Load();
  for (const Value& v : unsaved_) {
    if (v.deleted) Remove(v.name);
    else Set(v.name, v.text);
  }
  // Without a file, the pending changes still reach values_, but they stay queued and the call
  // fails.
  if (file_.empty()) return false;
  std::string why;
  if (!Save(&why)) {
    // WriteFailed is an optional callback that is told why. The pending list is kept, so
    // RetryUnsaved can try again.
    if (WriteFailed) WriteFailed(why);
    return false;
  }
  // The pending list is cleared only after a successful save.
  unsaved_.clear();
  return true;
}

bool SettingsStore::WriteSetting(std::string_view name, int32_t value) {
  return WriteSetting(name, std::to_string(value));
}

std::string SafePathComponent(std::string_view sjisName) {
  constexpr size_t kMaxBytes = 120;
  const std::string utf8 = SjisToUtf8(sjisName);
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const bool unsafe = c < 0x20 || c == 0x7F || std::string_view("/\\<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos;
    // A leading dot would make "." or ".." (or a hidden file).
    out += unsafe || (out.empty() && c == '.') ? '_' : static_cast<char>(c);
  }
  if (out.size() > kMaxBytes) {
    size_t cut = kMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // keep UTF-8 whole
    out.resize(cut);
  }
  // An empty result still gives a one-character component.
  if (out.empty()) out = "_";
  return out;
}

// Each key gets its own folder, and each subkey its own .ini file inside it, under glomix in the
// user's config folder.
std::filesystem::path SettingsStorePath(std::string_view key, std::string_view subkey) {
  return UserConfigFolder() / "glomix" / SafePathComponent(key) / (SafePathComponent(subkey) + ".ini");
}

// Each setting falls back to a fixed default, or to the matching game configuration value, when
// the name is missing or, for integers, does not parse.
UserSettings ReadUserSettingsFrom(const SettingsStore& store, const GameConfig& config,
                                  const std::filesystem::path& gameFolder, int screenWidth) {
  UserSettings s;
  auto integer = [&](const char* name, int32_t fallback) { return store.ReadInteger(name, fallback); };
  auto text = [&](const char* name, const std::string& fallback) { return store.ReadString(name, fallback); };
  char name[16];

  s.CDDir = text("CDDir", "NULL");
  s.GameDir = text("GameDir", gameFolder.string() + "/");
  s.Left = integer("Left", -1);
  s.Top = integer("Top", -1);
  s.BGM_ENA = integer("BGM_ENA", 1);
  s.SE_ENA = integer("SE_ENA", 1);
  s.Delay = integer("Delay", 0);
  s.GMode = integer("GMode", 0);
  s.SMode = integer("SMode", 0);
  s.Clear = integer("Clear", 0);
  s.Seen = integer("Seen", 1);
  s.SkipMode = integer("SkipMode", 0);
  s.BreakonSelect = integer("BreakonSelect", 1);
  s.MemorySaveMode = integer("MemorySaveMode", 0);
  s.FontName = text("FontName", config.FONT_NAME);
  // A stored font name longer than kMaxFontFamilyChars characters is replaced by the game's
  // FONT_NAME.
  if (!FitsFontFamilyName(s.FontName)) s.FontName = config.FONT_NAME;
  s.DirectSoundGlobal = integer("DirectSoundGlobal", 0);
  s.AnimQuality = integer("AnimQuality", 0);
  s.RC_MODE = integer("RC_MODE", 0);
  s.WHEEL_MODE = integer("WHEEL_MODE", 0);
  s.CS_SWAP = integer("CS_SWAP", 0);
  s.EFX_CUT = integer("EFX_CUT", 1);
  s.CONFIG_MODE = integer("CONFIG_MODE", 0);
  s.DatePanel = integer("DatePanel", 1);
  s.TXWStyle = integer("TXWStyle", 1);
  s.CV_THROUGH = integer("CV_THROUGH", 0);
  s.CV1 = integer("CV1", 1);
  s.CV2 = integer("CV2", 1);
  for (int i = 0; i < 5; ++i) {
    // Builds SE0 to SE4; the 16-byte buffer also fits SE_LVL4, Vol4 and GV09.
    std::snprintf(name, sizeof name, "SE%d", i);
    s.SE[i] = integer(name, 1);
  }
  for (int i = 0; i < 5; ++i) {
    std::snprintf(name, sizeof name, "SE_LVL%d", i);
    s.SE_LVL[i] = integer(name, 0);
  }
  for (int i = 0; i < 4; ++i) {
    std::snprintf(name, sizeof name, "Vol%d", i + 1);
    // Vol1 to Vol4 default to the game's VOLUME1 to VOLUME4.
    s.Vol[i] = integer(name, config.VOLUME[i]);
  }
  s.FONTAA = integer("FONTAA", 0);
  s.FONTSIZE = integer("FONTSIZE", config.FONT_SIZE);
  s.FONTBold = integer("FONTBold", 0);
  s.PlayerName = text("PlayerName", config.DEFAULT_NAME);
  s.PlayerName2 = text("PlayerName2", config.DEFAULT_NAME2);
  s.LastSaveSlot = integer("LastSaveSlot", 0);
  for (int i = 0; i < 10; ++i) {
    // %02d gives the names GV00 to GV09.
    std::snprintf(name, sizeof name, "GV%02d", i);
    s.GV[i] = integer(name, 0);
  }
  s.TXBG_R = integer("TXBG_R", config.TXW_COLOR_R);
  s.TXBG_G = integer("TXBG_G", config.TXW_COLOR_G);
  s.TXBG_B = integer("TXBG_B", config.TXW_COLOR_B);
  s.TXBG_A = integer("TXBG_A", config.TXW_ALPHA);
  s.TXBG_A2 = integer("TXBG_A2", config.TXW_ALPHA2);
  s.TextExport = integer("TextExport", 0);
  s.SelfVoicing = integer("SelfVoicing", 0);

  // This runs after reading, so it changes a stored SMode of 0 as well as the default: when the
  // screen is at most 600 wide, 0 becomes 2, and any other SMode is kept.
  if (s.SMode == 0 && screenWidth <= 600) s.SMode = 2;
  return s;
}

}  // namespace glomix
