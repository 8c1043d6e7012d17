// The main window's side of the developer tools: where the authors' script folder comes from,
// and what its developer buttons open.
#include "app/form1.h"
#include "platform/text_encoding.h"
#include "tools/developer_settings.h"

namespace glomix {

// The script folder is the one the tools last stored, else the one named on the command line.
void TForm1::OpenDeveloperTools() {
  DeveloperStore.Open(DeveloperSettingsPath(UserStore.File()));
  const std::string stored = DeveloperStore.ReadString(kScriptFolderSetting, "");
  Sources.ScriptSourceFolder = stored.empty() ? SourceFolderOption : std::filesystem::path(stored);
  Sources.ScanScriptFolder();
}

void TForm1::ShowScriptSelector() {
  ScriptSelector.FormShow(Archives.Data.Names);
  host_.ShowScriptSelector(ScriptSelector);
  if (ScriptSelector.IsOpen()) ScriptSelector.FormClose();
  if (!ScriptSelector.SelectorResult().empty()) RestartInScript(ScriptSelector.SelectorResult());
}

// The script stands still while the editor is open; its Tag carries the game's position in and
// out, and the game jumps only when the editor moved it.
void TForm1::ShowScriptEditor() {
  State.ScriptRunning = 0;
  if (ScriptEditor.FormShow(Script.ReadPos)) {
    host_.ShowScriptEditor(ScriptEditor);
    if (ScriptEditor.IsOpen()) ScriptEditor.Button4Click();
    if (ScriptEditor.Tag() != Script.ReadPos) {
      ClearPage();
      Script.NeedLine = 1;
      Script.ReadPos = ScriptEditor.Tag();
    }
  }
  if (!ScriptEditor.Problem().empty())
    host_.ShowMessage(Utf8ToSjis(ScriptEditor.Problem()), "Script Editor", MessageIcon::Warning, MessageButtons::Ok);
  State.ScriptRunning = 1;
}

bool TForm1::RestartInScript(const std::string& name) {
  Script.CallDepth = 0;
  Script.CurrentScriptName = name.substr(0, kCurrentScriptNameSize - 1);
  const bool loaded = LoadScript(name, 1);
  ResetWaitStates();
  State.ScriptRunning = 1;
  return loaded;
}

}  // namespace glomix
