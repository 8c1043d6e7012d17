#pragma once
// Screen effects that the script plays over the stage: named effect blocks (colour flashes,
// negatives, window jolts), the fixed special effects, shaking, comic marks, masked overlay
// animations, scripted sprite motion and the scroll of a picture larger than the stage. Each runs
// inside its command; the TForm1 members live in screen_effects.cpp, comic_mark.cpp and
// motion_effects.cpp, the plain helpers declared here can be tested on their own.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"

namespace glomix {

// S080-S099 as start-up, "gameinit" and a sprite-motion reset leave them: the centre x of each
// position of the 1-, 2-, 3- and 4-sprite layouts (S080, S081-S082, S083-S085, S086-S089), then
// their top y (S090-S099), all 0.
inline constexpr std::array<int32_t, 20> DefaultSpriteLayout = {
    400, 250, 550, 200, 400, 600, 100, 300, 500, 700, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The x variable of the first position of the layout for `count` sprites (1-4); y is ten higher.
int SpriteLayoutBase(int count);

// ---- Effect blocks: ":NAME" lines in the "effect" section, each followed by step lines.

inline constexpr size_t kMaxEffectSteps = 200;

struct EffectStep {
  enum class Kind { ShowStage, Fill, Blend, Negative, MoveWindow };
  Kind kind = Kind::ShowStage;
  int duration = 0;                // ms, never negative
  uint8_t b = 0, g = 0, r = 0;     // Fill and Blend
  int weight = 0;                  // Blend: the colour's weight out of 256
  int x = 0, y = 0;                // MoveWindow: offset from where the window stood
};

// The steps of the definition `name` (any case) among the section's lines; empty when there is
// none. Step lines begin with F (colour fills and blends), N (negative blinks) or S (window
// jolts); fields are split at "," and ":". At most kMaxEffectSteps steps are kept.
std::vector<EffectStep> ParseEffectDefinition(const std::vector<std::string>& sectionLines,
                                              std::string_view name);

// Fields of a command argument split at any of `separators`; empty fields are kept.
std::vector<std::string> SplitFields(std::string_view text, std::string_view separators);

// ---- Shaking.

// The offset of one "shake" step of `type` (0 vertical, 1 horizontal, 2 random) at amplitude p:
// + when bit 1 of p is set. `random` (0-7) picks the direction of type 2.
void ShakeStepOffset(int type, int p, int random, int* x, int* y);

// The flags "special 6" counts (1-38, 101-131, 201-250, 301-337, 401-444, 501-521, 601-607).
inline constexpr int kCompletionFlagCount = 228;
bool IsCompletionFlag(int number);

// ---- Surfaces.

// Copies the w x h area of `from` at (fx, fy) to `to` at (tx, ty); whatever falls outside
// either surface is left out.
void CopyClipped(const Surface& from, int fx, int fy, int w, int h, Surface& to, int tx, int ty);
// `out` (800 x 600) becomes `picture` displaced by (dx, dy) with the uncovered strips black.
void ShiftedFrame(const Surface& picture, int dx, int dy, Surface& out);

// The comic mark and the surfaces the effects keep between commands.
struct EffectState {
  Surface MarkPicture;  // double width: colours left, mask right
  Surface UnderMark, MarkedArea, CleanUnderMark;
  int MarkMode = 0;  // 0 static, 1 drawn into the stage too, 2 blinking
  uint8_t MarkShown = 0;
  Surface Frame;  // an 800 x 600 frame built to be presented (shifted pictures, small areas)
  Surface WindowPicture;  // what the window showed when an effect that moves it began
};

}  // namespace glomix
