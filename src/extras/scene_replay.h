#pragma once
// A scene replayed from an extras screen (the gallery or the recollection): where the script stood
// when the screen took over, and the start of the replayed scene's script.
#include <array>
#include <cstdint>
#include <string>

#include "script/script_state.h"

namespace glomix {

class TForm1;

namespace Replay {
constexpr int32_t None = 0, FromGallery = 1, FromRecollection = 2;
}

// The script, read position and every call frame (names and positions: a scene that calls
// scripts itself reuses the frames) of the interrupted script.
struct ReplayReturnPoint {
  std::string ScriptName;
  int32_t ReadPos = 0;
  int32_t CallDepth = 0;
  std::array<CallFrame, kCallStackSize> Frames;

  void Save(const ScriptState& script);
  // Loads the saved script again as the main script and puts position and frames back. The
  // depth is kept within the nine frames whatever was saved.
  void Restore(TForm1& form) const;
};

// Starts `script` (at `label` when it is not empty) as a replay of kind `mode`: the call stack
// starts empty, the waits are cleared, the text window is off, saving and loading are off and
// "回想終了" is offered. False, with nothing changed, when the script does not load.
bool StartReplay(TForm1& form, int32_t mode, const std::string& script, const std::string& label);

}  // namespace glomix
