#pragma once
// What the pad's focus moves between: the things on the stage that a click can take right now.
// Each screen lists its own targets (a name for the state dump, the stage point a click on it
// lands on, and the words read aloud for it); the focus picks the nearest one in a direction and
// moves the pointer there, so the screen draws it as it draws the mouse's hover.
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"

namespace glomix {

struct FocusTarget {
  std::string name;   // "choice 2", "quick 4", "panel yes", ...
  int x = 0, y = 0;   // where a click on it lands, in stage pixels
  std::string label;  // UTF-8, what self-voicing reads for it; may be empty
};
using FocusTargets = std::vector<FocusTarget>;

// Adds a target at the centre of `area`; nothing when the area is empty.
void AddAreaTarget(FocusTargets& targets, std::string name, const Rect& area, std::string label = {});

enum class PadDirection { Up, Down, Left, Right };

// The target nearest to (x, y) that lies in `direction` from it, distances across the direction
// counting double; -1 when none does. `skip` (an index, or -1) is the target the move starts on.
int NearestInDirection(const FocusTargets& targets, int x, int y, PadDirection direction, int skip);

// The pad's buttons by the names of the headless runner's `pad` command.
enum class PadButton { A, B, X, Y, Up, Down, Left, Right, L1, R1, Start, Back };
bool PadButtonFromName(std::string_view name, PadButton* button);

}  // namespace glomix
