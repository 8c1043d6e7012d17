#pragma once
// The gallery viewer: the screen the script opens with `viewer SECTION` to look again at the
// pictures, scenes and music the game has unlocked. One routine serves four kinds of gallery
// (TYPE 0 pictures with a completion percentage, 1 scenes that replay a script, 2 a music list,
// 3 a music player); their layout is the view script (extras/view_script.h). The viewer also owns
// the seen-picture list (section VIEW_1, bank CG) and the scene list (section VIEW_2, bank E).
// While a gallery is open ScreenMode is 6 and TForm1 routes the pointer and idle passes here.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extras/scene_replay.h"
#include "extras/view_script.h"
#include "app/focus.h"
#include "gfx/picture_cache.h"
#include "gfx/surface.h"
#include "platform/host.h"
#include "script/variable_banks.h"

namespace glomix {

class TForm1;

// Element codes of the hit test (hover, click and fade).
namespace ViewElement {
constexpr int None = 0, LastSlot = 50, Next = 51, Prev = 52, Exit = 53, FirstPageButton = 60,
              FirstViewButton = 80, Count = 90;
}

// A rectangle of the layout; right and bottom are exclusive. Not given: all -1, never hit.
struct ViewBox {
  int32_t x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  bool Contains(int x, int y) const { return x1 <= x && x < x2 && y1 <= y && y < y2; }
  // The size saturates at the int range, so that far-off corners cannot overflow it.
  Rect ToRect() const { return {x1, y1, Span(x1, x2), Span(y1, y2)}; }
  static int32_t Span(int32_t from, int32_t to) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{to} - from, INT32_MIN, INT32_MAX));
  }
};

// A page or view button: active while the page is within first..last; a page button goes to
// page `target`.
struct ViewButton {
  ViewBox box;
  int32_t first = 0, last = 99, target = 0;
  bool ActiveOn(int page) const { return first <= page && page <= last; }
};

struct ViewPage {
  std::string normal, lit;  // the page pictures
  std::array<std::string, kViewSlotsPerPage> entry;    // TYPE 0: the variants; 1: the script
  std::array<std::string, kViewSlotsPerPage> caption;  // TYPE 1
  std::array<int32_t, kViewSlotsPerPage> state{};      // 0 empty, 1 locked, 2 partly seen, 3 unlocked
};

// Everything one section of the view script says, with the entry states worked out.
struct GalleryLayout {
  std::string name;  // upper case
  int32_t type = 0, pageCount = 0, music = 0, slotWidth = 0, slotHeight = 0;
  int32_t perX = 0, perY = 0;
  ViewBox next, prev, exit, caption;
  std::array<ViewButton, kViewMaxPages> pageButtons;
  std::array<ViewButton, 10> viewButtons;
  std::array<int32_t, kViewSlotPositions> slotX{}, slotY{};
  std::array<ViewPage, kViewMaxPages> pages;
  int32_t total = 0, seen = 0;  // variants (TYPE 0) or scenes (TYPE 1)
  bool viewAllVariants = true;  // off when PLATE2 names a picture
  std::string plate, plate2, perNum;  // picture names
};

// The banks a gallery reads its entry states from (opening a TYPE 0 gallery may mark variants).
struct GalleryBanks {
  BitBank<4000>& cg;
  const BitBank<1024>& e;
};

// Reads the VIEW_0 view buttons and section `section` into `layout` as a gallery opening does:
// MUSIC and THM_SIZE keep the values of the gallery read before when the section leaves them
// out. The TYPE 0 entries test bank CG bits from `firstSeenBit` on. Lines that break the layout's
// rules (no colon, a number that is not one, a slot or button beyond the tables) are left out and
// counted in `skippedLines`. False when the section is not in the script.
bool ReadGallery(const ViewScript& view, std::string_view section, GalleryLayout& layout, GalleryBanks banks,
                 int firstSeenBit, int* skippedLines = nullptr);

// The percentage a TYPE 0 gallery shows: everything seen, or nothing to see, is 100.
int GalleryPercentage(int32_t total, int32_t seen);

class GalleryViewer {
 public:
  // The registries, built once at start-up from the view script.
  void RegisterLists(TForm1& form);  // VIEW_1's pictures and VIEW_2's scenes
  void RegisterSeenPictures(const ViewScript& view, std::string_view section);
  void RegisterScenes(const ViewScript& view, std::string_view section);
  void MarkSceneReached(std::string_view scriptName, BitBank<1024>& e) const;
  void MarkPictureSeen(std::string_view pictureName, BitBank<4000>& cg) const;
  void MarkAllPicturesSeen(BitBank<4000>& cg) const;
  // The position of a picture in the seen-picture list (its bit in bank CG); -1 when absent.
  int SeenPictureIndex(std::string_view pictureName) const;
  const std::vector<std::string>& SeenPictureList() const { return seenPictures_; }
  const std::vector<std::string>& SceneList() const { return scenes_; }

  void OpenView(TForm1& form, std::string_view section);
  void DrawViewPage(TForm1& form);
  int HitTestView(int x, int y) const;
  void MouseMove(TForm1& form, int x, int y);
  void MouseDown(TForm1& form, MouseButton button);
  void IdleStep(TForm1& form);
  // The entries and buttons that answer the pointer now, for the pad's focus.
  void ListFocusTargets(FocusTargets& targets) const;
  void EndViewerReplay(TForm1& form);
  void CloseViewPictures();

  // For the state dump and tests.
  const GalleryLayout& Layout() const { return layout_; }
  int Page() const { return page_; }
  int Hover() const { return hover_; }
  int Selected() const { return selected_; }
  bool FullView() const { return fullView_; }
  int Percentage() const { return GalleryPercentage(layout_.total, layout_.seen); }
  const ReplayReturnPoint& ReturnPoint() const { return returnPoint_; }

 private:
  Rect ElementRect(int element) const;
  void Light(TForm1& form, int element);
  void DrawPercentage(Surface& page) const;
  bool ShowNextVariant(TForm1& form);
  void ShowTallPicture(TForm1& form);
  void ShowPictureRows(TForm1& form, int top);
  void StartSceneReplay(TForm1& form, int slot);
  void Leave(TForm1& form);
  // A page picture into an 800 x 600 surface (black where the picture is missing or smaller).
  void LoadPagePicture(TForm1& form, const std::string& name, Surface& surface);
  // The view script, split at start-up and again only when the script archives are read again.
  bool LoadViewScript(TForm1& form);

  std::vector<std::string> seenPictures_;
  int seenPictureCount_ = 0;
  std::vector<std::string> scenes_;
  std::vector<int32_t> sceneFlags_;

  GalleryLayout layout_;
  int page_ = 0, hover_ = 0, selected_ = 0, lastChosen_ = 0;
  bool fullView_ = false, busy_ = false;
  int variantCursor_ = 0, scrollState_ = 0;
  uint32_t idleCounter_ = 0;
  std::array<int, ViewElement::Count> fade_{};
  // The plates and percentage digits of the open gallery; its page pictures stay in the extras'
  // picture cache, so redrawing or reopening a page costs copies, not decoding.
  SharedPicture plate_ = NoPicture(), plate2_ = NoPicture(), perNum_ = NoPicture();
  ViewScript viewScript_;
  ArchiveStamps viewScriptStamps_{};
  bool viewScriptRead_ = false;
  ReplayReturnPoint returnPoint_;
};

}  // namespace glomix
