/*
 * Builds the menus from a fixed table of items in display order and answers lookups by item name,
 * ignoring letter case. Each item names its parent; a parent that is not itself an item, such as
 * "MainMenu1", is a top-level menu. Enable, Show and Check bump a revision counter only when a
 * flag really changes, so a caller can compare revisions before and after a batch of changes to
 * decide whether to redraw.
 */
#include "app/menus.h"

#include <strings.h>

namespace glomix {
namespace {

// Lengths are compared first, so strncasecmp only ever sees two views of the same size.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

struct ItemDesign {
  const char* name;
  const char* caption;
  const char* parent;
  bool visible;
  bool submenu;
};

// Every item in the order the menus show them.
constexpr ItemDesign kDesign[] = {
    // The menu bar.
    {"N12", "終了", "MainMenu1", true, true},
    {"N14", "ゲーム終了", "N12", true, false},
    {"N15", "タイトルへ", "N12", true, false},
    {"N1", "次シーンへ", "N12", false, false},  // shown while a recollection is replayed
    {"N2", "回想終了", "N12", false, false},    // shown while a scene is replayed
    {"N20", "ロード", "MainMenu1", true, false},
    {"N21", "セーブ", "MainMenu1", true, false},
    {"N22", "制御", "MainMenu1", false, true},
    {"N23", "スキップ", "N22", true, false},
    {"N24", "バックログ", "N22", true, false},
    {"N25", "オート", "N22", true, false},
    {"N27", "ウィンドウ消去", "N22", true, false},
    {"N26", "設定", "MainMenu1", true, false},
    {"N28", "読み上げ(R)", "MainMenu1", true, false},  // self-voicing on and off
    // The right-click menu.
    {"SM01", "自動送り", "PopupMenu3", true, false},
    {"SM02", "スキップ", "PopupMenu3", true, false},
    {"N4", "ログ", "PopupMenu3", true, false},
    {"SM04", "ウィンドウ消去", "PopupMenu3", true, false},
    {"SM05", "直前の音声を再生", "PopupMenu3", true, false},
    {"N5", "クイックロード", "PopupMenu3", true, false},
    {"N8", "クイックセーブ", "PopupMenu3", true, false},
    {"N9", "ロード", "PopupMenu3", true, false},
    {"N10", "セーブ", "PopupMenu3", true, false},
    {"N13", "設定", "PopupMenu3", true, false},
    {"N17", "タイトルへ戻る", "PopupMenu3", true, false},
    {"N18", "終了", "PopupMenu3", true, false},
    {"SM06", "読み上げ(R)", "PopupMenu3", true, false},
    // The tool strip's "終了" menu.
    {"N6", "終了", "PopupMenu1", true, false},
    {"N7", "タイトルへ戻る", "PopupMenu1", true, false},
    {"N19", "回想終了", "PopupMenu1", false, false},
    // The tool strip of full screen.
    {"SpeedButton1", "終了", "Panel1", true, false},
    {"SpeedButton4", "ロード", "Panel1", true, false},
    {"SpeedButton3", "セーブ", "Panel1", true, false},
    {"SpeedButton2", "設定", "Panel1", true, false},
    {"SpeedButton5", "Window モード", "Panel1", true, false},
    // The developer area: hidden unless the program runs in developer mode.
    {"Button1", "Script Editor", "DevArea", true, false},
    {"Button2", "Flag Editor", "DevArea", false, false},
    {"Button3", "Script Selector", "DevArea", true, false},
    {"CheckBox3", "編集有効", "DevArea", false, false},
};

}  // namespace

// Every item starts enabled and unchecked; only its visibility comes from the table.
MenuModel::MenuModel() {
  for (const ItemDesign& d : kDesign) {
    items_.push_back({d.name, d.caption, d.parent, true, d.visible, d.submenu});
  }
}

// Linear scan that returns the first match, so a lookup costs one pass over the table.
const MenuItem* MenuModel::Find(std::string_view name) const {
  for (const MenuItem& item : items_) {
    if (SameName(item.name, name)) return &item;
  }
  return nullptr;
}

MenuItem* MenuModel::FindMutable(std::string_view name) {
  return const_cast<MenuItem*>(Find(name));
}

// Children are returned in table order, which is the order the menus show them.
std::vector<const MenuItem*> MenuModel::Children(std::string_view parent) const {
  std::vector<const MenuItem*> out;
  for (const MenuItem& item : items_) {
    if (SameName(item.parent, parent)) out.push_back(&item);
  }
  return out;
}

// Climbs the parent chain until a parent name is not an item. For example, "N23" lies under "N22",
// which the table leaves hidden, so "N23" stays unavailable until "N22" is shown.
bool MenuModel::Available(std::string_view name) const {
  for (const MenuItem* item = Find(name); item; item = Find(item->parent)) {
    if (!item->enabled || !item->visible) return false;
  }
  // The loop also ends at once for an unknown name, so this check makes that case false.
  return Find(name) != nullptr;
}

// For "N23", this goes from "N22" to "MainMenu1", which is not an item, and returns "MainMenu1".
// An unknown name gives an empty string.
std::string MenuModel::RootOf(std::string_view name) const {
  const MenuItem* item = Find(name);
  if (!item) return {};
  while (const MenuItem* parent = Find(item->parent)) item = parent;
  return item->parent;
}

// Unknown names are skipped. A name listed twice changes state and bumps the revision only once.
void MenuModel::Enable(std::initializer_list<const char*> names, bool enabled) {
  for (const char* name : names) {
    MenuItem* item = FindMutable(name);
    if (item && item->enabled != enabled) {
      item->enabled = enabled;
      ++revision_;
    }
  }
}

void MenuModel::Show(std::initializer_list<const char*> names, bool visible) {
  for (const char* name : names) {
    MenuItem* item = FindMutable(name);
    if (item && item->visible != visible) {
      item->visible = visible;
      ++revision_;
    }
  }
}

void MenuModel::Check(const char* name, bool checked) {
  MenuItem* item = FindMutable(name);
  if (item && item->checked != checked) {
    item->checked = checked;
    ++revision_;
  }
}

}  // namespace glomix
