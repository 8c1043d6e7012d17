#pragma once
// The map screen: a background map with up to eight location icons, each shown while its system
// value is set, markers for the actions left, and the day picture in the corner. Choosing a
// location calls the script (and label) it names. The locations come from the "mapctrl" text,
// read at start-up. The plug board, a full-stage board of 22 items to inspect opened from a
// quick button, lives beside it.
#include <array>
#include <cstdint>
#include <string>

#include "app/focus.h"
#include "gfx/picture_cache.h"
#include "gfx/surface.h"
#include "script/script_image.h"

namespace glomix {

class TForm1;

constexpr int kMapLocations = 10;  // numbers 0-9; locations 1-8 take part in the screen
constexpr int kMapIcons = 8;
constexpr int kMapIconSide = 72;

struct MapLocation {
  int32_t shownBy = -1;  // the system value that shows it; -1 for a location the text does not name
  int32_t x = 0, y = 0;
  std::string target;    // "SCRIPT" or "SCRIPT:LABEL"
};
using MapLocations = std::array<MapLocation, kMapLocations>;

// Location lines "N,VALUE,X,Y,TARGET" (upper-cased) up to the first line that starts with a
// colon. A line with a number that does not read strictly, or a location outside 0-9, is skipped.
MapLocations ParseMapControl(ImageView text);

class MapScreen {
 public:
  void Load(TForm1& form);
  // False (nothing shown) when the game has no "mapctrl".
  bool Open(TForm1& form);
  // The map on the stage and its lit copy on the scene, as Open shows them before its cross-fade.
  void Compose(TForm1& form);
  void DrawDayPicture(TForm1& form);
  void MouseMove(TForm1& form, int x, int y);
  void MouseDown(TForm1& form, bool left);
  void IdleStep(TForm1& form);
  // The locations shown, for the pad's focus.
  void ListFocusTargets(const TForm1& form, FocusTargets& targets) const;

  // For tests and the state dump.
  bool Loaded() const { return loaded_; }
  const MapLocations& Locations() const { return locations_; }
  bool Shown(const TForm1& form, int location) const;  // locations 1-8
  int Hover() const { return hover_; }

 private:
  Rect IconSquare(int location) const;

  bool loaded_ = false, busy_ = false;
  MapLocations locations_;
  std::array<Surface, kMapIcons> icons_, litIcons_;
  Surface actionMarker_;
  SharedPicture background_ = NoPicture();  // the map's background last shown
  Surface dayPicture_;
  int32_t dayShown_ = -1;  // the day whose picture dayPicture_ holds
  int hover_ = 0;
  int idlePasses_ = 0;
};

// The plug board's regions: 22 items, each shown while its system value (S119-S140) is set, and
// the close region 23, always shown.
constexpr int kPlugRegions = 23;
Rect PlugBoardRegion(int region);  // regions 1-23; empty for any other number

class PlugBoard {
 public:
  void Open(TForm1& form);
  // The board with the items shown lit, as Open rolls it in.
  void Compose(TForm1& form);
  void MouseMove(TForm1& form, int x, int y);
  void Close(TForm1& form, bool left, int x, int y);
  // The regions shown, for the pad's focus.
  void ListFocusTargets(const TForm1& form, FocusTargets& targets) const;

  // For tests and the state dump.
  bool IsOpen() const { return open_; }
  int Hover() const { return hover_; }
  bool Shown(const TForm1& form, int region) const;
  int RegionAt(const TForm1& form, int x, int y) const;

 private:
  // The arriving picture rolled down over the leaving one, squeezing both, as the board opens and
  // closes.
  void Roll(TForm1& form, const Surface& arriving, const Surface& leaving);

  bool open_ = false;
  int hover_ = 0;
  // The board with the lit items of its shown regions, the board lit throughout, the strips of
  // explanations and the stage it covers.
  Surface board_, behind_, rolled_;
  SharedPicture lit_ = NoPicture(), explanations_ = NoPicture();
};

}  // namespace glomix
