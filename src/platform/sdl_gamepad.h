#pragma once
// Game pads through SDL2's game-controller layer: SDL's own mapping database names the buttons
// of common pads, so they work unconfigured, and pads may come and go while the game runs. The
// subsystem starts on the first poll; the host polls on its timer tick, so a pad costs nothing
// while the game waits.
#include <map>
#include <vector>

#include "app/focus.h"

namespace glomix {

struct PadEvent {
  PadButton button;
  bool down;  // false: released
};

class SdlGamepads {
 public:
  SdlGamepads() = default;
  ~SdlGamepads();
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;

  // What the pads did since the last poll: buttons, and the left stick as the d-pad. Empty when
  // SDL cannot start its game-controller subsystem.
  std::vector<PadEvent> Poll();
  int Connected() const { return static_cast<int>(pads_.size()); }

 private:
  void StickMoved(int axis, int value, std::vector<PadEvent>& events);

  bool started_ = false, failed_ = false;
  std::map<int, void*> pads_;  // SDL_GameController by instance id
  int stickX_ = 0, stickY_ = 0;  // -1, 0, 1: where the left stick stands
};

}  // namespace glomix
