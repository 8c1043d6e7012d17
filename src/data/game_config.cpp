// The "_config" section: lines "KEY:value", the value's fields separated by ',' or ':'.
#include "data/game_config.h"

#include <algorithm>
#include <charconv>

#include "data/archive.h"

namespace glomix {
namespace {

// Every ',' and ':' splits, and empty fields are kept, so there is always one more field than
// separators: "3,,F80" gives "3", "" and "F80", and an empty value gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view value) {
  // ',' and ':' are never the second byte of a Shift-JIS character, so a byte split is safe.
  std::vector<std::string_view> fields;
  size_t start = 0;
  // Letting i reach size() itself closes the last field, which has no separator after it.
  for (size_t i = 0; i <= value.size(); ++i) {
    if (i == value.size() || value[i] == ',' || value[i] == ':') {
      fields.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

// A decimal field; blanks around the number are allowed, an empty field is 0. Anything else is
// 0 and a problem.
int32_t DecimalField(std::string_view text, std::string* problem) {
  // Only spaces and tabs are trimmed, so any other blank left in makes the field fail as not
  // decimal.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return 0;
  std::string_view digits = text;
  // from_chars takes only '-', so one leading '+' is dropped first; a lone "+" leaves nothing and
  // fails the digits.empty() test below.
  if (digits.front() == '+') digits.remove_prefix(1);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // This rejects a number out of int32_t range (from_chars reports it through ec), trailing text
  // such as "12px", and an empty number; in each case the field reads as 0.
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
    // Only the first problem of a line is kept, so a line with several bad fields reports the
    // earliest one.
    if (problem && problem->empty()) *problem = "not a decimal number: \"" + std::string(text) + "\"";
    return 0;
  }
  return value;
}

// A field past the end reads as empty, which DecimalField turns into 0, so a key given fewer
// numbers than it holds gets zeros for the rest.
std::string_view Field(const std::vector<std::string_view>& fields, size_t i) {
  return i < fields.size() ? fields[i] : std::string_view();
}

// Writes exactly `count` numbers into `out`, which must point at that many int32_t; extra fields
// on the line are ignored.
void ReadInts(const std::vector<std::string_view>& fields, int32_t* out, size_t count, std::string* problem) {
  for (size_t i = 0; i < count; ++i) out[i] = DecimalField(Field(fields, i), problem);
}

// Layout keys name stage pixels: numbers alternate horizontal and vertical (x, y or width,
// height), and a single number (a line pitch, a count of lines, a point size) is kept within
// the stage's height. Values beyond the stage are brought to its edge, so that no later sum or
// product of them can overflow.
constexpr int32_t kStageWidthPixels = 800, kStageHeightPixels = 600;

// The limit depends on position: a lone number or an odd index is vertical (600), and an even
// index in a longer list is horizontal (800). "900,-5,10,700" for a four-number key becomes 800,
// 0, 10, 600.
int32_t ClampToStage(int32_t value, size_t index, size_t count) {
  const int32_t limit = count == 1 || index % 2 == 1 ? kStageHeightPixels : kStageWidthPixels;
  return std::clamp(value, 0, limit);
}

// Text keys take the first field as a string, Ints keys read `count` decimals unchanged, and
// Layout keys read them and then clamp each with ClampToStage.
enum class KeyKind { Text, Ints, Layout };
struct KeyRule {
  const char* key;
  KeyKind kind;
  size_t count;
  // Returns the address of the member inside the given GameConfig. ApplyConfigLine casts it to
  // std::string* for Text and to `count` consecutive int32_t otherwise, so each rule's kind and
  // count must match the member's real type.
  void* (*field)(GameConfig&);
};

#define GLOMIX_TEXT(member, name) \
  KeyRule{name, KeyKind::Text, 1, [](GameConfig& c) -> void* { return &c.member; }}
#define GLOMIX_INT(member) \
  KeyRule{#member, KeyKind::Ints, 1, [](GameConfig& c) -> void* { return &c.member; }}
// The count is taken from the std::array's size, so an array key always fills every element.
#define GLOMIX_INTS(member, name) \
  KeyRule{name, KeyKind::Ints, std::tuple_size_v<decltype(GameConfig::member)>, \
          [](GameConfig& c) -> void* { return c.member.data(); }}
#define GLOMIX_LAYOUT(member, name) \
  KeyRule{name, KeyKind::Layout, std::tuple_size_v<decltype(GameConfig::member)>, \
          [](GameConfig& c) -> void* { return c.member.data(); }}
#define GLOMIX_LAYOUT_NUMBER(member) \
  KeyRule{#member, KeyKind::Layout, 1, [](GameConfig& c) -> void* { return &c.member; }}

// Searched in order by the upper-cased key, and the first exact match wins. NAME, ENCODING and
// CFG_GRA are handled before this table and need no rule here.
const KeyRule kKeyRules[] = {
    GLOMIX_TEXT(TITLE, "TITLE"), GLOMIX_TEXT(MAKER, "MAKER"), GLOMIX_TEXT(MAKER_REG, "MAKER_REG"),
    GLOMIX_TEXT(GAME_ID, "GAME_ID"), GLOMIX_TEXT(DEFAULT_NAME, "DEFAULT_NAME"),
    GLOMIX_TEXT(DEFAULT_NAME2, "DEFAULT_NAME2"), GLOMIX_TEXT(DEFAULT_NAME3, "DEFAULT_NAME3"),
    GLOMIX_TEXT(DEFAULT_NAME4, "DEFAULT_NAME4"),
    GLOMIX_INT(TXW_OFS_X), GLOMIX_INT(TXW_OFS_Y), GLOMIX_INT(TXW_SIZE_X), GLOMIX_INT(TXW_SIZE_Y),
    GLOMIX_INT(TXW_COLOR_R), GLOMIX_INT(TXW_COLOR_G), GLOMIX_INT(TXW_COLOR_B),
    GLOMIX_INT(TXW_ALPHA), GLOMIX_INT(TXW_ALPHA2),
    GLOMIX_TEXT(FONT_NAME, "FONT_NAME"), GLOMIX_INT(FONT_SIZE),
    GLOMIX_INT(SELECT_Y_POS), GLOMIX_INT(SELECT_Y_PITCH), GLOMIX_INT(SELECT_EXPAND),
    GLOMIX_INT(CLICK_WAIT_OFS_X), GLOMIX_INT(CLICK_WAIT_OFS_Y), GLOMIX_INT(CLICK_WAIT_SIZE_X),
    GLOMIX_INT(CLICK_WAIT_SIZE_Y), GLOMIX_INT(CLICK_WAIT_PAT), GLOMIX_INT(CLICK_WAIT_TIMING),
    GLOMIX_INT(NP_OFS_X), GLOMIX_INT(NP_OFS_Y), GLOMIX_INT(NP_SZ_X), GLOMIX_INT(NP_SZ_Y),
    GLOMIX_INT(TX_OFS_X), GLOMIX_INT(TX_OFS_Y), GLOMIX_INT(TX_PITCH_X), GLOMIX_INT(TX_PITCH_Y),
    GLOMIX_INT(MOJI_MAX_X), GLOMIX_INT(MOJI_MAX_Y),
    GLOMIX_INT(TX2_OFS_X), GLOMIX_INT(TX2_OFS_Y), GLOMIX_INT(TX2_PITCH_X), GLOMIX_INT(TX2_PITCH_Y),
    GLOMIX_INT(MOJI_MAX2_X), GLOMIX_INT(MOJI_MAX2_Y), GLOMIX_INT(WORD_WRAP), GLOMIX_INT(PROPORTIONAL),
    GLOMIX_INT(GZD_GRA), GLOMIX_INT(GZD_GJP), GLOMIX_INT(GZD_GDT), GLOMIX_INT(GZD_WAV),
    GLOMIX_INT(GZD_OGG), GLOMIX_INT(GZD_SE), GLOMIX_INT(GZD_ANIM),
    KeyRule{"VOLUME1", KeyKind::Ints, 1, [](GameConfig& c) -> void* { return &c.VOLUME[0]; }},
    KeyRule{"VOLUME2", KeyKind::Ints, 1, [](GameConfig& c) -> void* { return &c.VOLUME[1]; }},
    KeyRule{"VOLUME3", KeyKind::Ints, 1, [](GameConfig& c) -> void* { return &c.VOLUME[2]; }},
    KeyRule{"VOLUME4", KeyKind::Ints, 1, [](GameConfig& c) -> void* { return &c.VOLUME[3]; }},
    GLOMIX_INT(TACHI_TYPE),
    GLOMIX_LAYOUT(CFG_WM_WIN, "CFG_WM_WIN"), GLOMIX_LAYOUT(CFG_WM_FULL, "CFG_WM_FULL"),
    GLOMIX_LAYOUT(CFG_GM_NORMAL, "CFG_GM_NORMAL"), GLOMIX_LAYOUT(CFG_GM_FAST, "CFG_GM_FAST"),
    GLOMIX_LAYOUT(CFG_TM_NORMAL, "CFG_TM_NORMAL"), GLOMIX_LAYOUT(CFG_TM_FAST, "CFG_TM_FAST"),
    GLOMIX_LAYOUT(CFG_MS_STOP, "CFG_MS_STOP"), GLOMIX_LAYOUT(CFG_MS_NONE, "CFG_MS_NONE"),
    GLOMIX_LAYOUT(CFG_MW_SCENE, "CFG_MW_SCENE"), GLOMIX_LAYOUT(CFG_MW_LOG, "CFG_MW_LOG"),
    GLOMIX_LAYOUT(CFG_CLOSE, "CFG_CLOSE"), GLOMIX_LAYOUT(CFG_DETAIL, "CFG_DETAIL"),
    GLOMIX_LAYOUT(CFG_DEFAULT, "CFG_DEFAULT"), GLOMIX_LAYOUT(CFG_VOL_BAR, "CFG_VOL_BAR"),
    GLOMIX_TEXT(CFG_VOL_KNOB, "CFG_VOL_KNOB"),
    KeyRule{"CFG_VOL1", KeyKind::Layout, 2, [](GameConfig& c) -> void* { return c.CFG_VOL[0].data(); }},
    KeyRule{"CFG_VOL2", KeyKind::Layout, 2, [](GameConfig& c) -> void* { return c.CFG_VOL[1].data(); }},
    KeyRule{"CFG_VOL3", KeyKind::Layout, 2, [](GameConfig& c) -> void* { return c.CFG_VOL[2].data(); }},
    KeyRule{"CFG_VOL4", KeyKind::Layout, 2, [](GameConfig& c) -> void* { return c.CFG_VOL[3].data(); }},
    GLOMIX_LAYOUT(CFG_VOL_DEFAULT, "CFG_VOL_DEFAULT"), GLOMIX_LAYOUT(CFG_VOL_CVTEST, "CFG_VOL_CVTEST"),
    GLOMIX_LAYOUT(CFG_AUTO, "CFG_AUTO"), GLOMIX_TEXT(CFG_AUTO_KNOB, "CFG_AUTO_KNOB"),
    GLOMIX_LAYOUT(CFG_RIGHT_CLICK, "CFG_RIGHT_CLICK"), GLOMIX_LAYOUT(CFG_HSE, "CFG_HSE"),
    GLOMIX_LAYOUT(CFG_SOUND, "CFG_SOUND"), GLOMIX_LAYOUT(CFG_SHASEL_SIZE, "CFG_SHASEL_SIZE"),
    GLOMIX_LAYOUT(CFG_SHASEL1, "CFG_SHASEL1"), GLOMIX_LAYOUT(CFG_SHASEL2, "CFG_SHASEL2"),
    GLOMIX_LAYOUT(CFG_SHASEL3, "CFG_SHASEL3"),
    GLOMIX_INT(PANEL_USE), GLOMIX_INTS(PANEL_BASE, "PANEL_BASE"), GLOMIX_INTS(PANEL_YES, "PANEL_YES"),
    GLOMIX_INTS(PANEL_NO, "PANEL_NO"),
    GLOMIX_LAYOUT(LOG_BAR, "LOG_BAR"), GLOMIX_LAYOUT(LOG_BAR_INSIDE, "LOG_BAR_INSIDE"),
    GLOMIX_LAYOUT(LOG_BAR_UP, "LOG_BAR_UP"), GLOMIX_LAYOUT(LOG_BAR_DOWN, "LOG_BAR_DOWN"),
    GLOMIX_LAYOUT(LOG_WINDOW, "LOG_WINDOW"),
    GLOMIX_LAYOUT_NUMBER(LOG_FONTSIZE), GLOMIX_LAYOUT_NUMBER(LOG_PITCH), GLOMIX_LAYOUT_NUMBER(LOG_LINES),
};

#undef GLOMIX_TEXT
#undef GLOMIX_INT
#undef GLOMIX_INTS
#undef GLOMIX_LAYOUT
#undef GLOMIX_LAYOUT_NUMBER

// Turns one colour character into a byte: a digit or A-F gives its value times 16 ('8' gives 128,
// 'F' gives 240), 'G' gives 255, and anything else gives 0.
int ColorByte(char c) {
  if (c >= '0' && c <= '9') return (c - '0') * 16;
  if (c >= 'A' && c <= 'F') return (c - 'A' + 10) * 16;
  if (c == 'G') return 255;
  return 0;
}

}  // namespace

// Characters 0, 1 and 2 are red, green and blue, packed with red in the lowest byte; a missing
// character counts as 0. "F80" gives R 240, G 128, B 0, which is 0x0080F0.
uint32_t SpeakerColor(std::string_view field) {
  if (field.empty()) return 0xFFFFFF;
  const std::string upper = UpperCaseSjis(field);
  auto at = [&](size_t i) { return i < upper.size() ? ColorByte(upper[i]) : 0; };
  return static_cast<uint32_t>(at(2)) << 16 | static_cast<uint32_t>(at(1)) << 8 | static_cast<uint32_t>(at(0));
}

// Returns false only for END. Every other line, understood or not, returns true so the section
// goes on, and a later line for the same key overwrites an earlier one.
bool ApplyConfigLine(std::string_view line, GameConfig* config, std::string* problem) {
  std::string scratch;
  // The scratch string lets the code below write problems without checking for null each time.
  if (!problem) problem = &scratch;
  problem->clear();
  // END is tested before the comment checks and is matched against the whole upper-cased line, so
  // "end" also stops the section but "END:" does not.
  if (UpperCaseSjis(line) == "END") return false;
  if (line.empty() || line.front() == ';' || line.front() == '*') return true;
  const size_t colon = line.find(':');
  // A line with no ':' has no key and is skipped without a problem.
  if (colon == std::string_view::npos) return true;
  // Only the key is upper-cased and the value keeps its spelling. Everything after the first ':'
  // is the value, and further colons inside it split fields.
  const std::string key = UpperCaseSjis(line.substr(0, colon));
  const std::string_view value = line.substr(colon + 1);
  const std::vector<std::string_view> fields = SplitFields(value);

  if (key == "NAME") {
    const int32_t number = DecimalField(Field(fields, 0), problem);
    // A non-decimal number has already become 0 with its problem set, so it lands on speaker 0;
    // only a parsed number outside the table is refused.
    if (number < 0 || number >= kSpeakerCount) {
      *problem = "speaker number outside 0-59: " + std::to_string(number);
      return true;
    }
    // Defined is set even when the name and colour fields are empty, which tells a slot named in
    // the section apart from an untouched one.
    SpeakerEntry& speaker = config->NAME[number];
    speaker.Name = std::string(Field(fields, 1));
    speaker.Color = SpeakerColor(Field(fields, 2));
    speaker.Defined = true;
    return true;
  }
  // Names are compared after upper-casing. An unknown name keeps the previous encoding and records
  // a problem.
  if (key == "ENCODING") {
    const std::string name = UpperCaseSjis(Field(fields, 0));
    if (name == "UTF-8" || name == "UTF8") config->ENCODING = TextEncoding::Utf8;
    else if (name == "SHIFT-JIS" || name == "SHIFT_JIS" || name == "SJIS") config->ENCODING = TextEncoding::ShiftJis;
    else *problem = "unknown text encoding: \"" + std::string(Field(fields, 0)) + "\"";
    return true;
  }
  // CFG_GRA holds two strings, a shape no KeyRule kind covers, so it is filled by hand; a missing
  // field gives an empty name.
  if (key == "CFG_GRA") {
    config->CFG_GRA[0] = std::string(Field(fields, 0));
    config->CFG_GRA[1] = std::string(Field(fields, 1));
    return true;
  }
  for (const KeyRule& rule : kKeyRules) {
    if (key != rule.key) continue;
    void* target = rule.field(*config);
    if (rule.kind == KeyKind::Text) {
      *static_cast<std::string*>(target) = std::string(Field(fields, 0));
    } else {
      // Ints and Layout both treat the target as `count` consecutive int32_t.
      int32_t* numbers = static_cast<int32_t*>(target);
      ReadInts(fields, numbers, rule.count, problem);
      // Clamping comes after reading, so a bad number already turned into 0 stays 0.
      if (rule.kind == KeyKind::Layout) {
        for (size_t i = 0; i < rule.count; ++i) numbers[i] = ClampToStage(numbers[i], i, rule.count);
      }
    }
    return true;
  }
  return true;  // a key the engine does not know
}

// Walks the image one NUL-terminated line at a time, applies each line, and records any problem
// with the line's text in front.
void ParseConfigSection(std::string_view image, GameConfig* config, std::vector<std::string>* problems) {
  size_t position = 0;
  while (position < image.size()) {
    // Like ReadTableLine: the NUL-terminated text at the position, then past its NUL.
    size_t end = image.find('\0', position);
    // A last line without a NUL runs to the end of the image.
    if (end == std::string_view::npos) end = image.size();
    const std::string_view line = image.substr(position, end - position);
    // Stepping past the NUL means consecutive NULs give empty lines, which ApplyConfigLine skips.
    position = end + 1;
    std::string problem;
    const bool goOn = ApplyConfigLine(line, config, &problem);
    // A line with a problem has still been applied. The END line never produces a problem, because
    // ApplyConfigLine clears it and returns before parsing.
    if (!problem.empty() && problems) problems->push_back(std::string(line) + ": " + problem);
    // Stops right after END, so anything behind it in the image is ignored.
    if (!goOn) break;
  }
}

}  // namespace glomix
