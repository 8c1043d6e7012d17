/*
 * Turns the text of a headless input script into InputCommand records, one for each line that
 * holds any words, and resolves key names into a key code and a typed character. Each line loses
 * everything from its first '#', is split into blank-separated words, and its first word chooses
 * the command kind. The remaining words fill the numbers a and b, text, words, the key fields or
 * the pad button, with hasPosition and hasLimit marking optional arguments that were given. The
 * first bad line ends the parse with no commands and an error "N: message" naming that 1-based
 * line.
 */
#include "platform/headless/input_script.h"

#include <cctype>
#include <sstream>

#include "platform/host.h"

namespace glomix {
namespace {

// Accepts only a whole word that is a base-10 integer from -1000000000 to 1000000000: "12x" fails
// because pos stops short of the end, and the exceptions std::stol throws for non-numeric or too
// large text become false.
bool ParseInt(const std::string& word, int* value) {
  if (word.empty()) return false;
  size_t pos = 0;
  try {
    long v = std::stol(word, &pos, 10);
    if (pos != word.size() || v < -1000000000L || v > 1000000000L) return false;
    *value = static_cast<int>(v);
    return true;
  } catch (...) {
    return false;
  }
}

// The line after its first `count` words and the one blank that ends them, trailing blanks
// removed: a text given whole, its own blanks kept.
std::string RestAfterWords(const std::string& line, int count) {
  // Each pass skips the blanks before a word, then stops on the blank after it. For "dev edit 12
  // hi  there " with count 3, at lands on the blank after "12", and the rest is "hi  there". A
  // line with no more than count words gives an empty text.
  size_t at = 0;
  for (int k = 0; k < count; ++k) {
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
    if (at == std::string::npos) return "";
  }
  if (at < line.size()) ++at;  // the one blank that ends the last word
  std::string rest = line.substr(at);
  // When the rest is all blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so erase
  // clears the whole string.
  rest.erase(rest.find_last_not_of(" \t\r") + 1);
  return rest;
}

}  // namespace

bool LookUpKeyName(const std::string& name, int* keyCode, char* keyChar) {
  struct Named { const char* name; int code; char ch; };
  // Each name maps to a key code and to the character that key types, where 0 means the key types
  // none.
  static const Named kNamed[] = {
      {"Return", Key::Return, '\r'}, {"Escape", Key::Escape, 27}, {"Space", Key::Space, ' '},
      {"Tab", Key::Tab, '\t'},       {"BackSpace", Key::BackSpace, '\b'}, {"Left", Key::Left, 0},
      {"Right", Key::Right, 0},      {"Up", Key::Up, 0},          {"Down", Key::Down, 0},
      {"Shift", Key::Shift, 0},      {"Control", Key::Control, 0},
  };
  for (const Named& n : kNamed) {
    if (name == n.name) {
      *keyCode = n.code;
      *keyChar = n.ch;
      return true;
    }
  }
  // "F1" to "F12" are counted on from Key::F1, so F5 gives Key::F1 + 4. A bare "F" is one
  // character and is handled further down as a letter.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    if (ParseInt(name.substr(1), &n) && n >= 1 && n <= 12) {
      *keyCode = Key::F1 + n - 1;
      *keyChar = 0;
      return true;
    }
  }
  // A single printable character types itself. A letter's code is its upper-case form, so 'a'
  // gives 'A', a digit's code is the digit itself, and any other sign gets code 0.
  if (name.size() == 1 && std::isgraph(static_cast<unsigned char>(name[0]))) {
    char c = name[0];
    *keyChar = c;
    if (std::isalpha(static_cast<unsigned char>(c))) *keyCode = std::toupper(static_cast<unsigned char>(c));
    else if (std::isdigit(static_cast<unsigned char>(c))) *keyCode = c;
    else *keyCode = 0;
    return true;
  }
  return false;
}

std::optional<std::vector<InputCommand>> ParseInputScript(const std::string& source,
                                                          std::string* error) {
  std::vector<InputCommand> commands;
  std::istringstream in(source);
  std::string line;
  int lineNumber = 0;
  // The error pointer may be null. Returning std::nullopt from here converts to the empty optional
  // that the function returns.
  auto fail = [&](const std::string& what) {
    if (error) *error = std::to_string(lineNumber) + ": " + what;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    // Cutting at the first '#' also shortens the line that RestAfterWords reads below, so a dev
    // edit or dev save text can never contain '#'.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    InputCommand c;
    c.line = lineNumber;
    const std::string& verb = w[0];
    const size_t args = w.size() - 1;
    // A wait must be 0 or more, but a wheel amount may be negative.
    if (verb == "wait" || verb == "wheel") {
      c.kind = verb == "wait" ? InputCommand::Wait : InputCommand::Wheel;
      if (args != 1 || !ParseInt(w[1], &c.a)) return fail(verb + " needs one number");
      if (c.kind == InputCommand::Wait && c.a < 0) return fail("wait needs a time of 0 or more");
    } else if (verb == "move") {
      c.kind = InputCommand::Move;
      if (args != 2 || !ParseInt(w[1], &c.a) || !ParseInt(w[2], &c.b)) return fail("move needs X Y");
      c.hasPosition = true;
    } else if (verb == "click" || verb == "rclick" || verb == "press" || verb == "release") {
      c.kind = verb == "click" ? InputCommand::Click
               : verb == "rclick" ? InputCommand::RightClick
               : verb == "press" ? InputCommand::Press : InputCommand::Release;
      // These four commands take either X and Y, which sets hasPosition, or no arguments at all.
      if (args == 2) {
        if (!ParseInt(w[1], &c.a) || !ParseInt(w[2], &c.b)) return fail(verb + " needs X Y or nothing");
        c.hasPosition = true;
      } else if (args != 0) {
        return fail(verb + " needs X Y or nothing");
      }
    } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
      c.kind = verb == "key" ? InputCommand::Key
               : verb == "keydown" ? InputCommand::KeyDown : InputCommand::KeyUp;
      if (args != 1 || !LookUpKeyName(w[1], &c.keyCode, &c.keyChar)) {
        return fail("unknown key name" + (args == 1 ? " '" + w[1] + "'" : std::string()));
      }
    } else if (verb == "until-wait") {
      c.kind = InputCommand::UntilWait;
      if (args == 1) {
        if (!ParseInt(w[1], &c.a) || c.a < 0) return fail("until-wait takes a time of 0 or more");
        c.hasLimit = true;
      } else if (args != 0) {
        return fail("until-wait takes at most one time");
      }
    } else if (verb == "shot") {
      c.kind = InputCommand::Shot;
      if (args != 1) return fail("shot needs one file name");
      c.text = w[1];
    } else if (verb == "answer") {
      c.kind = InputCommand::Answer;
      // For every answer, text keeps the second word and words keeps the words after it. A name
      // answer needs exactly two names, a slotname answer needs at least one word, a folder answer
      // takes any number of words including none, and a setting answer takes a name and an
      // optional value. A bare "answer" skips every args >= 1 test and fails in the last branch
      // before w[1] is ever read.
      if (args >= 1 && w[1] == "name") {
        if (args != 3) return fail("answer name needs two names");
      } else if (args >= 1 && w[1] == "slotname") {
        if (args < 2) return fail("answer slotname needs the slot's name");
      } else if (args >= 1 && w[1] == "folder") {
        // The folder dialog: a folder (the rest of the line), or nothing for cancel.
      } else if (args >= 1 && w[1] == "setting") {
        if (args != 2 && args != 3) return fail("answer setting needs a name and perhaps a value");
      } else if (args != 1 || (w[1] != "ok" && w[1] != "cancel" && w[1] != "yes" && w[1] != "no")) {
        return fail("answer needs ok, cancel, yes, no, name, slotname, setting or folder");
      }
      c.text = w[1];
      c.words.assign(w.begin() + 2, w.end());
    } else if (verb == "menu") {
      c.kind = InputCommand::Menu;
      if (args != 1) return fail("menu needs one item name");
      c.text = w[1];
    } else if (verb == "save" || verb == "load") {
      const bool saving = verb == "save";
      c.kind = saving ? InputCommand::Save : InputCommand::Load;
      const int last = saving ? 98 : 99;  // slot 99 is the quick save's, loaded but not saved to here
      if (args != 1 || !ParseInt(w[1], &c.a) || c.a < 1 || c.a > last) {
        return fail(verb + " needs a slot from 1 to " + std::to_string(last));
      }
    } else if (verb == "dev") {
      c.kind = InputCommand::Dev;
      // A select or set command keeps its words as split. An edit needs a line number of 1 or
      // more, and a save needs nothing more; both keep the rest of the raw line with its inner
      // blanks, after three and two words respectively. A restart-back needs an N of 0 or more.
      if ((args == 2 && w[1] == "select") || (args == 3 && w[1] == "set")) {
        c.text = w[1];
        c.words.assign(w.begin() + 2, w.end());
      } else if (args >= 2 && w[1] == "edit" && ParseInt(w[2], &c.a) && c.a >= 1) {
        c.text = w[1];
        c.words = {RestAfterWords(line, 3)};
      } else if (args >= 1 && w[1] == "save") {
        c.text = w[1];
        c.words = {RestAfterWords(line, 2)};
      } else if (args == 2 && w[1] == "restart-back" && ParseInt(w[2], &c.a) && c.a >= 0) {
        c.text = w[1];
      } else {
        return fail("dev needs select NAME, set NAME VALUE, edit LINE TEXT, save NOTE or restart-back N");
      }
    } else if (verb == "pad" || verb == "pad-hold" || verb == "pad-release") {
      c.kind = verb == "pad" ? InputCommand::Pad : verb == "pad-hold" ? InputCommand::PadHold : InputCommand::PadRelease;
      if (args != 1 || !PadButtonFromName(w[1], &c.pad)) {
        return fail(verb + " needs a button: a, b, x, y, up, down, left, right, l1, r1, start or back");
      }
    } else if (verb == "close") {
      c.kind = InputCommand::Close;
      if (args != 0) return fail("close takes nothing");
    } else {
      return fail("unknown command '" + verb + "'");
    }
    commands.push_back(std::move(c));
  }
  return commands;
}

}  // namespace glomix
