#pragma once
// The 70 script commands. A line that begins with '*' or '@' is matched against the keywords in
// table order; the first whose full text (a trailing blank included) begins the line wins, letter
// case ignored. So "end" also matches "endroll", and "exitgame" is tried before "exit".
#include <cstdint>
#include <string_view>

namespace glomix {

struct CommandEntry {
  const char* keyword;
  int argOffset;  // offset of the first argument byte from the prefix byte; -1 when none
  int result;     // 0 next line, 1 end the step; what the command returns unless it says otherwise
};

constexpr int kCommandCount = 70;
extern const CommandEntry kCommandTable[kCommandCount];

// Indices of the commands the engine refers to by name.
namespace Command {
constexpr int Gra = 0, Music = 1, Cv = 2, Go = 3, Clrb = 4, Select = 5, Clickmap = 6, Switch = 7,
              Chain = 8, WaitVEnd = 9, Spr = 10, Calc = 11, If = 12, Ptset = 13, Call = 14, End = 15,
              Mode = 16, Load = 17, GameInit = 18, Grb = 19, WinClose = 20, Special = 21,
              GameClr = 22, PartsLoad = 23, Movie = 24, Mark = 25, Bg = 26, Fix = 27, Sleep = 28,
              Seltree = 29, String = 30, Direct = 31, Save = 32, Break = 33, WinOpen = 34,
              Title = 35, Backto = 36, Map = 37, BgAnim = 38, Roll = 39, Anim = 40, Shake = 41,
              Cjmp = 42, SetName = 43, Ovr = 44, Viewer = 45, Se = 46, Seloop = 47, Seoff = 48,
              ExitGame = 49, Rec = 50, TwSet = 51, Exit = 52, Obj = 53, Sroll = 54, Scroll = 55,
              Kaisou = 56, Chgprm = 57, Cgfull = 58, Effect = 59, Vend = 60, Manpu = 61, Sprmv = 62,
              Efxanim = 63, Wipeset = 64, Config = 65, Web = 66, Char = 67, FadeIn = 68,
              FadeOut = 69;
}

// The index of the command that `text` (the line after its prefix byte) begins with; -1 when none.
int MatchCommand(const char* text);
// The nominal result of a command: what it returns when its subsystem has nothing to add.
int CommandResult(int index);
// The argument of `line` for command `index`: the text from its argument offset, or "" when the
// line is shorter or the command takes none.
const char* CommandArgument(int index, const char* line);
// A decimal number with an optional sign and leading blanks, stopping at the first non-digit;
// 0 when there is none. Values beyond 32 bits saturate.
int32_t ReadNumber(const char* text);
// The category 0-4 of an upper-cased effect name "SEH" + digit, whose switch is SE0-SE4; -1 for
// any other name.
int EffectCategory(std::string_view upperName);

}  // namespace glomix
