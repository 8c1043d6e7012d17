#include "extras/slot_name_dialog.h"

#include "platform/text_encoding.h"

namespace glomix {

void TForm6::FormShow() {
  remembered_ = Edit1;
  open_ = true;
}

void TForm6::BitBtn1Click() {
  if (Edit1.size() > kSlotNameMaxBytes) {
    Edit1 = Encoding == TextEncoding::Utf8 ? CutAtCharBoundary(Encoding, Edit1, kSlotNameMaxBytes)
                                           : CutSjis(Edit1, kSlotNameMaxBytes);
  }
  open_ = false;
}

void TForm6::BitBtn2Click() {
  Edit1 = remembered_;
  open_ = false;
}

void TForm6::SetEditUtf8(std::string_view utf8) {
  // At most 36 characters, counted as the edit counts them (code points of UTF-8).
  size_t end = 0;
  for (int chars = 0; end < utf8.size() && chars < kSlotNameEditMaxLength; ++chars) {
    ++end;
    while (end < utf8.size() && (static_cast<uint8_t>(utf8[end]) & 0xC0) == 0x80) ++end;
  }
  if (Encoding == TextEncoding::Utf8) {
    Edit1 = GameTextToUtf8(Encoding, utf8.substr(0, end));  // malformed bytes become U+FFFD
    return;
  }
  // One '?' for each character Shift-JIS cannot hold, however many bytes it took in UTF-8.
  Edit1.clear();
  for (size_t at = 0; at < end;) {
    size_t next = at + 1;
    while (next < end && (static_cast<uint8_t>(utf8[next]) & 0xC0) == 0x80) ++next;
    const std::string_view character = utf8.substr(at, next - at);
    const std::string sjis = Utf8ToSjis(character);
    Edit1 += sjis.find('?') != std::string::npos && character != "?" ? std::string("?") : sjis;
    at = next;
  }
}

}  // namespace glomix
