#pragma once
// The stage model: the background, the overlay, up to four standing sprites in fixed layouts and
// the scene filter, plus the sprite cache and the composite sprite and background definitions.
// TForm1 owns one StageState (`Stage`); the routines that compose the stage and run the
// transitions are TForm1 members (stage.cpp, transitions.cpp, stage_commands.cpp). The helpers
// declared here are plain functions so they can be tested on their own.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"

namespace glomix {

class Host;

constexpr int kSpritePositions = 5;
constexpr int kSpriteCacheSlots = 5;
constexpr size_t kBackgroundNameMax = 29;  // the saved fields are 30 bytes with the NUL
constexpr size_t kOverlayNameMax = 29;
constexpr size_t kSpriteSetTextMax = 59;   // 60 bytes with the NUL
constexpr int kCompositePartsMax = 8;

struct SpriteCacheSlot {
  std::string name = "0";
  Surface picture{200, 600};
  Surface mask{200, 600};
};

struct StageState {
  StageState() = default;
  StageState(const StageState&) = delete;
  StageState& operator=(const StageState&) = delete;
  ~StageState();

  std::string BackgroundName;  // a picture name, an "S" colour code or a "#" composite name
  std::string SpriteSetText;   // the current sprite set, names joined by ","
  std::string OverlayName;     // "OFF" or a picture name
  std::array<std::string, kSpritePositions> SpriteNames;  // upper case; empty = no sprite
  int32_t SpriteCount = 0;     // positions in use; layouts exist for 1 to 4
  std::array<int32_t, kSpritePositions> SpriteSlotOf{};
  std::array<SpriteCacheSlot, kSpriteCacheSlots> SpriteCache;
  int32_t NextCacheSlot = 0;   // the slot the next cache miss replaces (round robin)
  uint8_t BackgroundChanged = 0;
  uint8_t DeferUpdate = 0;     // "grb": record stage changes without showing them
  int32_t SpriteChangeCount = 0;
  std::vector<std::string> SpriteSetDefinitions;      // "_sprset", upper case
  std::vector<std::string> BackgroundSetDefinitions;  // "_bgset", upper case
  std::vector<std::string> ExportedBackgrounds;       // definitions after "$DEBUG_OUT"

  // Hints for the script editor: the last sprite set and background and the lines that set them.
  std::string EditorSpriteSpec;
  int32_t EditorSpriteLine = 0;
  int32_t EditorSpriteLayout = 0;
  std::string EditorBgName;
  int32_t EditorBgLine = 0;

  // The frame clock every paced loop shares: a millisecond time stamp of the host's clock.
  uint32_t FrameClock = 0;
  Host* ClockHost = nullptr;
};

// Makes `stage` the owner of the frame clock that ScaleFrame restarts (the pixel routines' hook);
// the StageState gives it up when it is destroyed.
void BindFrameClock(StageState& stage, Host& host);

// Copies the area both surfaces share, from the top-left corner; the rest of `to` becomes black.
void CopyOverlapping(const Surface& from, Surface& to);
// Copies a w x h area at (fx, fy) of `from` to (tx, ty) of `to`; pixels outside either surface
// are left out.
void CopyArea(const Surface& from, int fx, int fy, int w, int h, Surface& to, int tx, int ty);
// A stage frame of two pictures squeezed one above the other, as a screen rolls in: `upper` in
// the first `rows` rows (row r shows its row r * 600 / rows), `lower` in the rest. The ratios are
// 1/256 fixed-point steps. `out` becomes 800 x 600.
void ComposeRolled(const Surface& upper, const Surface& lower, int rows, Surface& out);
// Puts a surface that a load gave another size back to 800 x 600 (top-left kept, rest black).
void KeepStageSize(Surface& s);
// Grows a surface to at least 800 x 600 (top-left kept, new parts black) and never shrinks it.
void GrowToStageSize(Surface& s);

// ---- Colour codes and filters.

// The byte of one colour digit: 0-9, a-f, A-F give d * 16, g or G gives 255, anything else 0.
uint8_t ColourDigit(char c);
// "S" + three digits for red, green, blue; a missing digit reads as 0.
void FillWithColourCode(Surface& surface, std::string_view pictureSource);

enum SceneFilter { kFilterNone = 0, kFilterBrightness = 1, kFilterSepia = 2, kFilterGrey = 3, kFilterUpsideDown = 4 };
// Applies filter `kind` with `level` (brightness in sixteenths) to a whole surface.
void ApplySceneFilterTo(Surface& surface, int kind, int level);

// ---- Composite definitions (":NAME" followed by up to 8 part lines).

struct CompositePart {
  std::string name;
  bool hasOffset = false;
  int x = 0, y = 0;
};
// The parts of the definition `name` (upper case, without "#"); false when there is none.
bool FindComposite(const std::vector<std::string>& definitions, std::string_view name,
                   std::vector<CompositePart>* parts);

// ---- The sprite-set text.

struct SpriteSetFields {
  std::array<std::string, kSpritePositions> fields;  // "-" keeps the previous name
  bool trailingComma = false;
};
SpriteSetFields SplitSpriteSet(std::string_view upperText);

// ---- Transition timing.

struct FadeSpeed {
  int step, period, tick;
};
// The row of the fade speed table that S016 selects.
FadeSpeed FadeSpeedFor(int32_t s016);
// The cross-fade (step, period) that a kind of 128 or more codes.
FadeSpeed CrossFadeSpeedForKind(int32_t kind);

// ---- Arguments of the stage commands.

struct PictureCommandArgs {
  std::string name;
  int kind = -1;
  char side = 0;  // 'L', 'R' or 0
};
// "gra"/"grb": NAME then options (digits = kind, L or R = side) after a blank or ",".
PictureCommandArgs ParsePictureCommand(std::string_view argument);

// A name from game data made safe as one file name: no folder separators, no "." or "..".
std::string SafeFileName(std::string_view name);

// Writes a 24-bit Windows bitmap (bottom-up rows padded to 4 bytes) as a fresh file.
bool WriteBmp24(const std::string& path, const Surface& surface);

}  // namespace glomix
