#pragma once
// The main window's menus as data: the menu bar `MainMenu1`, the right-click menu `PopupMenu3`,
// the tool strip `Panel1` of full screen and its "終了" menu `PopupMenu1`. Every item is kept by
// its name with its caption and its enabled and visible state; the engine decides those states
// (TForm1::RefreshMenus) and the host only draws them and reports which item was chosen.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace glomix {

struct MenuItem {
  std::string name;     // "N14", "SM01", "SpeedButton3", ...
  std::string caption;  // UTF-8, as the desktop shows it
  std::string parent;   // "MainMenu1", "PopupMenu3", "PopupMenu1", "Panel1" or a submenu's name
  bool enabled = true;
  bool visible = true;
  bool submenu = false;  // opens a list of its own items instead of acting
  bool checked = false;  // a check box's tick (CheckBox3)
};

class MenuModel {
 public:
  MenuModel();

  const std::vector<MenuItem>& Items() const { return items_; }
  // The item of that name (letter case ignored), or nullptr.
  const MenuItem* Find(std::string_view name) const;
  // The items directly under `parent`, in their order.
  std::vector<const MenuItem*> Children(std::string_view parent) const;
  // True when the item can be chosen: it and every menu above it are enabled and visible.
  bool Available(std::string_view name) const;
  // The top-level menu an item belongs to ("MainMenu1", "PopupMenu3", ...).
  std::string RootOf(std::string_view name) const;

  void Enable(std::initializer_list<const char*> names, bool enabled);
  void Show(std::initializer_list<const char*> names, bool visible);
  void Check(const char* name, bool checked);

  // Counts changes, so a host redraws only when something changed.
  uint64_t Revision() const { return revision_; }

 private:
  MenuItem* FindMutable(std::string_view name);
  std::vector<MenuItem> items_;
  uint64_t revision_ = 0;
};

}  // namespace glomix
