// The main window's side of the developer tools: where the authors' script folder comes from,
// and what its developer buttons open.
#include "app/form1.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"
#include "tools/developer_settings.h"

namespace glomix {

namespace {
constexpr const char* kChooseScriptFolderCaption =
    "\x83\x58\x83\x4E\x83\x8A\x83\x76\x83\x67\x83\x74\x83\x48\x83\x8B\x83\x5F\x82\xCC\x91\x49\x91\xF0";  // スクリプトフォルダの選択
}

// The script folder is the one the tools last stored, else the one named on the command line.
void TForm1::OpenDeveloperTools() {
  DeveloperStore.Open(DeveloperSettingsPath(UserStore.File()), UserConfigFolder());
  Menus.Check("CheckBox3", true);  // "編集有効" starts ticked, as Button1 starts enabled
  const std::string stored = DeveloperStore.ReadString(kScriptFolderSetting, "");
  Sources.ScriptSourceFolder = stored.empty() ? SourceFolderOption : std::filesystem::path(stored);
  ScanScriptFolder();
}

void TForm1::ScanScriptFolder() {
  while (!Sources.ScanScriptFolder()) {
    const std::filesystem::path start = Sources.ScriptSourceFolder.empty() ? GameFolder() : Sources.ScriptSourceFolder;
    const std::filesystem::path chosen = host_.ChooseFolder(kChooseScriptFolderCaption, start);
    if (chosen.empty()) break;
    Sources.ScriptSourceFolder = chosen;
    DeveloperStore.WriteSetting(kScriptFolderSetting, chosen.string());
  }
}

void TForm1::ShowVariableEditor() {
  VariableEditor.SetNameLists(&Gallery.SeenPictureList(), &Recollection.List().scripts);
  VariableEditor.PersistentBanksEdited = [this] { StoreEditedSystemData(); };
  VariableEditor.FormShow();
  host_.ShowVariableEditor(VariableEditor);
}

void TForm1::StoreEditedSystemData() { SyncSystemFiles(false, true); }

void TForm1::ToggleEditEnabled() {
  const bool ticked = !Menus.Find("CheckBox3")->checked;
  Menus.Check("CheckBox3", ticked);
  Menus.Enable({"Button1"}, ticked);
  DeveloperStore.WriteSetting(kEditEnabledSetting, ticked ? 1 : 0);
  host_.MenusChanged(Menus);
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
