// Start-up and shut-down of the engine.
#include "app/form1.h"

#include <chrono>

namespace glomix {
namespace {
constexpr const char* kDamagedArchiveText = "there, but its index cannot be read";
}  // namespace

TForm1::TForm1(Host& host, std::filesystem::path gameFolder)
    : host_(host), gameFolder_(std::move(gameFolder)) {
  UserStore.WriteFailed = [this](const std::string& why) { ReportDataWriteProblem(why); };
  GameClearStore.WriteFailed = UserStore.WriteFailed;
  LimitArchiveEntries();
}

void TForm1::FormCreate() {
  host_.SetCaption(kStartingCaption);
  StartUp();
  ShowGameCaption();
}

void TForm1::ShowGameCaption() {
  if (Config.ENCODING == TextEncoding::Utf8) host_.SetCaptionUtf8(GameTextToUtf8(Config.ENCODING, Config.TITLE));
  else host_.SetCaption(Config.TITLE);
}

void TForm1::StartUp() {
  EngineState& s = State;
  if (!RandomSeeded) {
    Random.Seed(static_cast<uint32_t>(
        std::chrono::system_clock::now().time_since_epoch() / std::chrono::milliseconds(1)));
  }
  for (int i = 0; i < 200; ++i) Banks.S(i) = 0;
  // Every data file is found relative to the game folder (gameFolder_), which stands for the
  // program's own folder; the process's current directory is left alone.
  s.AudioPresent = CountAudioOutputs() != 0;

  std::error_code ec;
  if (!std::filesystem::exists(GamePath("gz_data.gmz"), ec)) {
    ReportGameDataMissing(GamePath("gz_data.gmz").string() + ": missing");
  }
  OpenScriptArchives();
  // A script archive that is there but cannot be read holds no game either.
  if (!gameDataMissing_ && Archives.Data.Damaged) {
    ReportGameDataMissing(GamePath("gz_data.gmz").string() + ": " + kDamagedArchiveText);
  }
  // The patch archive only adds to the game and replaces parts of it: without it the game plays
  // as the base archive has it.
  if (Archives.Data2.Damaged) {
    ReportDataProblem(GamePath("gz_data2.gmz").string() + ": " + kDamagedArchiveText + "; the game starts without it");
  }
  ReadGameConfiguration();
  host_.SetClientSize(kStageWidth, kStageHeight + 4);
  ReadUserSettings();
  host_.PlaceWindow(Settings.Left, Settings.Top);
  ShowGameCaption();
  s.PerCharDelay = Settings.Delay == 0;
  Banks.S(50) = Settings.DatePanel;
  Banks.S(51) = Settings.TXWStyle;
  // G0-G9 are kept across games in the user settings (GV00-GV09).
  for (int i = 0; i < 10; ++i) Banks.G(i) = Settings.GV[i];
  Banks.S(6) = (Settings.PlayerName != Config.DEFAULT_NAME ||
                Settings.PlayerName2 != Config.DEFAULT_NAME2) ? 1 : 0;
  s.MovieTag = 0;
  CreateTextFont();
  CreateStageSurfaces();
  if (!OpenArchives()) ReportGameDataMissing(GamePath("gz_gra.gmz").string() + ": missing");
  LoadSystemPictures();
  ResetWaitStates();

  for (int i = 0; i < 1000; ++i) Banks.V(i) = 0;
  Banks.F.Clear();
  Banks.E.Clear();
  Banks.R.Clear();
  Banks.CG.Clear();
  ClearSaveTable();
  Banks.S(100) = Settings.Clear;
  ReadRecollectionData();
  ReadSystemData();
  ClearBacklogStore();

  Banks.S(0) = 3;
  Banks.S(5) = 0;
  Banks.S(8) = 8;
  Banks.S(20) = 250;
  Banks.S(21) = 550;
  Banks.S(27) = 5;
  Banks.S(32) = 520;
  Banks.S(33) = 30;
  Banks.S(37) = 0xFFFFFF;
  // The authors' controls beside the stage exist in every game; only developer mode shows them.
  Menus.Show({"Button1", "Button2", "Button3", "CheckBox3"}, DeveloperMode);
  if (DeveloperMode) OpenDeveloperTools();
  RefreshMenus();

  ResetTextColours();
  ResetSpriteMotion();
  s.TextWindowShown = 0;
  Banks.S(160) = 0;
  s.ConfirmKind = 0;
  s.BacklogOpen = 0;
  Banks.S(161) = Banks.S(162) = Banks.S(163) = 0;
  s.EffectRunning = 0;
  s.EffectInterrupt = 0;
  ClearPageHistory();

  ResetNameSlots();
  Banks.S(31) = 0;
  s.StartPending = 1;

  InitObjectControl();
  InitExtrasLists();
  ReadSpriteAndBackgroundSets();
  InitMapScreen();
}

// The game cannot be played: the player is told which file is missing or damaged, and the first
// pass closes the window.
void TForm1::ReportGameDataMissing(const std::string& which) {
  gameDataMissing_ = true;
  host_.ShowMessage(std::string(kGameDataMissingText) + "\n" + which, kErrorCaption, MessageIcon::Error,
                    MessageButtons::Ok);
  State.QuitRequested = 1;
}

void TForm1::StartGame() {
  if (State.QuitRequested) {
    host_.RequestClose();
    return;
  }
  StageSurface.Fill(0, 0, 0);
  host_.Present(StageSurface, StageSurface.Bounds());
  if (Settings.SMode != 0) EnterFullScreen();
  ClearCallStack();
  Script.CurrentScriptName = "main";
  LoadScript("main");
  InitSound();
}

void TForm1::ResetWaitStates() {
  State.CharDelay = 1;
  State.ClickRequest = 0;
  State.TypingPause = 0;
  State.WaitState = 0;
  State.WaitTicks = 0;
  State.ChoiceKind = 0;
  State.TextColumn = 0;
  State.TextRow = 0;
}

bool TForm1::FormCloseQuery() {
  EngineState& s = State;
  if (s.QuitRequested) return true;
  SyncSystemData();
  if (s.EffectRunning) {
    s.EffectInterrupt = 2;
    return false;
  }
  if (s.Busy) return false;
  s.ScriptRunning = 0;
  StaffRollControl(2);
  MessageResult answer = host_.ShowMessage(kQuitQuestionText, kConfirmCaption,
                                           MessageIcon::Question, MessageButtons::OkCancel);
  bool close = answer == MessageResult::Ok || answer == MessageResult::Yes;
  if (close) {
    s.EffectInterrupt = 1;
    StaffRollControl(1);
  }
  StaffRollControl(3);
  if (s.ScreenMode == Screen::TextScroll) SkipTextScroll(1);
  s.ScriptRunning = 1;
  return close;
}

void TForm1::CloseForSignal() {
  endingOnSignal_ = true;
  State.QuitRequested = 1;
  if (State.EffectRunning) State.EffectInterrupt = 2;  // a running effect ends at once
  SyncSystemData();
}

void TForm1::KeepAtRunEnd() { SyncSystemData(); }

void TForm1::FormDestroy() {
  StopMusic();
  StoreWindowPosition();
  if (State.FullScreenOn) LeaveFullScreen();
}

bool TForm1::WaitingForPlayer() const {
  const EngineState& s = State;
  if (s.Busy || s.EffectRunning) return false;
  return s.ChoiceKind != 0 || s.WaitState != 0 || s.SleepCount == -1 || s.ConfirmKind != 0 ||
         s.ScreenMode != Screen::Play;
}

}  // namespace glomix
