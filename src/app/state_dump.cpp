#include "app/state_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/form1.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

// Writes one JSON object member at a time, taking care of commas and escapes.
class JsonWriter {
 public:
  void Open(const char* name = nullptr) { Member(name); out_ += '{'; first_ = true; }
  // Arrays of objects or strings: items are written with a null name.
  void BeginArray(const char* name) { Member(name); out_ += '['; first_ = true; }
  void EndArray() { out_ += ']'; first_ = false; }
  void Close() { out_ += '}'; first_ = false; }
  void Number(const char* name, long long v) { Member(name); out_ += std::to_string(v); }
  void String(const char* name, const std::string& utf8) {
    Member(name);
    out_ += '"';
    for (unsigned char c : utf8) {
      if (c == '"' || c == '\\') { out_ += '\\'; out_ += char(c); }
      else if (c == '\n') out_ += "\\n";
      else if (c < 0x20) { char b[8]; std::snprintf(b, sizeof b, "\\u%04x", c); out_ += b; }
      else out_ += char(c);
    }
    out_ += '"';
  }
  template <typename It>
  void Numbers(const char* name, It begin, It end) {
    Member(name);
    out_ += '[';
    for (It i = begin; i != end; ++i) {
      if (i != begin) out_ += ',';
      out_ += std::to_string(*i);
    }
    out_ += ']';
  }
  template <typename Bank>
  void SetBits(const char* name, const Bank& bank) {
    Member(name);
    out_ += '[';
    bool first = true;
    for (size_t n = 0; n < Bank::kBits; ++n) {
      if (!bank.Get(static_cast<int>(n))) continue;
      if (!first) out_ += ',';
      out_ += std::to_string(n);
      first = false;
    }
    out_ += ']';
  }
  std::string Take() { return std::move(out_); }

 private:
  void Member(const char* name) {
    if (!first_) out_ += ",\n";
    first_ = false;
    if (name) { out_ += '"'; out_ += name; out_ += "\":"; }
  }
  std::string out_;
  bool first_ = true;
};

}  // namespace

std::string DumpStateJson(const TForm1& form) {
  const EngineState& s = form.State;
  const VariableBanks& b = form.Banks;
  JsonWriter w;
  w.Open();
  w.Open("state");
#define FIELD(name) w.Number(#name, s.name)
  FIELD(ScreenMode); FIELD(WaitState); FIELD(ScriptRunning); FIELD(QuitRequested);
  FIELD(StartPending); FIELD(Busy); FIELD(EffectRunning); FIELD(EffectInterrupt);
  FIELD(BacklogOpen); FIELD(ConfirmKind); FIELD(PendingConfirmKind); FIELD(ChoiceKind); FIELD(ConfigScreenOpen);
  FIELD(SkipActive); FIELD(WaitTicks); FIELD(CharDelay); FIELD(PerCharDelay); FIELD(ClickGuard);
  FIELD(VoiceWait); FIELD(SleepCount); FIELD(TextWindowShown); FIELD(PassCounter);
  FIELD(TickCounter); FIELD(AudioPresent); FIELD(FullScreenOn); FIELD(LastMouseX);
  FIELD(LastMouseY); FIELD(MouseMoved); FIELD(HoverControl); FIELD(PopupOpen); FIELD(WheelBusy);
  FIELD(PanicShown); FIELD(ClickRequest); FIELD(TypingPause); FIELD(AutoWaitTicks); FIELD(CharCount);
  FIELD(TextColumn); FIELD(TextRow); FIELD(AlreadyRead); FIELD(MenuLock); FIELD(MovieTag); FIELD(ReplayMode);
  FIELD(DeferredMusicCountdown); FIELD(DeferredMusicNumber);
  FIELD(SettingsChanged);
#undef FIELD
  w.Close();
  w.Open("script");
  const ScriptState& script = form.Script;
  w.String("CurrentScriptName", SjisToUtf8(script.CurrentScriptName));
  w.String("LoadedScriptName", SjisToUtf8(script.LoadedScriptName));
  w.Number("ReadPos", script.ReadPos);
  w.Number("LineStart", script.LineStart);
  w.Number("NeedLine", script.NeedLine);
  w.Number("CallDepth", script.CallDepth);
  w.BeginArray("CallStack");
  for (int i = 0; i < script.CallDepth; ++i) {
    w.Open();
    w.String("ScriptName", SjisToUtf8(script.CallStack[i].ScriptName));
    w.Number("ReadPos", script.CallStack[i].ReadPos);
    w.Close();
  }
  w.EndArray();
  w.BeginArray("NameSlots");
  for (const std::string& slot : script.NameSlots) w.String(nullptr, GameTextToUtf8(form.Config.ENCODING, slot));
  w.EndArray();
  w.String("SpeakerName", GameTextToUtf8(form.Config.ENCODING, script.SpeakerName));
  w.String("LastVoiceName", SjisToUtf8(script.LastVoiceName));
  // The finished backlog records, oldest first, and the one being filled.
  w.BeginArray("Backlog");
  for (int i = 0; i <= script.BacklogCount && i <= kBacklogRecords; ++i) {
    const char* record = script.BacklogStore.data() + i * kBacklogRecordSize;
    if (i == script.BacklogCount && record[0] == 0) break;
    w.String(nullptr, GameTextToUtf8(form.Config.ENCODING, std::string(record, strnlen(record, kBacklogRecordSize))));
  }
  w.EndArray();
  w.Close();
  w.Open("banks");
  const auto& ints = b.Ints;
  w.Numbers("V", ints.begin() + VariableBanks::kV, ints.begin() + VariableBanks::kV + 1000);
  w.Numbers("P1000", ints.begin() + 1000, ints.begin() + 2000);  // reachable only through P
  w.Numbers("S", ints.begin() + VariableBanks::kS, ints.begin() + VariableBanks::kS + 1000);
  w.Numbers("G", ints.begin() + VariableBanks::kG, ints.end());
  w.SetBits("F", b.F);
  w.SetBits("E", b.E);
  w.SetBits("T", b.T);
  w.SetBits("R", b.R);
  w.SetBits("CG", b.CG);
  w.SetBits("ReadMarks", b.ReadMarks);
  w.Close();
  w.Number("RandomSeed", form.Random.SeedValue());
  w.Open("text");
  w.String("Page", PageTextUtf8(form.TextWindow, b.S(160) == 1, form.Config.ENCODING));
  w.Number("PageEmpty", form.TextWindow.PageEmpty);
  w.Number("ColorIndex", form.TextWindow.ColorIndex);
  w.Number("WideSpacing", form.TextWindow.WideSpacing);
  w.Close();
  w.Open("choice");
  w.Number("ChoiceKind", s.ChoiceKind);
  w.Number("Count", s.ChoiceKind != 0 ? form.Choice.Count : 0);
  w.Number("Hovered", s.ChoiceKind != 0 ? form.Choice.Hovered : 0);
  w.BeginArray("Cases");
  for (int i = 1; s.ChoiceKind != 0 && i <= form.Choice.Count && i <= kMaxChoices; ++i) {
    w.String(nullptr, GameTextToUtf8(form.Config.ENCODING, form.Choice.Text[i]));
  }
  w.EndArray();
  w.Close();
  w.BeginArray("menus");
  for (const MenuItem& item : form.Menus.Items()) {
    w.Open();
    w.String("name", item.name);
    w.Number("enabled", item.enabled);
    w.Number("visible", item.visible);
    if (item.name == "CheckBox3") w.Number("checked", item.checked);
    w.Close();
  }
  w.EndArray();
  // The saved games on disk, by slot number.
  const std::vector<int> slots = form.Saves.Folder.ExistingSlots();
  w.Numbers("saves", slots.begin(), slots.end());
  // The pad's focus: the target it stands on ("choice 2", "menu N10"; empty when none) and where.
  w.Open("focus");
  w.String("item", form.FocusedItem());
  w.Number("x", form.PadFocus.X);
  w.Number("y", form.PadFocus.Y);
  w.Close();
  w.Open("panel");
  w.Number("open", form.Confirm.IsOpen());
  w.Number("hover", form.Confirm.Hover());
  w.Close();
  // Where each of the player's screens stands: the backlog's scroll, the page review's depth, the
  // hovered quick button, the save list's remembered order, the animated background's frame.
  w.Open("screens");
  w.Number("backlogOffset", form.Backlog.Offset());
  w.Number("backlogThumbY", form.Backlog.ThumbY());
  w.Number("reviewDepth", form.Review.Depth);
  w.Number("quickButtonHovered", form.QuickBar.HoveredButton);
  w.Number("saveListSortColumn", form.SaveList.SortColumn());
  w.Number("saveListDescending", form.SaveList.Descending());
  w.Number("animationFrames", form.Animation.FrameCount());
  w.Number("animationFrame", form.Animation.currentFrame);
  // The flowchart's open tree (-1 none) and hovered row; the map's locations (1-8) that show and
  // the hovered one; the staff roll's script and line; the text scroll's row.
  w.Number("flowchartTree", form.FlowchartScreen.OpenTree());
  w.Number("flowchartHover", form.FlowchartScreen.Hover());
  w.String("flowchartTarget", SjisToUtf8(form.FlowchartScreen.SelectedTarget()));
  std::vector<int> shownLocations;
  for (int location = 1; location <= kMapIcons; ++location) {
    if (form.MapView.Shown(form, location)) shownLocations.push_back(location);
  }
  w.Numbers("mapShown", shownLocations.begin(), shownLocations.end());
  w.Number("mapHover", form.MapView.Hover());
  w.Number("plugBoardOpen", form.PlugBoardScreen.IsOpen());
  w.Number("plugBoardHover", form.PlugBoardScreen.Hover());
  w.Number("staffRollRunning", form.StaffRollScreen.Running());
  w.String("staffRollScript", SjisToUtf8(form.StaffRollScreen.Name()));
  w.Number("staffRollLine", form.StaffRollScreen.Line());
  w.Number("textScrollPosition", form.TextScrollScreen.Position());
  // The gallery last opened: its section, page, hovered element and the states of the page's
  // slots 1-50 (0 empty, 1 locked, 2 partly seen, 3 unlocked), with the percentage it shows.
  const GalleryViewer& gallery = form.Gallery;
  const GalleryLayout& layout = gallery.Layout();
  w.Open("gallery");
  w.String("section", SjisToUtf8(layout.name));
  w.Number("type", layout.type);
  w.Number("page", gallery.Page());
  w.Number("pages", layout.pageCount);
  w.Number("hover", gallery.Hover());
  w.Number("fullView", gallery.FullView());
  w.Number("selected", gallery.Selected());
  const auto& states = layout.pages[std::clamp(gallery.Page(), 0, kViewMaxPages - 1)].state;
  w.Numbers("entries", states.begin() + 1, states.end());
  w.Number("percentage", gallery.Percentage());
  w.Close();
  // The recollection: the tab, its page and the slot shown, the hovered element, the entry shown
  // in each list cell (0 none), the ten record slots, and the scene list by entry number.
  const RecollectionScreen& recollection = form.Recollection;
  w.Open("recollection");
  w.Number("tab", recollection.Tab());
  w.Number("page", recollection.PageOfTab(recollection.Tab()));
  w.Number("slot", recollection.Slot());
  w.Number("hover", recollection.Hover());
  w.Number("dragged", recollection.DraggedEntry());  // the scene dragged or carried by the pad, 0 none
  std::array<int32_t, kRecollectionCells> cells{};
  for (int c = 0; c < kRecollectionCells; ++c) cells[c] = recollection.CellEntry(c);
  w.Numbers("cells", cells.begin(), cells.end());
  w.BeginArray("slots");
  const RecollectionData& records = form.Saves.Recollection;
  for (int i = 0; i < kRecollectionSlotCount; ++i) {
    w.Open();
    w.String("name", GameTextToUtf8(form.Config.ENCODING, records.SlotNames[i]));  // typed by the player
    const auto first = records.Slots.begin() + i * kRecollectionEntries;
    w.Numbers("entries", first, std::find(first, first + kSlotRowsUsed, 0));
    w.Close();
  }
  w.EndArray();
  w.BeginArray("list");
  for (const std::string& title : recollection.List().titles) w.String(nullptr, GameTextToUtf8(form.Config.ENCODING, title));
  w.EndArray();
  w.Close();
  w.Close();
  // Developer mode: the authors' script folder and the sources found in it.
  w.Open("sources");
  w.String("folder", form.Sources.ScriptSourceFolder.string());
  w.BeginArray("names");
  for (const std::string& name : form.Sources.ScriptSourceNames) w.String(nullptr, name);
  w.EndArray();
  w.BeginArray("paths");
  for (const std::filesystem::path& path : form.Sources.ScriptSourcePaths) w.String(nullptr, path.string());
  w.EndArray();
  w.Close();
  // The variable editor (developer button Button2): where it stands and what its controls show.
  const TForm4& variables = form.VariableEditor;
  w.Open("variableEditor");
  w.Number("open", variables.IsOpen());
  w.String("view", TForm4::ViewCaption(variables.RadioGroup2()));
  w.Number("page", variables.RadioGroup1());
  w.Number("selected", variables.SelectedEntry());
  w.Number("hovered", variables.HoveredEntry());
  w.String("label", SjisToUtf8(variables.Label2()));
  w.String("edit", variables.Edit1());
  w.Close();
  // Developer mode: the script editor as its last opening left it.
  const TForm3& editor = form.ScriptEditor;
  w.Open("editor");
  w.Number("open", editor.IsOpen());
  w.Number("CurrentSourceIndex", editor.CurrentSourceIndex());
  w.Number("EditedLine", editor.EditedLine());
  w.String("editedText", editor.EditedLine() > 0 && editor.EditedLine() <= static_cast<int>(editor.Memo1().size())
                             ? editor.Memo1()[editor.EditedLine() - 1] : "");
  w.Number("EditCategoryBits", editor.EditCategoryBits());
  w.Number("modified", editor.Modified());
  w.Number("lines", static_cast<int64_t>(editor.Memo1().size()));
  w.Number("SourceLinePositions", static_cast<int64_t>(editor.SourceLinePositions().size()));
  w.Number("Tag", editor.Tag());
  w.Number("results", static_cast<int64_t>(editor.Results().size()));
  w.String("Edit17", SjisToUtf8(editor.Edit17));
  w.String("problem", editor.Problem());
  w.Close();
  // The player's settings as the running game uses them, by their stored names, one a line.
  w.Open("settings");
  const UserSettings& u = form.Settings;
#define SETTING(name) w.Number(#name, u.name)
  SETTING(BGM_ENA); SETTING(SE_ENA); SETTING(Delay); SETTING(GMode); SETTING(SMode); SETTING(Seen);
  SETTING(BreakonSelect); SETTING(MemorySaveMode); SETTING(RC_MODE); SETTING(WHEEL_MODE); SETTING(CS_SWAP);
  SETTING(EFX_CUT); SETTING(CONFIG_MODE); SETTING(CV_THROUGH); SETTING(CV1); SETTING(CV2);
#undef SETTING
  for (int i = 0; i < 5; ++i) w.Number(("SE" + std::to_string(i)).c_str(), u.SE[i]);
  for (int i = 0; i < 4; ++i) w.Number(("Vol" + std::to_string(i + 1)).c_str(), u.Vol[i]);
  w.Close();
  // The player's settings as stored now, one "NAME=VALUE" a line (a fresh store holds only what
  // was changed).
  w.BeginArray("storedSettings");
  for (const SettingsStore::Value& v : form.UserStore.Values()) w.String(nullptr, v.name + "=" + SjisToUtf8(v.text));
  w.EndArray();
  w.Close();
  std::string json = w.Take();
  json += '\n';
  return json;
}

}  // namespace glomix
