/*
 * Turns the clickable places on the stage into pad focus targets, finds which one a pad direction
 * leads to, and maps the headless runner's button names to pad buttons. A screen fills a
 * FocusTargets list with AddAreaTarget, and NearestInDirection then picks an index from that list.
 */
#include "app/focus.h"

#include <cstdlib>
#include <limits>

namespace glomix {

void AddAreaTarget(FocusTargets& targets, std::string name, const Rect& area, std::string label) {
  if (area.Empty()) return;
  // The point is the area's centre by integer halves: x 10 and w 5 give 12.
  targets.push_back({std::move(name), area.x + area.w / 2, area.y + area.h / 2, std::move(label)});
}

int NearestInDirection(const FocusTargets& targets, int x, int y, PadDirection direction, int skip) {
  int best = -1;
  long bestScore = std::numeric_limits<long>::max();
  for (int i = 0; i < static_cast<int>(targets.size()); ++i) {
    if (i == skip) continue;
    const int dx = targets[i].x - x, dy = targets[i].y - y;
    int along = 0, across = 0;
    switch (direction) {
      case PadDirection::Up: along = -dy, across = dx; break;
      case PadDirection::Down: along = dy, across = dx; break;
      case PadDirection::Left: along = -dx, across = dy; break;
      case PadDirection::Right: along = dx, across = dy; break;
    }
    // Only targets strictly ahead count, so one level with the start or behind it is never chosen.
    if (along <= 0) continue;
    // Example moving Right to a target 30 right and 10 down: 30 + 2·10 = 50. On equal scores the
    // earlier index stays, because the test is strict.
    const long score = along + 2L * std::abs(across);
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

// Names must match exactly, case included; on no match `*button` is left untouched.
bool PadButtonFromName(std::string_view name, PadButton* button) {
  struct Named { const char* name; PadButton button; };
  static constexpr Named kNames[] = {
      {"a", PadButton::A},         {"b", PadButton::B},        {"x", PadButton::X},
      {"y", PadButton::Y},         {"up", PadButton::Up},      {"down", PadButton::Down},
      {"left", PadButton::Left},   {"right", PadButton::Right}, {"l1", PadButton::L1},
      {"r1", PadButton::R1},       {"start", PadButton::Start}, {"back", PadButton::Back}};
  for (const Named& n : kNames) {
    if (name == n.name) {
      *button = n.button;
      return true;
    }
  }
  return false;
}

}  // namespace glomix
