/*
 * Checks and commits the player's two names. Each name is tested by the game's encoding: Shift-JIS
 * games need one to six two-byte characters, and UTF-8 games need well-formed text of one to six
 * characters with no control bytes. TForm2 holds the two edits. "ＯＫ" writes them into the script's
 * name slots, the settings and the user store. SetEditUtf8 converts desktop input for Shift-JIS
 * games. ShowNameDialog fills the edits, lets the host show them, then closes.
 */
#include "player/name_dialog.h"

#include "app/form1.h"
#include "platform/text_encoding.h"

namespace glomix {

bool IsFullWidthName(std::string_view sjis) {
  // The byte count alone rejects most bad input: empty, more than 12 bytes, or an odd length that
  // would leave a lone byte (a three-character name is 6 bytes).
  if (sjis.empty() || sjis.size() > 2 * kMaxNameChars || sjis.size() % 2 != 0) return false;
  for (size_t i = 0; i < sjis.size(); i += 2) {
    const auto lead = static_cast<uint8_t>(sjis[i]), trail = static_cast<uint8_t>(sjis[i + 1]);
    // Trail bytes must lie in 0x40-0xFC, with 0x7F excluded.
    if (!IsSjisLeadByte(lead) || trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
  }
  return true;
}

bool IsValidUtf8Name(std::string_view utf8) {
  // Malformed UTF-8 is refused before counting, so CountChars only sees well-formed text.
  if (utf8.empty() || FirstInvalidUtf8Byte(utf8) != std::string_view::npos) return false;
  if (CountChars(TextEncoding::Utf8, utf8) > static_cast<size_t>(kMaxNameChars)) return false;
  for (const char c : utf8) {
    // Only bytes below 0x20 and 0x7F are refused; every byte of a multibyte character is 0x80 or
    // above and passes.
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

namespace {
bool IsValidName(TextEncoding encoding, std::string_view name) {
  return encoding == TextEncoding::Utf8 ? IsValidUtf8Name(name) : IsFullWidthName(name);
}
}  // namespace

void TForm2::FormShow() {
  Edit1 = form_.Script.NameSlots[0];
  Edit2 = form_.Script.NameSlots[1];
  open_ = true;
}

void TForm2::Button2Click() {
  Edit1 = form_.Config.DEFAULT_NAME;
  Edit2 = form_.Config.DEFAULT_NAME2;
}

void TForm2::Button1Click() {
  auto& slots = form_.Script.NameSlots;
  const TextEncoding encoding = form_.Config.ENCODING;
  // A refused first name returns before the second is looked at, leaving open_ true.
  if (!IsValidName(encoding, Edit1)) {
    Edit1 = slots[0];
    return;
  }
  slots[0] = Edit1;
  form_.Settings.PlayerName = Edit1;
  // By now the first name is already committed.
  if (!IsValidName(encoding, Edit2)) {
    Edit2 = slots[1];
    return;
  }
  slots[1] = Edit2;
  form_.Settings.PlayerName2 = Edit2;
  // The store is written only once both names have passed.
  form_.UserStore.WriteSetting("PlayerName", form_.Settings.PlayerName);
  form_.UserStore.WriteSetting("PlayerName2", form_.Settings.PlayerName2);
  open_ = false;
}

bool TForm2::SetEditUtf8(int edit, std::string_view utf8) {
  if (form_.Config.ENCODING == TextEncoding::Utf8) {
    (edit == 1 ? Edit1 : Edit2) = std::string(utf8);  // checked by "ＯＫ" like any name
    return true;
  }
  std::string sjis;
  // On failure the edit keeps its earlier text.
  if (!Utf8ToSjisExact(utf8, &sjis)) {
    form_.host().ShowMessage(kNameNotConvertibleText, kNameDialogCaption, MessageIcon::Warning,
                             MessageButtons::Ok);
    return false;
  }
  (edit == 1 ? Edit1 : Edit2) = std::move(sjis);
  return true;
}

std::string TForm2::EditUtf8(int edit) const {
  return GameTextToUtf8(form_.Config.ENCODING, edit == 1 ? Edit1 : Edit2);
}

// The "setname" command shows the dialog modally; a host without one leaves the names as they are.
void TForm1::ShowNameDialog() {
  NameDialog.FormShow();
  host_.ShowNameDialog(NameDialog);
  // Clears open_ whatever the host did, so the dialog never stays marked open.
  NameDialog.Hide();
}

}  // namespace glomix
