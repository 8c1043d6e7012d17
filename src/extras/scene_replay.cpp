#include "extras/scene_replay.h"

#include <algorithm>

#include "app/form1.h"

namespace glomix {

void ReplayReturnPoint::Save(const ScriptState& script) {
  ScriptName = script.CurrentScriptName;
  ReadPos = script.ReadPos;
  CallDepth = script.CallDepth;
  Frames = script.CallStack;
}

void ReplayReturnPoint::Restore(TForm1& form) const {
  ScriptState& s = form.Script;
  s.CurrentScriptName = ScriptName;
  form.LoadScript(ScriptName, 1);
  s.ReadPos = std::clamp<int32_t>(ReadPos, 0, std::max<int32_t>(s.ScriptSize, 0));
  s.CallDepth = std::clamp<int32_t>(CallDepth, 0, kCallStackSize);
  s.CallStack = Frames;
  s.NeedLine = 1;
}

bool StartReplay(TForm1& form, int32_t mode, const std::string& script, const std::string& label) {
  // The name becomes the current script only once the script is there to run.
  if (script.empty() || !form.LoadScript(script, 1)) return false;
  EngineState& s = form.State;
  s.ScreenMode = Screen::Play;
  s.ReplayMode = mode;
  form.Script.CallDepth = 0;
  form.Script.CurrentScriptName = script.substr(0, kCurrentScriptNameSize - 1);
  form.ResetWaitStates();
  s.TextWindowShown = 0;
  form.Banks.S(4) = 0;
  form.Banks.S(28) = 1;
  form.Menus.Show({"N2", "N19"}, true);
  form.Menus.Enable({"N5", "N8", "N9", "N10"}, false);
  if (!label.empty()) form.JumpToLabel(label);
  form.host().MenusChanged(form.Menus);
  return true;
}

// `vend`, `exit`, the script's last `end` and the menu's "回想終了": back to the screen that
// started the scene; nothing when no scene is replayed.
void TForm1::EndReplay() {
  if (State.ReplayMode == Replay::FromGallery) Gallery.EndViewerReplay(*this);
  else if (State.ReplayMode == Replay::FromRecollection) NextRecollectionScene();
}

}  // namespace glomix
