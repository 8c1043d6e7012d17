// Saving and loading a game, the system data merge and the recollection file: the engine's side
// of player/save_data.h.
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/form1.h"
#include "data/archive.h"
#include "platform/atomic_file.h"
#include "script/command_table.h"

namespace glomix {
namespace {

constexpr const char* kSavedText = "\x83\x5A\x81\x5B\x83\x75\x82\xB5\x82\xDC\x82\xB5\x82\xBD";  // セーブしました
constexpr const char* kLoadingText = "\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xDC\x82\xB7";  // ロードします
constexpr const char* kSaveFailedText =
    "\x83\x5A\x81\x5B\x83\x75\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x46";  // セーブできませんでした：
constexpr const char* kLoadRefusedText =
    "\x83\x8D\x81\x5B\x83\x68\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81\x46";  // ロードできません：
// システムデータまたは設定を保存できませんでした：
constexpr const char* kDataWriteFailedText =
    "\x83\x56\x83\x58\x83\x65\x83\x80\x83\x66\x81\x5B\x83\x5E\x82\xDC\x82\xBD\x82\xCD\x90\xDD\x92\xE8"
    "\x82\xF0\x95\xDB\x91\xB6\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x46";
// データはメモリに残し、次のセーブ・ロード・終了のときにもう一度書き込みます。
constexpr const char* kDataKeptText =
    "\x83\x66\x81\x5B\x83\x5E\x82\xCD\x83\x81\x83\x82\x83\x8A\x82\xC9\x8E\x63\x82\xB5\x81\x41\x8E\x9F"
    "\x82\xCC\x83\x5A\x81\x5B\x83\x75\x81\x45\x83\x8D\x81\x5B\x83\x68\x81\x45\x8F\x49\x97\xB9\x82\xCC"
    "\x82\xC6\x82\xAB\x82\xC9\x82\xE0\x82\xA4\x88\xEA\x93\x78\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC"
    "\x82\xB7\x81\x42";
// 次のファイルを読めませんでした。新しく作り直します：
constexpr const char* kDataUnusableText =
    "\x8E\x9F\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1"
    "\x82\xC5\x82\xB5\x82\xBD\x81\x42\x90\x56\x82\xB5\x82\xAD\x8D\xEC\x82\xE8\x92\xBC\x82\xB5\x82\xDC"
    "\x82\xB7\x81\x46";
// 元のファイルは次の名前で残しました：
constexpr const char* kDataKeptAsText =
    "\x8C\xB3\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x8E\x9F\x82\xCC\x96\xBC\x91\x4F\x82\xC5"
    "\x8E\x63\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x46";
constexpr const char* kMapSuffix = "(Map)";
constexpr const char* kQuickSaveComment = "Quick Save";
constexpr int kLastRememberedSlot = 60;  // LastSaveSlot follows saves to slots 1-60 only
constexpr int kSavedBannerMs = 500, kLoadingBannerMs = 300;
// Values the player sets while a game runs (the configuration screen's three presets V200-V202
// and the auto level S027): a game saved at a `backto` point keeps them as they are now.
constexpr int kPlayerPresets[] = {200, 201, 202};
constexpr int kAutoLevel = 27;

// The size of script `name` as it would load, or -1 when it cannot load.
int64_t ScriptEntrySize(const ArchiveSet& archives, const std::string& name) {
  std::vector<uint8_t> entry;
  if (!ReadScriptEntryByName(archives, UpperCaseSjis(name), &entry) ||
      entry.size() > static_cast<size_t>(kScriptBufferSize)) {
    return -1;
  }
  return static_cast<int64_t>(entry.size());
}

// Why the game of `c` cannot go on in these scripts, or "" when it can: the script it stands in
// and every script a return leads into must load and hold the saved position, or play would end
// at the first line or the first return.
std::string ScriptsProblem(const ArchiveSet& archives, const SlotContents& c) {
  namespace W = RecordWord;
  const int64_t size = ScriptEntrySize(archives, c.LoadedScriptName);
  if (size < 0) return "the script " + c.LoadedScriptName + " cannot be loaded";
  if (c.Record[W::ResumePos] > size || c.Record[W::LineStart] > size) {
    return "the script " + c.LoadedScriptName + " has changed since the game was saved";
  }
  for (int i = 0; i < c.Record[W::CallDepth]; ++i) {
    const std::string& name = c.CallStackNames[i];
    const int64_t returnSize = ScriptEntrySize(archives, name);
    if (returnSize < 0) return "the script " + name + " that a return leads into cannot be loaded";
    if (c.Record[W::CallStack + i] > returnSize) {
      return "the return position " + std::to_string(c.Record[W::CallStack + i]) +
             " lies past the end of the script " + name;
    }
  }
  return {};
}

// The temporary files of slot, system and recollection writes that a killed run left (start-up
// holds the instance lock, so no write of them is under way).
void RemoveLeftoversOfKilledWrites(const SaveFolder& folder) {
  const std::string system = folder.SystemPath().filename().string();
  const std::string recollection = folder.RecollectionPath().filename().string();
  RemoveLeftoverTemporaries(folder.Root(), [&](std::string_view name) { return name == system || name == recollection; });
  RemoveLeftoverTemporaries(folder.SlotPath(kFirstSlot).parent_path(), [&](std::string_view name) {
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
      if (name == folder.SlotPath(slot).filename().string()) return true;
    return false;
  });
}

// Whether anything stands at `path`: a file, a folder, or a link even when it leads nowhere.
bool PathIsTaken(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

}  // namespace

void TForm1::CaptureSlot(SlotContents* slot, bool withPicture) {
  namespace W = RecordWord;
  SlotContents& c = *slot;
  const bool onMap = State.ScreenMode == Screen::Map;
  const Host::DateTime t = host_.LocalDateTime();
  c.Description = SlotDescription(t.year, t.month, t.day, t.hour, t.minute, t.second, Script.NameSlots[9], Config.ENCODING);
  if (onMap) c.Description += kMapSuffix;
  c.Comment.clear();
  c.F = Banks.F.bytes;
  c.SaveTable = Saves.SaveTable;
  for (int i = 0; i < 1000; ++i) c.V[i] = Banks.V(i);
  for (int i = 0; i < 200; ++i) c.S[i] = Banks.S(i);
  c.ReadMarks = Banks.ReadMarks.bytes;
  c.T = Banks.T.bytes;

  auto& r = c.Record;
  r.fill(0);
  r[W::CallDepth] = Script.CallDepth;
  for (int i = 0; i < kCallStackSize; ++i) r[W::CallStack + i] = Script.CallStack[i].ReadPos;
  r[W::TextWindowShown] = State.TextWindowShown;
  r[W::WaitTicks] = State.WaitTicks;
  r[W::CharDelay] = State.CharDelay;
  r[W::WaitState] = State.WaitState;
  r[W::ScreenMode] = onMap ? Screen::Play : State.ScreenMode;
  r[W::DeferUpdate] = Stage.DeferUpdate;
  r[W::KeptFlag] = Saves.KeptFlag;
  r[W::TextColumn] = State.TextColumn;
  r[W::TextRow] = State.TextRow;
  r[W::WideSpacing] = TextWindow.WideSpacing;
  r[W::ColorIndex] = TextWindow.ColorIndex;
  r[W::BacklogCount] = Script.BacklogCount;
  r[W::BacklogLen] = Script.BacklogLen;
  r[W::ScriptRunning] = State.ScriptRunning;
  r[W::NeedLine] = Script.NeedLine;
  r[W::LineStart] = Script.LineStart;
  // A waiting choice resumes at its line (or at its `backto` point), the map at its line.
  int32_t resume = Script.ReadPos;
  if (State.ChoiceKind != 0) resume = Banks.S(10) != 0 ? Banks.S(10) : Script.LineStart;
  if (onMap) resume = Script.LineStart;
  r[W::ResumePos] = resume;
  r[W::ScriptSize] = Script.ScriptSize;
  r[W::LinePos] = Script.LinePos;
  r[W::NovelLayout] = Banks.S(160);
  r[W::SnapshotCount] = Saves.Pages.Count;
  r[W::PageEmpty] = TextWindow.PageEmpty;

  std::memcpy(c.Backlog.data(), Script.BacklogStore.data(), c.Backlog.size());
  c.LineBuffer = Script.LineBuffer;
  for (int i = 0; i < kCallStackSize; ++i) c.CallStackNames[i] = Script.CallStack[i].ScriptName;
  c.CurrentScriptName = Script.CurrentScriptName;
  c.LoadedScriptName = Script.LoadedScriptName;
  c.BackgroundName = Stage.BackgroundName;
  c.SpriteSetText = Stage.SpriteSetText;
  c.OverlayName = Stage.OverlayName;
  c.RecordedScene = Script.RecordedScene;
  c.LoopingEffectName = Sound.LoopingEffectName;
  c.LastVoiceName = Script.LastVoiceName;
  c.SpeakerName = Script.SpeakerName;
  for (int i = 0; i < kNameSlotCount; ++i) c.NameSlots[i] = Script.NameSlots[i];
  c.PageText = TextWindow.PageText;
  c.PageColors = TextWindow.PageColors;
  c.PageRubies = TextWindow.Ruby;
  c.Snapshots = Saves.Pages;
  if (withPicture) {
    MakeThumbnail(SceneSurface.pixels.data(), SceneSurface.width, SceneSurface.height,
                  SceneSurface.Stride(), &c.Thumbnail);
  }
}

// Play resumes at a `backto` point by running the lines after it again, so a game saved while the
// choice after it waits is the game as it stood there: saving the page as it is at the choice
// would type those lines onto it a second time.
void TForm1::MarkBacktoPoint() {
  Banks.S(10) = Script.LineStart;
  if (!backtoPoint_) backtoPoint_ = std::make_unique<SlotContents>();
  CaptureSlot(backtoPoint_.get(), false);
  backtoPoint_->Record[RecordWord::ResumePos] = Script.LineStart;
  backtoPoint_->Record[RecordWord::NeedLine] = 1;
}

// The saved game: the game now, or while the choice after a `backto` point waits, the game as it
// stood at that point (with today's date, the picture of now and the player's own values of now).
void TForm1::CaptureSaveContents(SlotContents* slot) {
  CaptureSlot(slot);
  const bool atBacktoPoint = State.ChoiceKind != 0 && Banks.S(10) != 0 && backtoPoint_ &&
                             backtoPoint_->Record[RecordWord::LineStart] == Banks.S(10) &&
                             backtoPoint_->LoadedScriptName == Script.LoadedScriptName &&
                             State.ScreenMode != Screen::Map;
  if (!atBacktoPoint) return;
  std::string description = std::move(slot->Description);
  const auto thumbnail = slot->Thumbnail;
  const int32_t running = slot->Record[RecordWord::ScriptRunning];
  const auto presets = slot->V;
  const int32_t autoLevel = slot->S[kAutoLevel];
  *slot = *backtoPoint_;
  slot->Description = std::move(description);
  slot->Thumbnail = thumbnail;
  slot->Record[RecordWord::ScriptRunning] = running;
  for (int v : kPlayerPresets) slot->V[v] = presets[v];
  slot->S[kAutoLevel] = autoLevel;
}

bool TForm1::SaveGame(int slot, bool silent) {
  saveProblem_.clear();
  if (slot < kFirstSlot || slot > kLastSlot) return false;
  // A replayed scene is not a game: saving it would put the scene over a slot, while the game the
  // replay interrupted has no place in the file to come back to.
  if (State.ReplayMode != 0) {
    saveProblem_ = "a scene replay is running";
    return false;
  }
  const uint8_t busy = State.Busy;
  State.Busy = 1;
  auto contents = std::make_unique<SlotContents>();
  CaptureSaveContents(contents.get());
  std::string error;
  const bool written = Saves.Folder.WriteSlot(slot, EncodeSlot(*contents, Config.ENCODING), &error);
  SyncSystemData();
  if (written && !silent) ShowBanner(kSavedText, kSavedBannerMs);
  State.Busy = busy;
  if (!written) {
    ReportSaveProblem(kSaveFailedText, error);
    return false;
  }
  if (slot <= kLastRememberedSlot) {
    Settings.LastSaveSlot = slot;
    UserStore.WriteSetting("LastSaveSlot", slot);
  }
  return true;
}

bool TForm1::LoadGame(int slot, bool silent) {
  saveProblem_.clear();
  if (!Saves.Folder.SlotExists(slot)) return false;
  // Everything is read and checked before anything of the running game changes.
  std::vector<uint8_t> bytes;
  auto contents = std::make_unique<SlotContents>();
  std::string error;
  if (!SaveFolder::ReadFile(Saves.Folder.SlotPath(slot), kLongestSlotFile, &bytes)) {
    error = "the file cannot be read";
  } else {
    DecodeSlot(bytes, contents.get(), &error);  // says why whenever it fails
  }
  if (!error.empty()) {
    ReportSaveProblem(kLoadRefusedText, error);
    return false;
  }
  return ResumeGame(*contents, silent);
}

bool TForm1::ResumeGame(const SlotContents& contents, bool silent) {
  saveProblem_.clear();
  if (const std::string error = ScriptsProblem(Archives, contents); !error.empty()) {
    ReportSaveProblem(kLoadRefusedText, error);
    return false;
  }

  ReleaseAllSlots();
  StopAnimatedBackground();  // the loaded stage has no animated background
  State.TextWindowShown = 0;
  StopSkipAndAuto(true);
  StopLoopingEffect();
  Sound.LoopingEffectName.clear();
  State.ChoiceKind = 0;
  State.Busy = 1;
  State.ScriptRunning = 0;
  SyncSystemData();
  SetMusic(0);
  if (!silent) ShowBanner(kLoadingText, kLoadingBannerMs);
  ApplySlot(contents);
  State.Busy = 0;
  RefreshMenus();
  return true;
}

void TForm1::ApplySlot(const SlotContents& c) {
  namespace W = RecordWord;
  backtoPoint_.reset();  // a point of the game before this one
  const int32_t savedMusic = c.S[5];
  Banks.F.bytes = c.F;
  Saves.SaveTable = c.SaveTable;
  for (int i = 0; i < 1000; ++i) Banks.V(i) = c.V[i];
  for (int i = 0; i < 200; ++i) Banks.S(i) = c.S[i];
  Banks.ReadMarks.bytes = c.ReadMarks;
  Banks.T.bytes = c.T;
  Banks.S(26) = 0;
  Banks.S(60) = 0;
  State.SkipActive = 0;

  const auto& r = c.Record;
  Script.CallDepth = r[W::CallDepth];
  for (int i = 0; i < kCallStackSize; ++i) Script.CallStack[i].ReadPos = r[W::CallStack + i];
  State.TextWindowShown = r[W::TextWindowShown] != 0;
  State.WaitTicks = r[W::WaitTicks];
  State.CharDelay = r[W::CharDelay];
  State.WaitState = r[W::WaitState];
  // A click on a line still being typed in the game left behind must not hurry the loaded one.
  State.ClickRequest = 0;
  State.TypingPause = 0;  // the loaded WaitTicks may be a timed wait, which a click does not end
  // The stage comes back with its window first; a game saved with the window hidden hides it
  // again below, so what the window shows and `ScreenMode` agree.
  State.ScreenMode = Screen::Play;
  Stage.DeferUpdate = r[W::DeferUpdate] != 0;
  Saves.KeptFlag = r[W::KeptFlag];
  State.TextColumn = r[W::TextColumn];
  State.TextRow = r[W::TextRow];
  TextWindow.WideSpacing = r[W::WideSpacing] != 0;
  TextWindow.ColorIndex = r[W::ColorIndex];
  Script.BacklogCount = r[W::BacklogCount];
  Script.BacklogLen = r[W::BacklogLen];
  Script.LineStart = r[W::LineStart];
  Script.ScriptSize = r[W::ScriptSize];
  Script.LinePos = r[W::LinePos];
  Banks.S(160) = r[W::NovelLayout];
  TextWindow.PageEmpty = r[W::PageEmpty] != 0;
  State.ChoiceKind = 0;

  Script.BacklogStore.fill(0);
  std::memcpy(Script.BacklogStore.data(), c.Backlog.data(), c.Backlog.size());
  Script.LineBuffer = c.LineBuffer;
  for (int i = 0; i < kCallStackSize; ++i) Script.CallStack[i].ScriptName = c.CallStackNames[i];
  Script.CurrentScriptName = c.CurrentScriptName;
  Script.LoadedScriptName = c.LoadedScriptName;
  Stage.BackgroundName = c.BackgroundName;
  Stage.SpriteSetText = c.SpriteSetText;
  Stage.OverlayName = c.OverlayName;
  Script.RecordedScene = c.RecordedScene;
  Script.LastVoiceName = c.LastVoiceName;
  Script.SpeakerName = c.SpeakerName;
  for (int i = 0; i < kNameSlotCount; ++i) Script.NameSlots[i] = c.NameSlots[i];
  TextWindow.PageText = c.PageText;
  TextWindow.PageColors = c.PageColors;
  TextWindow.Ruby = c.PageRubies;
  Saves.Pages = c.Snapshots;

  // The player's names are the player's, not the save's.
  Script.NameSlots[0] = NameSlotFrom(Settings.PlayerName);
  Script.NameSlots[1] = NameSlotFrom(Settings.PlayerName2);
  Banks.S(6) = (Settings.PlayerName != Config.DEFAULT_NAME || Settings.PlayerName2 != Config.DEFAULT_NAME2) ? 1 : 0;

  InvalidateWindowImage();
  SyncSystemData();
  if (savedMusic != 0) {
    Banks.S(5) = 0;
    SetMusic(savedMusic);
  }
  RestoreStage(10);
  if (r[W::ScreenMode] == Screen::TextHidden) HideTextWindow();

  LoadScript(c.LoadedScriptName);
  Script.NeedLine = r[W::NeedLine] != 0;
  State.ScriptRunning = r[W::ScriptRunning] != 0;
  Script.ReadPos = r[W::ResumePos];

  // Skipping goes on only over text already read, and the skip button lights only there.
  State.AlreadyRead = TestBit(Banks.ReadMarks, Banks.S(25)) ? 1 : 0;
  if (!State.AlreadyRead) StopSkip();
  ResumeLoopingEffect(c.LoopingEffectName);
  Banks.G(6) = Banks.V(200);
  Banks.G(7) = Banks.V(201);
  Banks.G(8) = Banks.V(202);
}

// The saved name is the entry that was playing, its level setting already added: it plays again
// as it is. With its category switched off it stays silent but is kept, so the next save still
// holds it.
void TForm1::ResumeLoopingEffect(const std::string& name) {
  Sound.LoopingEffectName = name.substr(0, kLoopingEffectNameMax);
  if (name.empty()) return;
  const int category = EffectCategory(UpperCaseSjis(name));
  if (category < 0 || Settings.SE[category]) PlaySoundByName(name);
}

bool TForm1::WriteComment(int slot, std::string_view textSjis) {
  std::string error;
  return Saves.Folder.WriteComment(slot, textSjis, &error, Config.ENCODING);
}

bool TForm1::DeleteSave(int slot) { return Saves.Folder.DeleteSlot(slot); }

void TForm1::OpenSaveDialog(bool saving) { ShowSaveDialog(saving); }

void TForm1::ShowSaveDialog(bool saving) {
  State.ScriptRunning = 0;
  SaveList.Open(saving);
  Say(SjisToUtf8(SaveList.Heading()));
  host_.ShowSaveDialog(SaveList);
  SaveList.Close();
  State.ScriptRunning = 1;
}

void TForm1::QuickSave() {
  if (SaveGame(kQuickSaveSlot, false)) WriteComment(kQuickSaveSlot, kQuickSaveComment);
}

void TForm1::QuickLoad() { LoadGame(kQuickSaveSlot, false); }

void TForm1::ReportSaveProblem(const char* headingSjis, const std::string& why) {
  saveProblem_ = why;
  host_.ShowMessage(std::string(headingSjis) + "\n" + why, kErrorCaption, MessageIcon::Error,
                    MessageButtons::Ok);
}

// ---- System data and recollection data.

void TForm1::ClearSaveTable() { Saves.SaveTable.fill(0); }

void TForm1::ReadRecollectionData() {
  Saves.Folder.Choose(SaveDirOverride, GameFolder(), Config.MAKER_REG, Config.GAME_ID);
  RemoveLeftoversOfKilledWrites(Saves.Folder);
  std::vector<uint8_t> bytes;
  const bool readable = SaveFolder::ReadFile(Saves.Folder.RecollectionPath(), kRecollectionFileSize, &bytes);
  // A missing file reads as zeros; the merge at the end of start-up writes it. One that is there
  // but cannot be read is kept beside the new one.
  recollectionFileUnread_ = !readable && PathIsTaken(Saves.Folder.RecollectionPath());
  Saves.Recollection = DecodeRecollection(bytes);
}

void TForm1::ReadSystemData() { SyncSystemFiles(true); }

void TForm1::SyncSystemData() { SyncSystemFiles(false); }

void TForm1::SyncSystemFiles(bool startUp, bool flagsFromMemory) {
  if (Saves.Folder.Root().empty()) return;  // start-up has not chosen the folder yet
  std::vector<uint8_t> file;
  const bool readable = SaveFolder::ReadFile(Saves.Folder.SystemPath(), kSystemFileSize, &file);
  // A file that stands there but holds no system data (damaged, cut short, unreadable) is
  // replaced only once it is kept beside the new one: its flags may still be worth having.
  const bool unusable = (!readable || !IsSystemData(file)) && PathIsTaken(Saves.Folder.SystemPath());
  // The file this run could not write stands in for it while it is missing, so that the read
  // marks kept for the next try are not taken for a lost file's and cleared.
  if (file.empty() && !unwrittenSystemFile_.empty()) file = unwrittenSystemFile_;
  const SystemBanks banks{&Banks.E, &Banks.CG, &Banks.R, &Banks.ReadMarks};
  bool rebuilt = false;
  std::vector<uint8_t> merged =
      MergeSystemData(file, banks, &Stage.SpriteChangeCount, startUp, &rebuilt, flagsFromMemory);
  // A write that fails keeps the data of this run in memory; the next merge tries again.
  std::error_code ec;
  std::filesystem::create_directories(Saves.Folder.Root(), ec);
  std::string systemError, recollectionError;
  if ((!unusable || KeepUnusableFile(Saves.Folder.SystemPath(), &systemError)) &&
      WriteFileAtomically(Saves.Folder.SystemPath(), merged, &systemError)) {
    unwrittenSystemFile_.clear();
  } else {
    unwrittenSystemFile_ = std::move(merged);
  }
  // G0-G9 as GV00-GV09; only changed values, as each write rewrites the settings file.
  UserStore.RetryUnsaved();
  GameClearStore.RetryUnsaved();
  char name[8];
  for (int i = 0; i < 10; ++i) {
    if (Settings.GV[i] == Banks.G(i)) continue;
    std::snprintf(name, sizeof name, "GV%02d", i);
    Settings.GV[i] = Banks.G(i);
    UserStore.WriteSetting(name, Banks.G(i));
  }
  if (recollectionFileUnread_ && KeepUnusableFile(Saves.Folder.RecollectionPath(), &recollectionError)) {
    recollectionFileUnread_ = false;
  }
  const bool recollectionWritten =
      !recollectionFileUnread_ && WriteFileAtomically(Saves.Folder.RecollectionPath(),
                                                      EncodeRecollection(Saves.Recollection), &recollectionError);
  if (!systemError.empty()) ReportDataWriteProblem(systemError);
  else if (!recollectionWritten) ReportDataWriteProblem(recollectionError);
}

bool TForm1::KeepUnusableFile(const std::filesystem::path& file, std::string* error) {
  std::filesystem::path keptAs;
  if (!KeepAside(file, &keptAs, error)) return false;
  if (!endingOnSignal_) {
    host_.ShowMessage(std::string(kDataUnusableText) + "\n" + file.string() + "\n" + kDataKeptAsText + "\n" +
                          keptAs.string(),
                      kErrorCaption, MessageIcon::Warning, MessageButtons::Ok);
  }
  return true;
}

// Once a run: the data stays in memory and every later merge tries again, so telling the player
// at each try would only repeat it. Not while the desktop ends the program, when nobody answers.
void TForm1::ReportDataWriteProblem(const std::string& why) {
  if (dataWriteProblemShown_ || endingOnSignal_) return;
  dataWriteProblemShown_ = true;
  host_.ShowMessage(std::string(kDataWriteFailedText) + "\n" + why + "\n" + kDataKeptText, kErrorCaption,
                    MessageIcon::Warning, MessageButtons::Ok);
}

}  // namespace glomix
