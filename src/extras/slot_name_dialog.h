#pragma once
// The slot-name dialog (TForm6, "回想スロット"): the name of a recollection record slot. OK keeps
// at most 24 bytes of the text (twelve full-width characters, cut at a whole character), Cancel puts back the text it
// was shown with; the window's close box cancels as Cancel does. The window itself belongs to
// the host, which shows this state modally; the caller reads Edit1 afterwards.
#include <string>
#include <string_view>

#include "text/char_encoding.h"

namespace glomix {

inline constexpr const char* kSlotNameDialogCaption = "\x89\xF1\x91\x7A\x83\x58\x83\x8D\x83\x62\x83\x67";  // 回想スロット
// 回想スロットに名前を付けます（全角12文字まで）
inline constexpr const char* kSlotNameDialogText =
    "\x89\xF1\x91\x7A\x83\x58\x83\x8D\x83\x62\x83\x67\x82\xC9\x96\xBC\x91\x4F\x82\xF0\x95\x74\x82\xAF"
    "\x82\xDC\x82\xB7\x81\x69\x91\x53\x8A\x70\x82\x50\x82\x51\x95\xB6\x8E\x9A\x82\xDC\x82\xC5\x81\x6A";
inline constexpr int kSlotNameEditMaxLength = 36;  // characters the edit takes
inline constexpr size_t kSlotNameMaxBytes = 24;

class TForm6 {
 public:
  std::string Edit1;  // in the game's encoding
  TextEncoding Encoding = TextEncoding::ShiftJis;  // the game's; set before the dialog is shown

  bool IsOpen() const { return open_; }
  void FormShow();     // remembers the text it is shown with
  void BitBtn1Click();  // OK
  void BitBtn2Click();  // Cancel
  void FormClose() { open_ = false; }  // closed without OK or Cancel: the text stays as it is
  // What the player typed, as the desktop gives it (UTF-8); in a Shift-JIS game characters
  // Shift-JIS cannot hold become '?'. The edit keeps at most its 36 characters.
  void SetEditUtf8(std::string_view utf8);
  std::string EditUtf8() const { return GameTextToUtf8(Encoding, Edit1); }  // for the desktop's edit

 private:
  std::string remembered_;
  bool open_ = false;
};

}  // namespace glomix
