#pragma once
// The recollection screen (`kaisou`): the scenes the player has reached, listed by tab and page
// from the scene file "sys_flashbak", and ten record slots of up to 25 scenes each that the
// player fills by drag and drop and plays in a row. Reached scenes are bits of bank R, marked when
// play loads a scene's script; a scene replays from its script "k_" + name. The slots and their
// names live in "kaiso.dat" (SaveData::Recollection). While the screen is open ScreenMode is 8
// and TForm1 routes the pointer and the timer here.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/focus.h"
#include "extras/scene_replay.h"
#include "extras/slot_name_dialog.h"
#include "gfx/picture_cache.h"
#include "gfx/surface.h"
#include "platform/host.h"
#include "script/script_image.h"
#include "script/variable_banks.h"
#include "text/char_encoding.h"

namespace glomix {

class GlyphRenderer;
class TForm1;
struct RecollectionData;

constexpr int kRecollectionTabs = 8, kRecollectionPagesPerTab = 8;
constexpr int kRecollectionCells = 150;
constexpr int kSlotRowsUsed = 25;

// Hover codes.
namespace RecollectionElement {
constexpr int None = 0, FirstCell = 1, FirstSlotRow = 200, FirstAction = 300, FirstSlotButton = 400;
}

// The scene file read into tabs and the list of entries (labels, headings and scenes).
struct RecollectionList {
  std::vector<std::string> titles;   // the label or heading line, or the scene's title
  std::vector<std::string> scripts;  // the scene's script name; empty for labels and headings
  std::array<std::array<std::string, kRecollectionPagesPerTab>, kRecollectionTabs> tabs;  // ":" + label
  std::array<int, kRecollectionTabs> pageCounts{};
  int tabCount = 0;
  bool loaded = false;

  // An entry number that names a scene of the list; anything else (0, a label, beyond the list,
  // a number read from a damaged file) is no scene.
  bool IsScene(int32_t entry) const {
    return entry > 0 && static_cast<size_t>(entry) < scripts.size() && !scripts[entry].empty();
  }
};

// Reads the scene file's lines (upper-cased) into a list.
RecollectionList ReadRecollectionList(ImageView file);
// Marks the scene whose script is `upperName` and the closest heading above it.
void MarkRecollectionReached(const RecollectionList& list, std::string_view upperName, BitBank<2000>& r);

// Slot editing on the first 25 entries of one slot (50 stored numbers).
struct SlotEntries {
  int32_t* entries;  // 50 numbers
  int Count() const;  // entries before the first empty one, at most 25
  int32_t TakeOut(int row);             // removes row, the rest move up
  void InsertAt(int row, int32_t entry);  // at row when occupied, else after the last
  void MakeContiguous();                 // everything after the first empty entry is cleared
};

class RecollectionScreen {
 public:
  RecollectionScreen();
  ~RecollectionScreen();

  void Load(TForm1& form);  // start-up: the scene file
  const RecollectionList& List() const { return list_; }

  void Open(TForm1& form);
  void MouseMove(TForm1& form, int x, int y);
  void MouseDown(TForm1& form, MouseButton button, int x, int y);
  void MouseUp(TForm1& form, int x, int y);
  void TimerTick();
  // What the pad's focus can move to: the scenes of the page shown, the scenes of the slot, the
  // other tabs, pages and slots, and the buttons.
  void ListFocusTargets(TForm1& form, FocusTargets& targets);
  // The pad carries a scene as the mouse drags one. A on a scene takes it; the focus then moves
  // between the places it can go ("drop row N", and "drop away" for a scene taken from the slot);
  // A drops it there, and A again before any move replays it, as a double click does. B puts it
  // back. Both return false when the button means nothing here, so it acts as a click.
  bool PadTakeOrDrop(TForm1& form, int x, int y);
  bool PadPutBack(TForm1& form);
  // vend, "次シーンへ" (stop false) or "回想終了" (stop true) during a replay from this screen.
  void NextScene(TForm1& form, bool stop);
  void Close(TForm1& form);

  TForm6 SlotNameDialog;

  // For the state dump and tests.
  int Tab() const { return tab_; }
  int PageOfTab(int tab) const { return pages_[tab]; }
  int Slot() const { return slot_; }
  int Hover() const { return hover_; }
  int CellEntry(int cell) const { return cells_[cell]; }
  bool Dragging() const { return dragSource_ != 0; }
  int32_t DraggedEntry() const { return dragEntry_; }
  const std::array<int32_t, 50>& Playlist() const { return playlist_; }
  int PlayIndex() const { return playIndex_; }

 private:
  struct Fonts;
  void DrawFrame(TForm1& form);
  void DrawList(TForm1& form);
  void DrawSlotPanel(TForm1& form);
  void DrawAll(TForm1& form);
  // The stage on the window with `lit` copied over it from the lit screen (nothing when empty).
  void ShowStageWith(TForm1& form, Rect lit);
  // `text` in `encoding`: the list's titles and the slot names are game text (titleEncoding_), the
  // rest Shift-JIS.
  void Text(Surface& on, std::string_view text, int x, int y, int height, uint32_t color, bool bold, bool shadow,
            uint32_t shadowColor = 0, TextEncoding encoding = TextEncoding::ShiftJis);
  SlotEntries CurrentSlot(TForm1& form);
  int32_t HoveredEntry(TForm1& form);
  int32_t EntryAt(TForm1& form, int x, int y);
  void ListDropTargets(TForm1& form, FocusTargets& targets);
  void StartDrag(TForm1& form, int source, int32_t entry, int originX, int originY, int x, int y);
  void MoveLabel(TForm1& form, int x, int y);
  bool PlayScene(TForm1& form, int32_t entry);
  void ReplaySingle(TForm1& form, int32_t entry);
  void PlaySlot(TForm1& form);
  void Preview(TForm1& form, int32_t entry);
  void NameSlot(TForm1& form);

  RecollectionList list_;
  TextEncoding titleEncoding_ = TextEncoding::ShiftJis;  // the game's
  std::unique_ptr<Fonts> fonts_;
  std::array<int, kRecollectionTabs> pages_{};
  std::array<int32_t, kRecollectionCells> cells_{};
  int tab_ = 0, slot_ = 0, hover_ = 0;
  int dragSource_ = 0;  // 1 + cell, 200 + row; 0 none
  int32_t dragEntry_ = 0;
  int grabX_ = 0, grabY_ = 0, labelX_ = 0, labelY_ = 0;
  int doubleClick_ = 0;
  bool padCarry_ = false;        // the drag is the pad's: no button is held
  bool padCarryMoved_ = false;   // the focus left the scene since it was taken
  int preview_ = 0;  // 0 idle, 1 playing, 2 stop requested
  SharedPicture base_ = NoPicture(), lit_ = NoPicture(), pager_ = NoPicture();  // the screen, lit, the page buttons
  Surface label_, panel_, shown_;
  std::array<int32_t, 50> playlist_{};
  int playIndex_ = 0;
  ReplayReturnPoint returnPoint_;
};

}  // namespace glomix
