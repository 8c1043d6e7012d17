#pragma once
// The name dialog (TForm2, "名前の変更"): the player's two names, asked for by the script command
// "setname". It is left only through "ＯＫ" with two valid names; each name is one to six
// full-width characters. The window itself belongs to the host, which shows this state modally.
#include <string>
#include <string_view>

namespace glomix {

class TForm1;

inline constexpr int kMaxNameChars = 6;
inline constexpr const char* kNameDialogCaption = "\x96\xBC\x91\x4F\x82\xCC\x95\xCF\x8D\x58";  // 名前の変更
// Told when a name holds a character that Shift-JIS cannot hold.
inline constexpr const char* kNameNotConvertibleText =
    "\x8E\x67\x97\x70\x82\xC5\x82\xAB\x82\xC8\x82\xA2\x95\xB6\x8E\x9A\x82\xAA\x8A\xDC\x82\xDC\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42";  // 使用できない文字が含まれています。

// One to six two-byte Shift-JIS characters: every character a lead byte followed by a valid
// trail byte, with no single byte left over at the end.
bool IsFullWidthName(std::string_view sjis);
// A name of a UTF-8 game: one to six characters of any script, well-formed, no control characters.
bool IsValidUtf8Name(std::string_view utf8);

class TForm2 {
 public:
  explicit TForm2(TForm1& form) : form_(form) {}

  std::string Edit1, Edit2;  // the two edits' texts (in the game's encoding): name slots 0 and 1

  bool IsOpen() const { return open_; }
  void FormShow();     // the edits take name slots 0 and 1
  void Button2Click();  // "デフォルト": the configured default names, nothing stored
  // "ＯＫ": takes the first name, then the second; a refused name is put back from its slot and
  // the dialog stays open (the first name is kept even when the second is refused).
  void Button1Click();
  void Hide() { open_ = false; }

  // What the player typed into edit 1 or 2, as the desktop gives it (UTF-8). Text that
  // Shift-JIS cannot hold is refused: the player is told and the edit keeps its text (false).
  bool SetEditUtf8(int edit, std::string_view utf8);
  // Edit 1 or 2's text as UTF-8, for the window.
  std::string EditUtf8(int edit) const;

 private:
  TForm1& form_;
  bool open_ = false;
};

}  // namespace glomix
