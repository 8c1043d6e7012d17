/*
 * Loads the map's locations from the "mapctrl" script text and runs two screens: a map whose
 * location icons appear while their system values are nonzero, and a plug board of 22 items plus a
 * close region. Load must succeed before MapScreen::Open composes the map onto the stage surface
 * and a lit copy onto the scene surface, cross-fades to it and hands the pointer to MouseMove,
 * MouseDown and IdleStep. Hover lighting presents one icon square from the scene surface and
 * restores the previous one from the stage. PlugBoard::Open keeps the stage it covers in behind_,
 * so Close can roll it back and then release every surface it built.
 */
#include "extras/map_screen.h"

#include <algorithm>
#include <cstdio>

#include "app/form1.h"
#include "data/archive.h"
#include "extras/script_jump.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "gfx/stage.h"

namespace glomix {
namespace {

// Indexes into the system value bank: the day number, the actions used, the choice of background,
// and S4, which must be nonzero for the day picture to be drawn.
constexpr int kDayValue = 110, kActionsUsedValue = 142, kMapBackgroundValue = 143, kMapInUseValue = 4;
constexpr int kDayX = 15, kDayY = 15;
// At most four action markers are drawn left to right, 26 pixels apart on row 530; the third one
// sits at x 664 + 26 * 2 = 716.
constexpr int kActions = 4, kActionX = 664, kActionPitch = 26, kActionY = 530;
// IdleStep rechecks the hover only on every 16th idle pass.
constexpr int kHoverRecheckPasses = 16;

// snprintf cuts a result longer than 15 characters instead of writing past the buffer; for example
// "mpi%d1" with 3 gives "mpi31" and "day%02d" with 7 gives "day07".
std::string Numbered(const char* pattern, int n) {
  char name[16];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

// The plug board: explanations are strips 616 x 28 one under the other, shown at (9, 552); the
// board rolls in by 32 rows per 10 ms period.
constexpr int kFirstPlugValue = 119, kPlugCloseRegion = 23;
// Region n's explanation strip starts at row (n - 1) * 28 of the "plug_exp" picture.
constexpr Rect kExplanationArea{9, 552, 616, 28};
constexpr int kRollStep = 32, kRollPeriodMs = 10;
// Index region - 1: twenty items in two columns of ten, two taller items below them, and last the
// close region 23 in the bottom right corner.
constexpr Rect kPlugRects[kPlugRegions] = {
    {35, 26, 362, 40},   {35, 71, 362, 40},   {35, 116, 362, 40},  {35, 161, 362, 40},  {35, 206, 362, 40},
    {402, 26, 362, 40},  {402, 71, 362, 40},  {402, 116, 362, 40}, {402, 161, 362, 40}, {402, 206, 362, 40},
    {35, 258, 362, 40},  {35, 303, 362, 40},  {35, 348, 362, 40},  {35, 393, 362, 40},  {35, 438, 362, 40},
    {402, 258, 362, 40}, {402, 303, 362, 40}, {402, 348, 362, 40}, {402, 393, 362, 40}, {402, 438, 362, 40},
    {35, 485, 362, 45},  {402, 490, 362, 45}, {653, 552, 137, 28}};

// Right and bottom edges are exclusive, so a rectangle of zero width or height contains no point.
bool Contains(const Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

}  // namespace

// Each line gives four comma-separated numbers, and the text after the fourth comma, up to any
// further comma, is the target; "3,57,100,200,TOWN:GATE" puts location 3, shown by S57, at (100,
// 200) with the target "TOWN:GATE". A later line with the same number replaces an earlier one.
MapLocations ParseMapControl(ImageView text) {
  MapLocations locations;
  for (int32_t position = 0; position < text.size;) {
    std::string line = UpperCaseSjis(ReadTableLine(text, &position));
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are skipped, and a line that starts with a colon ends the list.
    if (line.empty()) continue;
    if (line[0] == ':') break;
    std::string_view rest = line;
    std::optional<int32_t> numbers[4];
    for (auto& number : numbers) {
      // When no comma follows, the field runs to the end of the line and leaves nothing for the
      // fields after it.
      const size_t comma = std::min(rest.find(','), rest.size());
      number = StrictNumber(rest.substr(0, comma));
      // The min stops remove_prefix from going past the end when the last field had no comma after
      // it.
      rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    if (!numbers[0] || !numbers[1] || !numbers[2] || !numbers[3]) continue;
    if (*numbers[0] < 0 || *numbers[0] >= kMapLocations) continue;
    locations[*numbers[0]] = {*numbers[1], *numbers[2], *numbers[3], std::string(rest.substr(0, std::min(rest.find(','), rest.size())))};
  }
  return locations;
}

void MapScreen::Load(TForm1& form) {
  // Cleared before anything else, so that a game without "mapctrl" leaves Open refusing and the
  // locations empty.
  loaded_ = false;
  locations_ = MapLocations();
  if (!form.LoadScript("mapctrl", 2)) return;
  locations_ = ParseMapControl(form.TableImage());
  // dayShown_ records day 1 only when "day01" loaded; otherwise it is -1, so the first
  // DrawDayPicture loads the picture for the current day.
  dayShown_ = LoadPicture(form.Archives, "day01", dayPicture_) ? 1 : -1;
  for (int i = 0; i < kMapIcons; ++i) {
    LoadPicture(form.Archives, Numbered("mpi%d1", i + 1), icons_[i]);
    LoadPicture(form.Archives, Numbered("mpi%d2", i + 1), litIcons_[i]);
  }
  LoadPicture(form.Archives, "map_act", actionMarker_);
  // A blank stage-size background, so Compose has something to copy when no "map_baseN" picture is
  // found.
  background_ = std::make_shared<const Surface>(kStageWidth, kStageHeight);
  loaded_ = true;
}

bool MapScreen::Shown(const TForm1& form, int location) const {
  // Only locations 1-8 take part, and a location the text never named keeps shownBy -1, so it is
  // never shown.
  if (location < 1 || location > kMapIcons) return false;
  const int32_t value = locations_[location].shownBy;
  return value >= 0 && SystemValue(form.Banks, value) != 0;
}

Rect MapScreen::IconSquare(int location) const {
  // No range check here; every caller passes a location from 1 to 8.
  const MapLocation& l = locations_[location];
  return {l.x, l.y, kMapIconSide, kMapIconSide};
}

void MapScreen::DrawDayPicture(TForm1& form) {
  // Nothing is drawn while S4 is zero or while a replay runs.
  if (form.Banks.S(kMapInUseValue) == 0 || form.State.ReplayMode != 0) return;
  const int32_t day = form.Banks.S(kDayValue);
  // The picture of the day is loaded again only when the day changed.
  if (day != dayShown_) {
    dayShown_ = day;
    // A failed load empties the picture, so nothing is drawn, but dayShown_ still holds the day,
    // so the load is not tried again on every draw.
    if (!LoadPicture(form.Archives, Numbered("day%02d", day), dayPicture_)) dayPicture_ = Surface();
  }
  if (dayPicture_.width > 0) DrawStackedSprite(form.StageSurface, kDayX, kDayY, dayPicture_);
}

bool MapScreen::Open(TForm1& form) {
  if (!loaded_) return false;
  EngineState& s = form.State;
  // busy_ makes MouseMove and MouseDown do nothing while the cross-fade runs.
  busy_ = true;
  // The old screen is kept first, so the cross-fade goes from it to the newly composed map.
  CopyOverlapping(form.StageSurface, form.PreviousScreen);
  Compose(form);
  s.Busy = 1;
  form.CrossFadeLoop(4, 10);
  form.ResetFrameClock();
  s.ScreenMode = Screen::Map;
  // The freshly composed stage lights no icon, so the hover starts empty.
  hover_ = 0;
  idlePasses_ = 0;
  s.Busy = 0;
  busy_ = false;
  return true;
}

void MapScreen::Compose(TForm1& form) {
  // Values 0 and 1 both pick "map_base1" because of the max; 3 picks "map_base3".
  const int32_t which = form.Banks.S(kMapBackgroundValue);
  // Another value keeps the background of the map before.
  if (which >= 0 && which <= 3) {
    // One that is missing keeps the one before too.
    SharedPicture picture = form.ExtrasPictures.Get(form.Archives, Numbered("map_base%d", std::max(which, 1)));
    if (form.ExtrasPictures.Found(picture)) background_ = std::move(picture);
  }
  CopyOverlapping(*background_, form.StageSurface);
  DrawDayPicture(form);
  // The scene surface is copied before the icons are drawn, so it differs from the stage only in
  // the lit icons.
  CopyOverlapping(form.StageSurface, form.SceneSurface);
  for (int location = 1; location <= kMapIcons; ++location) {
    if (!Shown(form, location)) continue;
    const Rect square = IconSquare(location);
    DrawSideBySideSprite(form.StageSurface, square.x, square.y, icons_[location - 1]);
    DrawSideBySideSprite(form.SceneSurface, square.x, square.y, litIcons_[location - 1]);
  }
  // None used or fewer than none leave all four; counted this way no value can overflow.
  const int actionsLeft = kActions - std::max(form.Banks.S(kActionsUsedValue), 0);
  for (int i = 0; i < actionsLeft; ++i) {
    DrawSideBySideSprite(form.StageSurface, kActionX + kActionPitch * i, kActionY, actionMarker_);
  }
}

void MapScreen::MouseMove(TForm1& form, int x, int y) {
  if (busy_) return;
  int hovered = 0;
  // When icons overlap, the one with the lower location number wins.
  for (int location = 1; location <= kMapIcons && hovered == 0; ++location) {
    if (Shown(form, location) && Contains(IconSquare(location), x, y)) hovered = location;
  }
  if (hovered == hover_) return;
  // The old icon is put back from the unlit stage before the new one is shown lit from the scene
  // surface.
  if (hover_ != 0) form.host().Present(form.StageSurface, IconSquare(hover_));
  if (hovered != 0) form.host().Present(form.SceneSurface, IconSquare(hovered));
  hover_ = hovered;
}

void MapScreen::ListFocusTargets(const TForm1& form, FocusTargets& targets) const {
  for (int location = 1; location <= kMapIcons; ++location) {
    if (Shown(form, location)) AddAreaTarget(targets, "map " + std::to_string(location), IconSquare(location));
  }
}

void MapScreen::IdleStep(TForm1& form) {
  // A pointer resting on an icon lights it soon after the map is shown.
  if (++idlePasses_ % kHoverRecheckPasses == 0) MouseMove(form, form.State.LastMouseX, form.State.LastMouseY);
}

void MapScreen::MouseDown(TForm1& form, bool left) {
  if (!left || hover_ == 0 || busy_) return;
  // The target is copied by value, and the hover and screen mode are reset before CallTarget, so
  // the map stops taking the pointer.
  const std::string target = locations_[hover_].target;
  hover_ = 0;
  form.State.ScreenMode = Screen::Play;
  CallTarget(form, target);
}

// ---- The plug board.

Rect PlugBoardRegion(int region) { return region >= 1 && region <= kPlugRegions ? kPlugRects[region - 1] : Rect{}; }

bool PlugBoard::Shown(const TForm1& form, int region) const {
  if (region == kPlugCloseRegion) return true;
  // Items 1-22 read S119-S140, region n reading S(118 + n); region 5 reads S123.
  return region >= 1 && region < kPlugCloseRegion && form.Banks.S(kFirstPlugValue + region - 1) != 0;
}

int PlugBoard::RegionAt(const TForm1& form, int x, int y) const {
  // Returns the first shown region under the point, or 0 when there is none.
  for (int region = 1; region <= kPlugRegions; ++region) {
    if (Shown(form, region) && Contains(PlugBoardRegion(region), x, y)) return region;
  }
  return 0;
}

void PlugBoard::ListFocusTargets(const TForm1& form, FocusTargets& targets) const {
  if (!open_) return;
  for (int region = 1; region <= kPlugRegions; ++region) {
    if (Shown(form, region)) AddAreaTarget(targets, "plug " + std::to_string(region), PlugBoardRegion(region));
  }
}

void PlugBoard::Roll(TForm1& form, const Surface& arriving, const Surface& leaving) {
  form.ResetFrameClock();
  // Each pass moves on 32 rows times what FramePace(10) returns, so a slow frame skips ahead. The
  // loop stops short of the full height; the caller presents the finished stage afterwards.
  for (int rows = kRollStep; rows < kStageHeight; rows += kRollStep * form.FramePace(kRollPeriodMs)) {
    ComposeRolled(arriving, leaving, rows, rolled_);
    form.host().Present(rolled_, rolled_.Bounds());
  }
}

void PlugBoard::Compose(TForm1& form) {
  PictureCache& pictures = form.ExtrasPictures;
  // A copy of "plug_0", grown to the stage size, into which the lit looks of the shown regions are
  // then pasted from "plug_1".
  board_ = *pictures.Get(form.Archives, "plug_0");
  GrowToStageSize(board_);
  const SharedPicture itemsLit = pictures.Get(form.Archives, "plug_1");
  for (int region = 1; region <= kPlugRegions; ++region) {
    const Rect r = PlugBoardRegion(region);
    if (Shown(form, region)) CopyArea(*itemsLit, r.x, r.y, r.w, r.h, board_, r.x, r.y);
  }
  explanations_ = pictures.Get(form.Archives, "plug_exp");
  lit_ = pictures.Get(form.Archives, "plug_2");
  // Grown when smaller than the stage, so that presenting any region from it stays within the
  // picture.
  if (lit_->width < kStageWidth || lit_->height < kStageHeight) {
    Surface grown = *lit_;
    GrowToStageSize(grown);
    lit_ = std::make_shared<const Surface>(std::move(grown));
  }
}

void PlugBoard::Open(TForm1& form) {
  EngineState& s = form.State;
  // The menus are locked and refreshed before the board rolls in.
  s.MenuLock = 1;
  form.RefreshMenus();
  s.Busy = 1;
  Compose(form);
  // The stage is kept before the board is copied over it, so Close can roll this picture back in.
  behind_ = form.StageSurface;
  CopyOverlapping(board_, form.StageSurface);
  Roll(form, board_, behind_);
  form.host().Present(form.StageSurface, form.StageSurface.Bounds());
  s.Busy = 0;
  s.ScreenMode = Screen::PlugBoard;
  open_ = true;
  hover_ = 0;
}

void PlugBoard::MouseMove(TForm1& form, int x, int y) {
  if (!open_) return;
  const int hovered = RegionAt(form, x, y);
  if (hovered == hover_) return;
  Host& host = form.host();
  // The previous region goes back to its look on the board; when no region is under the pointer,
  // the explanation area is cleared as well.
  if (hover_ != 0) host.Present(board_, PlugBoardRegion(hover_));
  if (hovered == 0) host.Present(board_, kExplanationArea);
  if (hovered != 0) {
    host.Present(*lit_, PlugBoardRegion(hovered));
    // The board under the strip first, so a board with fewer strips shows no stale rows.
    const Rect& e = kExplanationArea;
    CopyArea(board_, e.x, e.y, e.w, e.h, form.TransitionWork, e.x, e.y);
    // For example region 3 copies strip rows 56-83 of the explanations into the area at (9, 552).
    CopyArea(*explanations_, 0, (hovered - 1) * e.h, e.w, e.h, form.TransitionWork, e.x, e.y);
    host.Present(form.TransitionWork, e);
  }
  hover_ = hovered;
}

void PlugBoard::Close(TForm1& form, bool left, int x, int y) {
  // A left click closes only on the close region 23; any other close request closes wherever the
  // pointer is.
  if (!open_ || (left && RegionAt(form, x, y) != kPlugCloseRegion)) return;
  EngineState& s = form.State;
  CopyOverlapping(behind_, form.StageSurface);
  Roll(form, behind_, board_);
  s.MenuLock = 0;
  form.RefreshMenus();
  form.host().Present(form.StageSurface, form.StageSurface.Bounds());
  s.ScreenMode = Screen::Play;
  open_ = false;
  hover_ = 0;
  // The surfaces and pictures are released only after the roll back has been shown.
  board_ = behind_ = rolled_ = Surface();
  lit_ = explanations_ = NoPicture();
}

}  // namespace glomix
