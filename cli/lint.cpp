/*
 * Checks a packed game's scripts and picture entries for what would misbehave at play time,
 * without running anything. Linter first loads every script entry, with gz_data2.gmz shadowing
 * gz_data.gmz, splits each into NUL-ended lines, and gathers its labels, the MAP table and the
 * names of scripts played by `roll`. It then lints one script at a time: current_ and lineNumber_
 * say where each Error or Warning lands in problems_. LintPictureEntries decodes every picture
 * entry across the cores afterwards. LintGame first builds a source tree into a temporary folder
 * when one is given.
 */
#include "lint.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

#include "gfx/picture.h"
#include "data/config_section.h"
#include "gmz_commands.h"
#include "parallel_jobs.h"
#include "text/char_encoding.h"
#include "script/command_table.h"
#include "script/script_image.h"
#include "script/script_state.h"

namespace glomix::gmz {
namespace fs = std::filesystem;

namespace {

// A line of 2048 text bytes is reported; one of 2047 passes.
constexpr size_t kMaxLineBytes = 2047;       // the line buffer holds 2048 bytes with the NUL
constexpr size_t kMaxEntryBytes = 262144;    // the script buffer

// Entries read as tables, not run: their lines are not commands.
bool IsTableEntry(const std::string& upperName) {
  static const std::set<std::string> kTables = {"VIEW", "VIEW_1", "VIEW_2", "MAP", "SYS_FLASHBAK",
                                                "SELTREE", "MAPCTRL", "SROLL"};
  // A name starting with '_' counts as a table whatever follows; an empty name matches only if the
  // set held it, which it does not.
  return (!upperName.empty() && upperName[0] == '_') || kTables.count(upperName) > 0;
}

// One NUL-ended line of a script image. next is one past the ending NUL, so for a last line with
// no NUL it is image.size() + 1, which LoadScripts uses to tell such a line apart.
struct ScriptLine {
  std::string text;  // without the NUL
  int32_t position = 0;
  // For the image "ab\0c": "ab" has position 0 and next 3; "c" has position 3 and next 5, past the
  // 4-byte image.
  int32_t next = 0;  // position after the NUL
};

// Letter case as label searches ignore it: every byte a-z, a Shift-JIS trail byte too.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

struct Script {
  std::string name;
  std::vector<uint8_t> image;
  std::vector<ScriptLine> lines;
  // The names of its label lines (':' and the name, ended by a NUL), upper-cased: what the
  // engine's label search finds, without walking the image for every jump to it.
  std::unordered_set<std::string> labels;
  ImageView View() const { return {image.data(), static_cast<int32_t>(image.size())}; }
};

// Every NUL ends a line, so two NULs in a row give an empty line. A NUL as the last byte adds no
// empty line after it, because the loop stops when start reaches the size. An empty image gives no
// lines.
std::vector<ScriptLine> SplitLines(const std::vector<uint8_t>& image) {
  std::vector<ScriptLine> lines;
  size_t start = 0;
  while (start < image.size()) {
    size_t end = start;
    while (end < image.size() && image[end] != 0) ++end;
    ScriptLine line;
    line.text.assign(image.begin() + start, image.begin() + end);
    line.position = static_cast<int32_t>(start);
    line.next = static_cast<int32_t>(end + 1);
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Offset of the first byte that is not well-formed Shift-JIS; npos when all are.
size_t FirstBadSjisByte(std::string_view text) {
  // Single bytes below 0x80 and half-width katakana 0xA1–0xDF stand alone. Any other byte must be
  // a lead byte followed by a trail in 0x40–0xFC other than 0x7F; the offset returned is that of
  // the lead. A lead as the last byte is reported at its own offset.
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
    if (!IsSjisLeadByte(b)) return i;
    if (i + 1 >= text.size()) return i;
    const uint8_t trail = static_cast<uint8_t>(text[i + 1]);
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return i;
    ++i;
  }
  return std::string_view::npos;
}

std::string UntilAny(std::string_view text, std::string_view stops) {
  // find_first_of gives npos when no stop byte occurs, and min clamps it so the whole text is
  // returned.
  return std::string(text.substr(0, std::min(text.find_first_of(stops), text.size())));
}

// Always yields at least one field, and separators side by side yield empty fields. For example
// "a,,b" gives "a", "", "b", and an empty text gives one empty field.
std::vector<std::string> SplitAny(std::string_view text, std::string_view separators) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t end = text.find_first_of(separators, start);
    fields.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

// A script archive that is there but whose index cannot be read: the engine refuses to start on it.
std::vector<LintProblem> DamagedScriptArchives(const ArchiveSet& archives) {
  std::vector<LintProblem> problems;
  for (const auto& [index, name] : {std::pair{&archives.Data, "gz_data.gmz"}, std::pair{&archives.Data2, "gz_data2.gmz"}}) {
    if (index->Damaged) problems.push_back({name, 0, true, "the index is cut short or damaged; the game will not start"});
  }
  return problems;
}

class Linter {
 public:
  // The text encoding is read once from the game configuration in the archives and decides, for
  // every line, whether UTF-8 or Shift-JIS is checked.
  Linter(const ArchiveSet& archives, fs::path gameFolder)
      : archives_(archives), gameFolder_(std::move(gameFolder)), encoding_(ReadGameConfigurationFrom(archives).ENCODING) {}

  // LoadScripts must come first: LintScript relies on scriptByName_, mapTable_ and staffRolls_ for
  // every script. problems_ is moved out, so Run gives its problems only once.
  std::vector<LintProblem> Run() {
    LoadScripts();
    for (const Script& script : scripts_) LintScript(script);
    return std::move(problems_);
  }

 private:
  void LoadScripts() {
    std::set<std::string> seen;
    // gz_data2.gmz is read before gz_data.gmz, so an upper-cased name already in `seen` is
    // skipped. A patched entry therefore shadows its namesake, and a repeated name inside one
    // archive keeps its first entry.
    for (const ArchiveIndex* index : {&archives_.Data2, &archives_.Data}) {
      for (int i = 0; i < index->Count; ++i) {
        const std::string name = UpperCaseSjis(index->Names[i]);
        if (!seen.insert(name).second) continue;
        Script script;
        script.name = index->Names[i];
        // An entry that cannot be read is reported and not added, so a later chain, call or roll
        // to it reports that there is no such script.
        if (!ReadScriptEntry(*index, i, &script.image)) {
          Report(script.name, 1, true, "entry cannot be read");
          continue;
        }
        script.lines = SplitLines(script.image);
        for (const ScriptLine& line : script.lines) {
          // Only a line that really ends in a NUL counts as a label. A ':' line at the very end of
          // an image without a NUL is not recorded.
          const bool endsInNul = static_cast<size_t>(line.next) <= script.image.size();
          if (endsInNul && !line.text.empty() && line.text[0] == ':') script.labels.insert(UpperAscii(line.text.substr(1)));
        }
        // The map stores an index rather than a pointer because scripts_ is still growing here,
        // and pushes may move its elements.
        scriptByName_[name] = scripts_.size();
        scripts_.push_back(std::move(script));
      }
    }
    // mapTable_ is taken only after every push, so the pointer into scripts_ stays valid for the
    // rest of the run.
    const auto map = scriptByName_.find("MAP");
    if (map != scriptByName_.end()) mapTable_ = &scripts_[map->second];
    // A staff roll's script is a timed list of its own commands, named by the `roll` that plays it.
    for (const Script& script : scripts_) {
      for (const ScriptLine& line : script.lines) {
        const std::string& text = line.text;
        // Every loaded script is searched, tables included, for a '*' or '@' line whose command is
        // roll. The played name ends at a space or CR and is stored upper-cased.
        if (text.empty() || (text[0] != '*' && text[0] != '@') || MatchCommand(text.c_str() + 1) != Command::Roll) continue;
        staffRolls_.insert(UpperCaseSjis(UntilAny(CommandArgument(Command::Roll, text.c_str()), " \r")));
      }
    }
  }

  void Report(const std::string& script, int line, bool error, std::string message) {
    problems_.push_back({script, line, error, std::move(message)});
  }

  const Script* FindScript(std::string_view name) const {
    const auto it = scriptByName_.find(UpperCaseSjis(name));
    return it == scriptByName_.end() ? nullptr : &scripts_[it->second];
  }

  // Size and encoding are checked for every script, tables and staff rolls too. Only then do
  // tables and staff-roll scripts return early, since their lines are not commands, block braces
  // or story text.
  void LintScript(const Script& script) {
    current_ = &script;
    if (script.image.size() > kMaxEntryBytes) {
      Error(1, "entry is " + std::to_string(script.image.size()) + " bytes; a script holds at most " +
                   std::to_string(kMaxEntryBytes));
    }
    for (size_t i = 0; i < script.lines.size(); ++i) {
      const std::string& text = script.lines[i].text;
      lineNumber_ = static_cast<int>(i) + 1;
      if (text.size() > kMaxLineBytes) {
        Error("line is " + std::to_string(text.size()) + " bytes; a line holds at most " +
              std::to_string(kMaxLineBytes));
      }
      if (encoding_ == TextEncoding::Utf8) {
        const size_t bad = FirstInvalidUtf8Byte(text);
        // bad is 0-based, so the first byte of a line is reported as byte 1.
        if (bad != std::string_view::npos) Error("not UTF-8 at byte " + std::to_string(bad + 1) + " (drawn as U+FFFD)");
      } else {
        const size_t bad = FirstBadSjisByte(text);
        if (bad != std::string_view::npos) Error("not Shift-JIS at byte " + std::to_string(bad + 1));
      }
    }
    if (IsTableEntry(UpperCaseSjis(script.name)) || staffRolls_.count(UpperCaseSjis(script.name))) return;

    // Depth is not counted: only the line of the first '{' is kept while one is open, and any '}'
    // sets it back to 0. With "{", "}", "}", the second '}' is reported as having no open block.
    int openBlockLine = 0;  // the first '{' line of the open unnamed construct; 0 when none
    std::set<std::string> namedBlocks;  // names of "{:name" lines and named switches seen so far
    for (size_t i = 0; i < script.lines.size(); ++i) {
      const ScriptLine& line = script.lines[i];
      lineNumber_ = static_cast<int>(i) + 1;
      if (line.text.empty()) continue;
      const char first = line.text[0];
      if (first == '*' || first == '@') {
        LintCommand(line.text, line.next, &namedBlocks);
      } else if (first == '{' && line.text.size() > 1 && line.text[1] == ':') {
        const std::string name = UntilAny(std::string_view(line.text).substr(2), "(");
        namedBlocks.insert(UpperCaseSjis(name));
        if (FindBlockEnd(script.View(), line.next, name) == kNotFound)
          Error("block {:" + name + " has no }:" + name + " after it");
      } else if (first == '{') {
        if (openBlockLine == 0) openBlockLine = lineNumber_;
      } else if (first == '}' && line.text.size() > 1 && line.text[1] == ':') {
        const std::string name = line.text.substr(2);
        // A closing named line only needs its name, letter case ignored, to have been opened on an
        // earlier line of this script, by "{:name" or a named switch.
        if (!namedBlocks.count(UpperCaseSjis(name))) Error("}:" + name + " closes no block");
      } else if (first == '}') {
        if (openBlockLine == 0) Error("} without an open block");
        openBlockLine = 0;
      } else if (std::string_view(":;!>=\\~+").find(first) == std::string_view::npos) {
        LintInlinePictureTags(line.text);  // a line of story text
      }
    }
    // An unnamed block still open at the end is reported at the line that opened it.
    if (openBlockLine != 0) {
      lineNumber_ = openBlockLine;
      Error("{ without a closing }");
    }
  }

  void Error(int line, std::string message) { Report(current_->name, line, true, std::move(message)); }
  void Error(std::string message) { Error(lineNumber_, std::move(message)); }
  void Warning(std::string message) { Report(current_->name, lineNumber_, false, std::move(message)); }

  // `line` holds the prefix byte at 0; `after` is the position of the next line.
  void LintCommand(const std::string& line, int32_t after, std::set<std::string>* namedBlocks) {
    // The command word starts after the '*' or '@' prefix byte. An unknown one is quoted up to its
    // first space, and nothing else on the line is checked.
    const int index = MatchCommand(line.c_str() + 1);
    if (index < 0) {
      Error("unknown command \"" + UntilAny(std::string_view(line).substr(1), " ") + "\"");
      return;
    }
    const std::string_view arg = CommandArgument(index, line.c_str());
    switch (index) {
      case Command::Go:
        CheckLabel(*current_, std::string(arg), "go");
        break;
      case Command::If:
        LintIf(line, after, namedBlocks);
        break;
      case Command::Chain:
      case Command::Call:
        LintScriptJump(index == Command::Chain ? "chain" : "call", arg);
        break;
      case Command::Roll:
        // The played script is named by the argument up to a space or CR, the same cut LoadScripts
        // uses to record staff rolls.
        if (FindScript(UntilAny(arg, " \r")) == nullptr) Error("roll: no script " + UntilAny(arg, " \r"));
        break;
      case Command::Switch:
        // An unnamed switch needs a plain '}' after it. A named one registers its name, so a later
        // "}:name" counts as closing something, and needs that closing line somewhere after it.
        if (arg.empty()) {
          CheckClosingBrace(after, "switch");
        } else {
          namedBlocks->insert(UpperCaseSjis(arg));
          if (FindBlockEnd(current_->View(), after, arg) == kNotFound)
            Error("switch " + std::string(arg) + " has no }:" + std::string(arg) + " after it");
        }
        break;
      case Command::Select:
        CheckClosingBrace(after, "select");
        break;
      case Command::Clickmap:
        CheckClickMap(std::string(arg));
        CheckClosingBrace(after, "clickmap");
        break;
      case Command::Gra:
      case Command::Grb: {
        const std::string name = UntilAny(arg, " ,]");
        // Only names starting with A or B, in either case, are looked up as pictures; any other
        // name is passed over.
        if (!name.empty() && (name[0] == 'A' || name[0] == 'a' || name[0] == 'B' || name[0] == 'b'))
          CheckPicture(name);
        break;
      }
      case Command::Bg:
        CheckStagePicture(UntilAny(arg, " ,]"));
        break;
      case Command::Spr:
      case Command::Char:
        // Fields are split at ',' and ':'. Empty fields, "-", '#' fields and fields starting with
        // a digit are not picture names.
        for (const std::string& field : SplitAny(arg, ",:")) {
          if (field.empty() || field == "-" || field[0] == '#' || (field[0] >= '0' && field[0] <= '9')) continue;
          CheckPicture(field);
        }
        break;
      case Command::Ovr: {
        const std::string name = UntilAny(arg, " ,");
        // OFF in any letter case is not a picture name; any other first word is looked up.
        if (!EqualsIgnoringCase(name, "OFF")) CheckPicture(name);
        break;
      }
      case Command::PartsLoad: {
        // One stage picture, or two separated by the first comma; each goes through the
        // stage-picture filter.
        const size_t comma = arg.find(',');
        CheckStagePicture(std::string(arg.substr(0, comma)));
        if (comma != std::string_view::npos) CheckStagePicture(std::string(arg.substr(comma + 1)));
        break;
      }
      case Command::Wipeset:
        CheckPicture(std::string(arg));
        break;
      case Command::Direct:
        CheckPicture(UntilAny(arg, ","));
        break;
      case Command::Movie:
        CheckMovie(std::string(arg));
        break;
      case Command::Se:
      case Command::Seloop:
      case Command::Cv:
        CheckSound(std::string(arg));
        break;
      case Command::Music: {
        // Only a positive number is checked. It names the entry "M" plus at least two digits: 7
        // gives "M07", 123 gives "M123". The 16-byte buffer holds any int32 in this form.
        const int32_t number = ReadNumber(std::string(arg).c_str());
        if (number > 0) {
          char name[16];
          std::snprintf(name, sizeof name, "M%02d", static_cast<int>(number));
          if (archives_.Bgm.FindEntry(name) < 0) Error("music " + std::to_string(number) + ": no entry " + name);
        }
        break;
      }
      default:
        break;
    }
  }

  // Text lines change the stage through "[gra NAME]", "[spr NAME]" (both as the command gra) and
  // "[bg PICTURES]". Characters are walked as the typing walks them, so a second byte is never a '['.
  void LintInlinePictureTags(const std::string& text) {
    // A byte below 0x20 or above 0x7E is taken as the first of two, so the byte after it is
    // skipped. A Shift-JIS trail that equals '[' (0x5B) is therefore never read as the start of a
    // tag.
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t c = static_cast<uint8_t>(text[i]);
      if (c < 0x20 || c >= 0x7F) {
        ++i;
        continue;
      }
      if (c != '[') continue;
      const std::string_view tag = std::string_view(text).substr(i + 1);
      const auto argumentAfter = [&](size_t length) {
        // Skips the tag word and one byte after it, then takes the text up to ']'. For "[gra A01]"
        // the tag is "gra A01]", and argumentAfter(3) gives "A01".
        return tag.size() > length ? UntilAny(tag.substr(length + 1), "]") : std::string();
      };
      const auto startsWith = [&](std::string_view word) {
        return tag.size() >= word.size() && EqualsIgnoringCase(tag.substr(0, word.size()), word);
      };
      if (startsWith("gra") || startsWith("spr")) {
        const std::string name = UntilAny(argumentAfter(3), " ,");
        if (!name.empty() && (name[0] == 'A' || name[0] == 'a' || name[0] == 'B' || name[0] == 'b')) CheckPicture(name);
      } else if (startsWith("bg")) {
        CheckStagePicture(UntilAny(argumentAfter(2), " ,"));
      }
    }
  }

  // "if (condition) action": an action line is checked as a line of its own, anything else is a label.
  void LintIf(const std::string& line, int32_t after, std::set<std::string>* namedBlocks) {
    // The action starts at the first non-space after the first ')'. A command there is linted with
    // the same next position and named blocks. An action starting with '!' is not checked.
    // Anything else, an empty rest included, is taken as a label of the current script.
    const size_t close = line.find(')');
    if (close == std::string::npos) {
      Error("if without ')'");
      return;
    }
    size_t p = close + 1;
    while (p < line.size() && line[p] == ' ') ++p;
    if (p < line.size() && (line[p] == '*' || line[p] == '@')) {
      LintCommand(line.substr(p), after, namedBlocks);
    } else if (p >= line.size() || line[p] != '!') {
      CheckLabel(*current_, line.substr(p), "if");
    }
  }

  void LintScriptJump(const char* command, std::string_view arg) {
    // Only call warns about a '$' argument and stops. A chain whose argument starts with '$' goes
    // on to the lookup by name below.
    if (!arg.empty() && arg[0] == '$') {
      if (std::string(command) == "call") {
        Warning("call " + std::string(arg) + ": the script is named at run time and is not checked");
        return;
      }
    }
    const std::string name = UntilAny(arg, " :");
    std::string label;
    bool hasLabel = false;
    // "EV01:START" gives the script "EV01" and the label "START". If a space comes before any ':',
    // the name stops there and no label is checked.
    if (name.size() < arg.size() && arg[name.size()] == ':') {
      hasLabel = true;
      label = std::string(arg.substr(name.size() + 1));
    }
    const Script* target = FindScript(name);
    if (target == nullptr) {
      Error(std::string(command) + ": no script " + name);
      return;
    }
    if (hasLabel) CheckLabel(*target, label, command);
  }

  void CheckLabel(const Script& script, const std::string& label, const char* command) {
    // Labels were stored through UpperAscii, so the lookup folds case the same way. The message
    // names the script only when it differs from the one being linted.
    if (script.labels.count(UpperAscii(label))) return;
    if (&script == current_) {
      Error(std::string(command) + ": no label :" + label);
    } else {
      Error(std::string(command) + ": no label :" + label + " in " + script.name);
    }
  }

  void CheckClosingBrace(int32_t after, const char* command) {
    // The search starts at the line after the command, in the current script's image.
    if (SkipBlock(current_->View(), after, '}') == kNotFound) Error(std::string(command) + " has no } after it");
  }

  void CheckClickMap(const std::string& name) {
    if (mapTable_ == nullptr) {
      Error("clickmap " + name + ": there is no map table");
      return;
    }
    const std::vector<uint8_t>& table = mapTable_->image;
    // The MAP table's raw bytes are scanned for any ':' whose following bytes, for the name's
    // length, equal the name with letter case ignored. Line boundaries are not considered.
    for (size_t p = 0; p < table.size(); ++p) {
      if (table[p] != ':' || p + 1 + name.size() > table.size()) continue;
      if (EqualsIgnoringCase(std::string_view(reinterpret_cast<const char*>(&table[p + 1]), name.size()), name)) return;
    }
    Error("clickmap " + name + ": not in the map table");
  }

  // A stage picture argument: "#" composite and "S" colours are not pictures.
  void CheckStagePicture(const std::string& pictureSource) {
    // An empty argument, a '#' composite or an S/s colour is not a picture, so it is not looked
    // up.
    if (pictureSource.empty() || pictureSource[0] == '#' || pictureSource[0] == 'S' || pictureSource[0] == 's') return;
    CheckPicture(pictureSource);
  }

  void CheckPicture(const std::string& name) {
    if (name.empty()) return;
    if (!PictureExists(archives_, UpperCaseSjis(name))) Error("no picture " + name);
  }

  // A movie is a file of its own in the game folder, never outside it.
  void CheckMovie(const std::string& name) {
    fs::path file;
    // With no game folder the check is skipped. Otherwise the name must resolve to an existing
    // file inside that folder.
    if (!gameFolder_.empty() && !ExistingFileInside(gameFolder_, name, &file)) {
      Error("movie " + name + ": no such file in the game folder");
    }
  }

  // What plays a sound by name: the voice archives, then the effect archives.
  void CheckSound(const std::string& name) {
    if (name.empty()) return;
    const std::string upper = UpperCaseSjis(name);
    // Voice archives are searched before effect archives, and the first index holding the
    // upper-cased name ends the search.
    for (const ArchiveIndex& index : archives_.Ogg)
      if (index.FindEntry(upper) >= 0) return;
    for (const ArchiveIndex& index : archives_.Se)
      if (index.FindEntry(upper) >= 0) return;
    Error("no sound " + name);
  }

  const ArchiveSet& archives_;
  const fs::path gameFolder_;
  const TextEncoding encoding_;
  std::vector<Script> scripts_;
  // Upper-cased entry name to its index in scripts_; also used by FindScript, which upper-cases
  // the name it is asked for.
  std::map<std::string, size_t> scriptByName_;
  const Script* mapTable_ = nullptr;
  std::set<std::string> staffRolls_;  // upper-cased names of the scripts `roll` plays
  const Script* current_ = nullptr;
  int lineNumber_ = 0;
  std::vector<LintProblem> problems_;
};

// Picture entries the engine cannot show: bytes that do not lie inside their archive file, or a
// picture that does not decode. Every entry is decoded, the way play would load it, spread over the
// cores. Reported against the archive, line 0, in index order.
void LintPictureEntries(const ArchiveSet& archives, std::vector<LintProblem>* problems) {
  // Collects an (archive, entry) pair for the JPEG archive and the three bitmap archives, skipping
  // any with no file name. Each job writes only faults[n] and always returns true, so `unused`
  // never receives an error. The results are then reported in collection order, whichever thread
  // finished first.
  struct Entry {
    const ArchiveIndex* index;
    int position;
  };
  std::vector<Entry> entries;
  for (const ArchiveIndex* index : {&archives.Gjp, &archives.Gra[0], &archives.Gra[1], &archives.Gra[2]}) {
    if (index->FileName.empty()) continue;
    for (int i = 0; i < index->Count; ++i) entries.push_back({index, i});
  }
  std::vector<std::string> faults(entries.size());
  std::string unused;
  RunJobs(int(entries.size()), CoreCount(), [&](int n, std::string*) {
    const ArchiveIndex& index = *entries[n].index;
    const int i = entries[n].position;
    std::error_code ec;
    const uint64_t fileSize = fs::file_size(index.FileName, ec);
    // If the archive's size cannot be read, the entry gets no fault.
    if (ec) return true;
    const int64_t offset = index.Offsets[i], size = index.Sizes[i];
    // Negative values, or an end past the file, are reported before any decode is tried. The sum
    // is done in uint64_t from values already known not to be negative.
    if (offset < 0 || size < 0 || uint64_t(offset) + uint64_t(size) > fileSize) {
      faults[n] = "the entry (offset " + std::to_string(offset) + ", size " + std::to_string(size) +
                  ") lies outside the archive (" + std::to_string(fileSize) + " bytes)";
      return true;
    }
    // Entries of the JPEG archive decode as JPEG; entries of the three bitmap archives as
    // compressed bitmaps.
    const PictureSource source = &index == &archives.Gjp ? PictureSource::Jpeg : PictureSource::CompressedBitmap;
    Surface picture;
    std::string why;
    if (!ReadPictureAt({source, &index, i}, picture, &why)) faults[n] = why + "; play would show nothing for it";
    return true;
  }, &unused);
  for (size_t n = 0; n < entries.size(); ++n) {
    if (faults[n].empty()) continue;
    const ArchiveIndex& index = *entries[n].index;
    problems->push_back({fs::path(index.FileName).filename().string(), 0, true,
                         "picture " + index.Names[entries[n].position] + ": " + faults[n]});
  }
}

}  // namespace

std::string FormatLintProblem(const LintProblem& problem) {
  const std::string where = problem.line > 0 ? problem.script + ":" + std::to_string(problem.line) : problem.script;
  return where + ": " + (problem.error ? "error" : "warning") + ": " + problem.message;
}

std::vector<LintProblem> LintArchiveSet(const ArchiveSet& archives, const fs::path& gameFolder) {
  // Script problems come first, then picture entry problems, appended to the same list.
  std::vector<LintProblem> problems = Linter(archives, gameFolder).Run();
  LintPictureEntries(archives, &problems);
  return problems;
}

bool LintGame(const fs::path& folder, std::vector<LintProblem>* problems, std::string* error) {
  fs::path packed = folder;
  fs::path built;
  // A folder with the manifest is a source tree: it is built into a fresh folder made by mkdtemp,
  // which rewrites the X's of `pattern` in place. That folder is removed both when the build fails
  // and at the end.
  if (fs::exists(folder / kManifestName)) {
    char pattern[] = "/tmp/gmz-lint-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      *error = "cannot create a temporary folder";
      return false;
    }
    built = packed = pattern;
    if (!BuildGame(folder, built, error)) {
      std::error_code ec;
      fs::remove_all(built, ec);
      return false;
    }
  }
  ArchiveSet archives;
  OpenScriptArchiveSet(packed, &archives);
  OpenArchiveSet(packed, {}, "", &archives, [](const fs::path&) { return false; });
  // A damaged archive counts as present even when its file name is empty, so it is still reported
  // rather than treated as missing.
  const bool hasScripts = !archives.Data.FileName.empty() || !archives.Data2.FileName.empty() ||
                          archives.Data.Damaged || archives.Data2.Damaged;
  if (hasScripts) {
    *problems = DamagedScriptArchives(archives);
    // Movies are looked for in the folder that was given, not in the temporary build.
    for (LintProblem& p : LintArchiveSet(archives, folder)) problems->push_back(std::move(p));
  }
  if (!built.empty()) {
    std::error_code ec;
    fs::remove_all(built, ec);
  }
  // The error is set only after the temporary folder is removed, and only when neither script
  // archive was found.
  if (!hasScripts) *error = "no gz_data.gmz or gz_data2.gmz in " + folder.string();
  return hasScripts;
}

}  // namespace glomix::gmz
