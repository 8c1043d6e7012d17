#pragma once
// The headless runner's input: one command a line, `#` starts a comment, times in virtual
// milliseconds.
//
//   wait MS            let MS of virtual time pass
//   move X Y           mouse move to stage pixel (X, Y)
//   click [X Y]        left button down and up (at the last position when X Y is left out)
//   rclick [X Y]       right button
//   press [X Y]        left button down only (release [X Y] lets it go): a drag is press, move, release
//   release [X Y]
//   wheel N            wheel by N notches (positive: up)
//   key NAME           key down, its character, key up
//   keydown NAME       key down only (keyup NAME releases it)
//   keyup NAME
//   until-wait [MS]    run until the script waits for the player (at most MS)
//   shot FILE          write the window image as PNG now
//   answer WORD        answer the yes/no panel on the stage at once, or else the next question
//                      box: ok, cancel, yes or no (default: ok / yes)
//   answer name NAME1 NAME2   what the next name dialog is filled with before "ＯＫ" (UTF-8)
//   answer slotname TEXT  what the next slot-name dialog is filled with before OK (UTF-8; the
//                      words of TEXT joined by single blanks)
//   answer setting NAME [VALUE]  a change the next settings dialog makes before it closes: a
//                      setting by its stored name (FONTSIZE 23, FontName IPAGothic), or the
//                      buttons Default and Voice
//   answer folder [DIR]  the folder dialog that asks for the authors' script folder at a
//                      developer-mode start takes DIR (the rest of the line); without DIR it is
//                      cancelled. Give it first in the input, one line for each time it asks
//   menu NAME          choose a menu item or tool button by its name (N14, SM01, SpeedButton3, ...)
//                      as a click on it would; a hidden or disabled item is not taken
//   save N             save the game to slot N (1-98) as the save list does
//   load N             load the game of slot N (1-99) as the load list does; an empty slot does nothing
//                      (save and load wait while the game is busy, e.g. still loading)
//   close              ask the main window to close, as its close button does
//   pad BUTTON         press a pad button: a, b, x, y, up, down, left, right, l1, r1, start, back
//   pad-hold BUTTON    hold it down (pad-release BUTTON lets go), e.g. l1 to skip
//   pad-release BUTTON
//   dev select NAME    developer mode: restart the game in script NAME through the script
//                      selector (Button3), as choosing it there does
//   dev set NAME VALUE developer mode: store VALUE in V000-V999 or S000-S999, or set (1) or
//                      clear (0) a bit of F, E, G (bank CG) or R, with the variable editor
//                      (Button2) as a press on the cell and the edit box do
//   dev edit LINE TEXT developer mode: in the script editor (Button1), line LINE of the running
//                      script's source becomes TEXT (the rest of the line, blanks kept)
//   dev save NOTE      in the script editor: save with the note NOTE (edit log, gz_data2.gmz);
//                      the game goes on in the reloaded script at the same line
//   dev restart-back N in the script editor: the game goes on N lines back ("10行前からスタート")
//                      Editor commands in a row, with nothing between them, share one opening.
#include <optional>

#include "app/focus.h"
#include <string>
#include <vector>

namespace glomix {

struct InputCommand {
  enum Kind { Wait, Move, Click, RightClick, Press, Release, Wheel, Key, KeyDown, KeyUp, UntilWait, Shot, Answer, Menu, Save,
              Load, Close, Dev, Pad, PadHold, PadRelease };
  Kind kind = Wait;
  int a = 0, b = 0;        // MS, X Y, N, slot
  bool hasPosition = false;
  bool hasLimit = false;   // until-wait with MS
  int keyCode = 0;         // virtual key; 0 when the key has none
  char keyChar = 0;        // the character a key press gives; 0 when none
  std::string text;        // shot file, answer word, menu item
  std::vector<std::string> words;  // a dialog's answer: the two names, or a setting and its value
  PadButton pad = PadButton::A;  // pad, pad-hold, pad-release
  int line = 0;
};

// Parses `source`. On a bad line returns nothing and sets `error` to "LINE: what is wrong".
std::optional<std::vector<InputCommand>> ParseInputScript(const std::string& source,
                                                          std::string* error);

// Looks up a key name of the grammar above; false for an unknown name.
bool LookUpKeyName(const std::string& name, int* keyCode, char* keyChar);

}  // namespace glomix
