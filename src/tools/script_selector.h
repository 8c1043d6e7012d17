#pragma once
// The script selector: every script entry of the main script archive in a sorted list that a mask
// narrows, and the name chosen to restart the game in. Typing the mask shows the whole list again
// at once; the narrowed list follows about 700 ms after typing stops (the filter runs on the
// seventh tick of a 100 ms timer). The rules live here; a host shows them (the Qt dialog, or the
// headless runner's `dev select`).
//
// Names and the mask are Shift-JIS, as the archive holds them.
#include <string>
#include <string_view>
#include <vector>

namespace glomix {

// True when `mask` occurs in Shift-JIS `name` starting at a character, so that a mask never
// matches the second byte of a two-byte character.
bool ContainsAtCharacter(std::string_view name, std::string_view mask);

// The list's order of Shift-JIS names: symbols ('_' of "_CONFIG" among them) first, then digits,
// then letters without regard to case, then kana and kanji by their codes.
bool ListsBefore(std::string_view a, std::string_view b);

class TForm5 {
 public:
  static constexpr int kTimerIntervalMs = 100;
  static constexpr int kFilterDelayTicks = 6;  // the filter runs on the tick after this many

  // Opens the selector on the archive's names (upper case, file order). The mask is kept from the
  // last opening and narrows the list at the next tick. Nothing is chosen yet.
  void FormShow(const std::vector<std::string>& archiveNames);
  bool IsOpen() const { return open_; }

  // The mask box. A new non-empty text shows the whole list again and starts the delay; clearing
  // the box leaves the list as it is.
  const std::string& Edit1() const { return mask_; }
  void Edit1Change(std::string_view maskSjis);
  void Timer1Timer();
  bool FilterPending() const { return filterPending_; }

  const std::vector<std::string>& ListBox1() const { return shown_; }  // what the list shows
  const std::vector<std::string>& ListBox2() const { return all_; }    // the whole sorted list
  int ItemIndex() const { return selected_; }  // -1 when no line is selected
  void Select(int row);
  // Selects the shown line with this name (letter case ignored); false when none is shown.
  bool SelectName(std::string_view nameSjis);

  // "Executre" or a double click: chooses the selected name and closes; with no line selected
  // nothing happens and the selector stays open.
  void Button1Click();
  void ListBox1DblClick() { Button1Click(); }
  // The close button, or closing by the window's border: no choice.
  void BitBtn1Click();
  void FormClose() { BitBtn1Click(); }

  // The chosen name; empty when the selector closed without a choice.
  const std::string& SelectorResult() const { return result_; }

 private:
  void RunFilter();

  bool open_ = false;
  std::string mask_;
  std::vector<std::string> all_, shown_;
  int selected_ = -1;
  bool filterPending_ = false;
  int filterTicks_ = 0;
  std::string result_;
};

}  // namespace glomix
