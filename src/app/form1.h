#pragma once
// TForm1, the root object: it owns the engine state and every subsystem, runs start-up and
// shut-down, the frame loop (idle pass and 55 ms tick) and routes input to the screen that owns
// the stage. It is plain C++; a host (the Qt window or the headless runner) owns one and forwards
// its events to it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/confirm_panel.h"
#include "app/engine_state.h"
#include "app/focus.h"
#include "app/menus.h"
#include "app/random.h"
#include "audio/sound_state.h"
#include "data/archive.h"
#include "data/game_config.h"
#include "data/settings_store.h"
#include "data/user_settings.h"
#include "extras/credits.h"
#include "extras/flowchart.h"
#include "extras/map_screen.h"
#include "extras/gallery_viewer.h"
#include "extras/recollection_screen.h"
#include "gfx/animations.h"
#include "gfx/picture_cache.h"
#include "gfx/picture_objects.h"
#include "gfx/movie_player.h"
#include "gfx/screen_effects.h"
#include "gfx/stage.h"
#include "gfx/surface.h"
#include "player/backlog_screen.h"
#include "player/config_screen.h"
#include "player/name_dialog.h"
#include "player/panic_screen.h"
#include "player/quick_buttons.h"
#include "player/save_data.h"
#include "player/settings_dialog.h"
#include "player/save_dialog.h"
#include "platform/host.h"
#include "script/expressions.h"
#include "script/script_image.h"
#include "script/script_state.h"
#include "script/variable_banks.h"
#include "script/choices.h"
#include "text/glyph_renderer.h"
#include "text/message_window.h"
#include "tools/script_editor.h"
#include "text/text_shaper.h"
#include "tools/script_selector.h"
#include "tools/script_sources.h"
#include "tools/variable_editor.h"

namespace glomix {

// The message shown when the game's data files are missing, and its caption.
inline constexpr const char* kGameDataMissingText =
    "\x83\x51\x81\x5B\x83\x80\x83\x66\x81\x5B\x83\x5E\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF"
    "\x82\xDC\x82\xB9\x82\xF1\x81\x42";  // ゲームデータを読み込めません。
inline constexpr const char* kErrorCaption = "Error!";
// 読み込めないデータがあります： (a part of the game's data cannot be used; the rest plays on)
inline constexpr const char* kDataProblemText =
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xC8\x82\xA2\x83\x66\x81\x5B\x83\x5E\x82\xAA\x82\xA0\x82\xE8"
    "\x82\xDC\x82\xB7\x81\x46";
inline constexpr const char* kQuitQuestionText =
    "\x83\x51\x81\x5B\x83\x80\x82\xF0\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";  // ゲームを終了しますか？
inline constexpr const char* kConfirmCaption = "\x8A\x6D\x94\x46";  // 確認
inline constexpr const char* kStartingCaption = "\x8B\x4E\x93\xAE\x92\x86";  // 起動中

class TForm1 {
  // The dialogs carry out what their controls ask of the engine (store, apply, rebuild).
  friend class TForm2;
  friend class TForm11;
  // The extras' screens draw with the text font and colours, lock the menus and call scripts.
  friend class Flowchart;
  friend class MapScreen;
  friend class PlugBoard;
  friend class StaffRoll;
  friend class TextScroll;
  friend bool CallTarget(TForm1& form, std::string_view target);

 public:
  TForm1(Host& host, std::filesystem::path gameFolder);
  virtual ~TForm1() = default;

  // Start-up and shut-down.
  void FormCreate();  // runs StartUp and sets the caption; the host then starts the idle passes
  void StartUp();
  void StartGame();
  void ResetWaitStates();
  bool FormCloseQuery();  // true: the window may close
  void FormDestroy();
  // The desktop ends the program (SIGTERM, SIGHUP, SIGINT): what a close keeps is kept, without
  // the question; the host then ends its loop and runs FormDestroy.
  void CloseForSignal();
  // A headless run reached its time limit: what a close keeps is kept (the run then ends as the
  // host's loop stops, without a close).
  void KeepAtRunEnd();

  // The frame loop. AppIdle returns the host time at which it wants to run again; the host keeps
  // handling input and timer ticks until then and never blocks past it.
  uint32_t AppIdle();
  void Timer1Timer();

  // Input. Coordinates are stage pixels; keys use the codes of platform/host.h.
  void PBMouseDown(MouseButton button, int x, int y);
  void PBMouseUp(MouseButton button, int x, int y);
  void PBMouseMove(int x, int y);
  void FormKeyDown(int key);
  void FormKeyUp(int key);
  void FormKeyPress(char ch);
  void FormMouseWheel(int delta);  // in notches; positive is up
  void PBPaint();
  void RightClickAction();
  void OpenMenuAtPointer();  // the right-click menu "PopupMenu3" beside the pointer
  void ReleaseWait();
  void ConfirmChoiceCase(int n);  // takes case n of the choice on screen, as a click on it would

  // The pad (app/pad_input.cpp). A press is the button down and up; the left shoulder skips
  // while it is held (PadHold, PadRelease).
  void PadPress(PadButton button);
  void PadHold(PadButton button);
  void PadRelease(PadButton button);
  // What can be clicked on the stage right now, from the screen that owns it.
  FocusTargets CollectFocusTargets();
  // The focused target's name; empty when none is, or the mouse has moved the pointer off it.
  std::string FocusedItem() const;
  struct PadFocusState {
    std::string Item;  // the target's name
    int X = -1, Y = -1;  // where the focus put the pointer
  } PadFocus;

  // Self-voicing (app/self_voicing.cpp): while it is on, what the player would read is spoken
  // through the host's speech service. A new utterance cancels the one still being spoken.
  bool SelfVoicingOn() const;
  void ToggleSelfVoicing();  // the R key and the menus' "読み上げ"
  void Say(std::string_view utf8);
  void SayGameText(std::string_view text);  // text in the game's encoding

  // Menus and the yes/no panel (app/menu_actions.cpp).
  // Carries out a menu item or tool button as a click on it would. False (and nothing done)
  // when no item has that name or it is hidden or disabled.
  bool ChooseMenuItem(std::string_view name);
  void RightClickMenuClosed();  // the host's popup menu closed, chosen from or not
  void AskOnStage(std::string_view messageSjis, int kind);
  void AskPendingQuestion();  // the panel asked for during an effect, once it has ended
  // Closes the yes/no panel as a click on "はい" (yes) or anywhere else would.
  void AnswerOnStage(bool yes);
  // Fades a notice in across the window, holds it `milliseconds`, fades it out (app/banner.cpp).
  void ShowBanner(std::string_view textSjis, int milliseconds);
  void ReturnToTitle();
  // Display modes (app/display_modes.cpp).
  void FullScreenLost();    // the desktop took the window out of full screen
  void ToggleFullScreen();  // Alt+Enter
  // After the settings dialog or the configuration screen: takes the display settings the
  // player chose (typing, picture effects, screen mode) into the running game.
  void ApplyDisplaySettings();
  void StoreWindowPosition();

  // The script engine.
  virtual bool LoadScript(const std::string& name, int target = 1);  // target 1 main, 2 table
  virtual void JumpToLabel(const std::string& label);
  std::string ReadTableLine(int32_t* position);  // a line of the table buffer
  ImageView MainImage() const;
  ImageView TableImage() const;
  int ExecuteCommand(int index, char* line);
  void EnterWait(int state);
  void FinishBacklogLine();
  void StopSkipAndAuto(bool force);

  // Saved games (player/save_game.cpp). Slots 1-99; 99 is the quick-save slot. Each returns
  // false when nothing was done; a failed write or a refused load is reported to the player.
  bool SaveGame(int slot, bool silent);
  bool LoadGame(int slot, bool silent);
  // A game kept in memory instead of a slot file (the route explorer branches from one at each
  // choice): the slot a save would write, without the thumbnail, and resuming from it as a load
  // does once the file is read. ResumeGame is false, with SaveProblem() saying why, when the
  // scripts it names cannot hold it.
  void CaptureGame(SlotContents* slot) { CaptureSlot(slot, false); }
  bool ResumeGame(const SlotContents& slot, bool silent);
  bool WriteComment(int slot, std::string_view textSjis);
  bool DeleteSave(int slot);
  // Shows the save/load list over the game until the player closes it or chooses a slot; the
  // script is paused meanwhile.
  void ShowSaveDialog(bool saving);
  // The script reached a `backto` point: a game saved while the choice after it waits resumes here.
  void MarkBacktoPoint();
  // Why the last save or load did not happen (empty after one that did).
  const std::string& SaveProblem() const { return saveProblem_; }

  // True while the script waits for the player (a click or a choice).
  bool WaitingForPlayer() const;
  // Set when start-up found the game data missing; the window closes at the first idle pass.
  bool GameDataMissing() const { return gameDataMissing_; }

  Host& host() { return host_; }
  const std::filesystem::path& GameFolder() const { return gameFolder_; }
  std::filesystem::path GamePath(const std::string& name) const { return gameFolder_ / name; }

  // --save-dir: where saved games go instead of the game folder; set before FormCreate.
  std::filesystem::path SaveDirOverride;

  // Engine state and data, by their names.
  EngineState State;
  VariableBanks Banks;
  GameConfig Config;
  UserSettings Settings;
  RandomGenerator Random;
  bool RandomSeeded = false;  // set by a host that seeds the generator itself (headless --seed)
  bool DeveloperMode = false;  // --dev: the authors' tools are on; set before FormCreate
  std::filesystem::path SourceFolderOption;  // --source DIR: the authors' script folder
  ScriptSources Sources;          // developer mode: the authors' script sources
  SettingsStore DeveloperStore;   // developer mode: the tools' own settings ("DBG")
  TForm5 ScriptSelector;          // the script selector (developer button Button3)
  TForm4 VariableEditor{Banks};   // the variable editor (developer button Button2)
  TForm3 ScriptEditor{*this};     // the script editor (developer button Button1)
  Surface StageSurface;       // what the window shows
  Surface SceneSurface;       // the stage without the text window
  // The other stage and work surfaces (gfx/stage.cpp creates them; all 800 x 600 at first).
  Surface BackgroundSurface, PreviousScreen, TransitionWork, MenuWork, WipeMask, OverlaySurface,
      DarkenedScene, BlackSurface, LoadScratch, PartsSheet;
  StageState Stage;
  EffectState Effects;        // the comic mark and the effects' work frames
  PictureObjects Objects;     // the scripts' 32 picture objects and the object buffer
  BackgroundAnimation Animation;  // the animated background's frames and sequence
  ScriptState Script;
  ExpressionContext Expr{Banks, Random, [this] { RefreshMenus(); }};
  ArchiveSet Archives;        // every archive index, read at start-up
  SettingsStore UserStore;    // the player's settings of this game (MAKER_REG / GAME_ID)
  SettingsStore GameClearStore;  // the fixed store of the `gameclr` command
  std::vector<std::string> ConfigProblems;  // lines of "_config" that had to be guessed at
  SoundState Sound{Settings.Vol};  // playback slots, the device, the looped effect's name
  GlyphRenderer Glyphs;            // the text font and its glyph cache
  TextShaper Shaper{Glyphs};       // advances of proportional text in the text font
  GlyphRenderer RubyGlyphs, LabelGlyphs;  // ruby (9 pixels) and click-map labels (16 pixels)
  GlyphRenderer LogGlyphs;          // under PROPORTIONAL, the text face at the backlog's size
  TextShaper LogShaper{LogGlyphs};
  TextWindowState TextWindow;      // the page, the window pictures, the click-wait mark
  SaveData Saves;                  // where saves live, the recollection slots, the page snapshots
  TForm9 SaveList{*this};      // the save/load list
  ChoiceState Choice;              // the `select` or `clickmap` on screen
  MenuModel Menus;                 // the menu bar, right-click menu, tool strip and their states
  ConfirmPanel Confirm;            // the yes/no panel on the stage
  GlyphRenderer PanelGlyphs;       // the panel's words (24 points), opened when first needed
  BacklogScreen Backlog;           // the text backlog over the darkened scene
  PanicScreen Panic;               // "panic.bmp" over the game
  ConfigScreen SettingsScreen;     // the in-game configuration screen
  QuickButtons QuickBar;           // the quick-button bar and the auto bar in the text window
  TForm2 NameDialog{*this};        // the player's names ("setname")
  TForm11 SettingsDialog{*this};   // the settings dialog
  MoviePlayer Movie;               // the `movie` command's film over the stage
  Flowchart FlowchartScreen;       // the `seltree` choice flowchart
  MapScreen MapView;               // the `map` screen and the day picture
  PlugBoard PlugBoardScreen;       // the plug board of quick button 11
  StaffRoll StaffRollScreen;       // the `roll` staff roll
  TextScroll TextScrollScreen;     // the `sroll` text scroll
  GalleryViewer Gallery;           // the `viewer` galleries, the seen-picture and scene lists
  RecollectionScreen Recollection;  // `kaisou`: reached scenes, the record slots, their replays
  PictureCache ExtrasPictures;     // the extras screens' pictures, kept from one opening to the next
  struct PageReviewState {
    int Depth = 0;                 // pages back from the newest; 2 shows the page before it
    int32_t LayoutAtOpening = 0;   // S160 when the review opened
    // The stage when the review opened (the kept pages only know finished pages, and a sprite
    // may have come since): the sprites and their places S080-S099.
    std::string SpritesAtOpening;
    std::array<int32_t, 20> SpritePlacesAtOpening{};
  } Review;
  // What play met that the game lacks, in order: "label NAME", "script NAME", "picture NAME",
  // "sound NAME", "music NAME", "movie NAME". Each routine that notices a miss adds one line.
  std::vector<std::string> Problems;

  // The developer tools (tools/developer_tools.cpp): start-up finds the authors' script folder.
  void OpenDeveloperTools();
  // Rebuilds the source lists from Sources.ScriptSourceFolder; while the folder holds no
  // configuration source, asks the author for another (stored as DBG_SCRIPT_PATH) until one does
  // or the author cancels. Start-up and the script editor's change of folder both ask so.
  void ScanScriptFolder();
  // Button3: shows the script selector; a chosen script restarts the game at its first line.
  void ShowScriptSelector();
  // Button2: shows the variable editor beside the running game.
  void ShowVariableEditor();
  // CheckBox3 "編集有効": enables Button1 while ticked and stores its state as DBG_EDIT_ENA.
  void ToggleEditEnabled();
  // Writes the system data with banks E, CG and R as memory holds them, so that bits the variable
  // editor cleared stay clear; the read marks still merge.
  void StoreEditedSystemData();
  // Button1: shows the script editor over the paused game; the game goes on where the editor
  // leaves it (a reloaded script, or lines back).
  void ShowScriptEditor();
  // Runs `name` from its first line with an empty call stack; the stage, the text window and the
  // music stay as they are. False when no script archive holds it.
  bool RestartInScript(const std::string& name);

  // Keyboard and mouse helpers shared by the handlers.
  void ClickAtLastMouse(MouseButton button);

  // Stage composition (gfx/stage.cpp) and screen transitions (gfx/transitions.cpp).
  int LoadStagePicture(const std::string& pictureSource, Surface& surface);  // 0 done, 1 missing
  void SetBackground(const std::string& pictureSource);
  int LoadSpriteSet(const std::string& text);  // returns the transition kind in the text
  void ComposeScene();
  // The scene that background `pictureSource` and sprite set `sprites` make, composed as
  // ComposeScene composes the stage's, into `scene` (the script editor's preview). The stage is
  // left as it was: its pictures, sprites and sprite cache are set aside meanwhile.
  void ComposeSceneApart(const std::string& pictureSource, const std::string& sprites, Surface& scene);
  void ApplySceneFilter();
  void ComposeScreen();
  void RestoreStage(int kind = 1);  // after loading saved data or leaving the backlog
  void ReadSpriteSets();
  void ReadBackgroundSets();
  // Renders every background remembered after "$DEBUG_OUT" to FOLDER/NAME.bmp; false when the
  // folder is a link or cannot be made, or a file could not be written.
  bool ExportCompositeBackgrounds(const std::filesystem::path& folder);
  void RunTransition(int kind);
  void CrossFadeLoop(int step, int period);
  void CrossFadeToScreen(int type);
  // The frame clock. Every loop inside a command lets time pass only through FramePace,
  // WaitUntil and PassTime, so that each ends at once when the window is closed or a headless
  // run reaches its time limit.
  void ResetFrameClock();
  int FramePace(int64_t period);  // periods beyond 24 days wait 24 days, or until a click
  // A timed loop inside a command that a click may end, as transitions can be: while it lives,
  // Busy and EffectRunning are set, so input only sets EffectInterrupt; what was set before
  // comes back at its end.
  class ClickableEffect {
   public:
    explicit ClickableEffect(TForm1& form);
    ~ClickableEffect();
    ClickableEffect(const ClickableEffect&) = delete;
    ClickableEffect& operator=(const ClickableEffect&) = delete;
    // True once a click ended the effect; S019 then records the cut for the script.
    bool Ended();

   private:
    TForm1& form_;
    uint8_t busy_, running_;
  };
  void WaitUntil(uint32_t deadline);
  bool PassTime(uint32_t ms);  // sleeps, then pumps the messages; false when the wait must end
  // True when the wait must end at once; a running effect is then told to finish.
  bool WaitingMustEnd();
  void DrawMosaic(const Surface& surface, int size);
  // Shows StageSurface displaced by (x, y) inside the window, black where it uncovers
  // (gfx/screen_effects.cpp).
  void ShakeOffset(int x, int y);

 private:
  friend class ConfigScreen;  // it changes the settings and calls the sound and menu entry points
  friend class GalleryViewer;  // it draws pages, plays music and starts and ends scene replays
  friend class RecollectionScreen;  // the same for the recollection's scenes

  // The parts of one idle pass and one tick.
  enum class PassEnd { Animate, Pace, AutoPaced };
  PassEnd PlayPass();
  void AutoWaitTick();
  void PlayMouseDown(MouseButton button, int x, int y);
  bool AutoBarClick(MouseButton button, int x, int y);
  void ShowRestOfLine();
  void SelectCursorKey(int key);
  void ToggleAutoFromKey();
  int SwapShiftAndCtrl(int key) const;

  BacklogContext BacklogDrawing();
  void StorePageSnapshot(bool provisional);  // player/page_history.cpp
  void ShowReviewPage();
  // Enters or leaves full screen when SMode asks for the other state, and stores SMode then.
  void MatchFullScreenToSMode();
  // The quick-button bar (player/quick_button_actions.cpp).
  bool QuickButtonAction(int button);
  // The click's steps on `button`: the page review's steps, or the button's action.
  bool TakeQuickButton(int button);
  bool QuickBarTakesPointer() const;
  // The button the pointer at (x, y) stands on, among those that can act now; 0 for none.
  int QuickButtonUnder(int x, int y);
  void PressQuickButton(int button);
  void CopyOutQuickButtons(int target);
  void RestoreSpritePlaces(int snapshot);

  // The pad's parts (app/pad_input.cpp).
  void MoveFocus(PadDirection direction);
  void ListChoiceTargets(FocusTargets& targets);
  void ListQuickButtonTargets(FocusTargets& targets);
  // Self-voicing's parts: the page's text read at a click wait (only what was not read yet).
  void SayFinishedPage();
  std::string spokenPage_, spokenSpeaker_;  // what of the page was read, and whose it was
  std::string lastUtterance_;
  bool playerActed_ = false;  // input came since the last utterance: the next one cuts it off

  // The menus' parts (app/menu_actions.cpp).
  ConfirmPanelContext PanelContext();
  void MenuSkip();
  void MenuAuto();
  void MenuSaveDialog(bool saving);
  void CloseConfirmPanel();

  // The line interpreter's parts.
  enum class LineResult { NextLine, EndStep, Type };
  void FetchLine();
  LineResult DispatchLine();
  LineResult NameLine();
  LineResult TypeLine();
  LineResult InlineTag();
  void EndOfImage();
  void SetAutoWait();
  bool AppendBacklog(uint8_t byte);
  bool AppendBacklogChar(const uint8_t* bytes, int length);
  int TypedCharLength(const char* at, size_t available) const;
  // A text as a name slot holds it (a player's name, `title`, `string`): cut to the slot, at a
  // character boundary in UTF-8.
  std::string NameSlotFrom(const std::string& name) const;
  void TypeSubstitution();
  bool VoiceVariantExists(const std::string& name);
  void ReturnFromCall();
  int ChainCommand(const char* arg);
  int CallCommand(const char* arg);
  int IfCommand(char* line);
  int CjmpCommand(const char* line);
  int ModeCommand(const char* arg);
  void CvCommand(const char* name);
  void SoundEffectCommand(const char* arg, bool looped);
  void MarkCommand(int n);
  void GameClearCommand();
  void WebCommand(const char* arg);
  // Saved games' parts (player/save_game.cpp).
  void CaptureSlot(SlotContents* slot, bool withPicture = true);
  void CaptureSaveContents(SlotContents* slot);
  void ApplySlot(const SlotContents& slot);
  void ResumeLoopingEffect(const std::string& name);
  void SyncSystemFiles(bool startUp, bool flagsFromMemory = false);
  void ReportSaveProblem(const char* headingSjis, const std::string& why);
  // The system data, the recollection data or a setting could not be written.
  void ReportDataWriteProblem(const std::string& why);
  // Moves a system file that could not be used out of the new one's way, telling the player where
  // it went; false, with the reason, when it could not be moved (the new file is then not written).
  bool KeepUnusableFile(const std::filesystem::path& file, std::string* error);
  // Data files (data_hooks.cpp): the longest entry of each archive, and the message when part of
  // the game's data cannot be used.
  void LimitArchiveEntries();
  void ReportGameDataMissing(const std::string& which);
  void ReportDataProblem(const std::string& why);
  int MovieCommand(const char* arg);
  void MovieStep();  // shows the movie's frame due now (gfx/movie_playback.cpp)

  // The message window's parts (text/message_window.cpp).
  int TextPointSize() const;
  uint32_t DefaultTextColor();
  bool NovelLayout();
  void PrepareWindowPicture();
  void TextPosition(int column, int line, int* x, int* y);
  void ShowGameCaption();  // the window's caption: the game's title
  void PrepareTextChar(const uint8_t* bytes, int length);
  // The glyph of one character of game text (Shift-JIS or UTF-8, as the game's ENCODING says).
  void PrepareGameChar(GlyphRenderer& font, const uint8_t* bytes, int length);
  void DrawGlyphOnStage(int x, int y);
  bool AfterWordChar();
  int WordCellsAhead();
  void RedrawUtf8Line(int line, int width, int* lastColor);
  void DrawNamePlate(const std::string& name);
  void RedrawPage();
  void FadeWindow(const Surface& from, const Surface& to);
  void ExportPageText();
  // Proportional text (text/proportional_text.cpp).
  int MeasuredLineX(int line, int column, char32_t following = 0);
  bool ProportionalWrapDue(const uint8_t* bytes, int length);
  // Choices (script/choices.cpp).
  void LoadChoicePictures();
  void CollectCases(bool clickmap);
  void ShowSelect(int32_t preset);
  void GoToChoice(int n);
  Rect SelectRowArea(int n);
  void HoverChoice(int x, int y);
  void ConfirmChoice(bool replay);
  void SayChoices();
  std::string ChoiceLabel(int k) const;
  bool ShowClickMap(const std::string& name);
  void ParseClickMapCases();
  void CloseClickMap();
  void SwitchCommand(const std::string& name);

  // The stage's parts.
  void DrawOverlay();
  void DrawCompositeSprite(const std::string& name, int x, int y);
  int CachedSprite(const std::string& name);
  void LoadSpriteSlot(int slot, const std::string& name);
  void LoadMaskedPicture(const std::string& name, Surface& picture, Surface& mask);
  void ClearSprites();
  void ShowOnWindow(const Surface& surface, const Rect& area);
  void RunTransitionKind(int kind, const FadeSpeed& speed);
  int PictureCommand(const char* arg, bool deferred);
  int ClearSpritesCommand(const char* arg);
  int OverlayCommand(const char* arg);
  int PartsSetCommand(const char* arg);
  int DirectCommand(const char* arg);

  // Screen effects (gfx/screen_effects.cpp, comic_mark.cpp, motion_effects.cpp).
  void ShowShifted(const Surface& picture, int x, int y);
  void PlayEffect(const std::string& name);
  void SpecialEffect(char which);
  void WhiteFlash();
  void WindowJolt();
  void SepiaFlash();
  void ShowCompletion();
  void ShakeCommand(const char* arg);
  void ManpuCommand(const char* arg);
  void ShowMarkArea(const Surface& area);
  void EfxanimCommand(const char* arg);
  void SprmvCommand(const char* arg);
  void ScrollCommand(const char* arg);

  // Animations (gfx/animations.cpp).
  void PlayAnimationMovie(const char* arg, bool doubleSize);
  void BackgroundAnimationCommand(const char* arg);
  BackgroundFrame& BackgroundSlot(int k);
  void LoadBackgroundFrame(int k, const std::string& name);
  void BuildOffsetFrame(int k, int weight, int x, int y);
  void ShowBackgroundFrame(int frame);
  void EndBackgroundAnimation();
  void ReleaseBackgroundAnimation();
  // The text window on the animation frames, for the message window.
  void DrawGlyphOnAnimationFrames(int x, int y);
  void PutWindowImageOnAnimationFrames();
  void ComposeAnimationWindowImages();
  const Surface& ShownSurface();  // the running animation's current frame, else StageSurface


 protected:
  // ---- Entry points of the subsystems. Each forwards to the subsystem that owns it. They are
  // virtual so that tests can watch where the frame loop and the input handlers send their work.
  // Data files, configuration, settings.
  virtual void OpenScriptArchives();
  virtual void ReadGameConfiguration();
  virtual void ReadUserSettings();
  virtual bool OpenArchives();  // false when the first graphics archive is missing
  // Script engine.
  virtual void StepScript();
  virtual void ClearCallStack();
  virtual void ClearBacklogStore();
  virtual void ResetNameSlots();
  virtual std::string NameSlotText(int slot);
  virtual void MarkSceneReached(const std::string& name);
  virtual void MarkRecollectionReached(const std::string& upperName);
  virtual void EndReplay();
  // Commands whose subsystem carries them out: each gets the table index and the whole line and
  // returns the command's result (0 next line, 1 end the step).
  virtual int StageCommand(int index, const char* line);
  virtual int ChoiceCommand(int index, const char* line);
  virtual int EffectCommand(int index, const char* line);
  virtual int AnimationCommand(int index, const char* line);
  virtual int ExtrasCommand(int index, const char* line);
  virtual int ObjectCommand(int index, const char* line);
  virtual void PlayMovie(const std::string& file);
  virtual void ShowNameDialog();
  virtual void OpenConfigScreen();
  virtual void OpenSettingsDialog();
  virtual void ChoiceClick(int x, int y);
  virtual void ChoiceRightClick(int x, int y);
  virtual void ChoiceHoverTick();
  virtual void SelectHover(int x, int y);
  virtual void ClickmapHover(int x, int y);
  virtual void SeltreeHover(int x, int y);
  virtual int HoveredChoice();
  virtual int ChoiceCount();
  virtual void SelectCursorPoint(int index, int* x, int* y);
  virtual void EndMovie();
  virtual bool MovieStillPlaying();
  // Graphics.
  virtual void CreateStageSurfaces();
  virtual void ResetSpriteMotion();
  virtual void MarkTick();
  virtual bool AnimationRunning();
  virtual void AnimatedBackgroundStep();
  virtual void InitObjectControl();
  virtual void ReadSpriteAndBackgroundSets();
  virtual void RestoreUnderMark();             // screen effects: the comic mark
  virtual void RestoreAnimationUnderWindow();  // animations: each frame's under-window area
  virtual void MarkPictureSeen(const std::string& name);  // gallery
  virtual void MarkAllPicturesSeen();                     // gallery
  virtual void InvalidateWindowImage();        // text window: the cached window image
  virtual void ComposeWindowImage();           // text window
  virtual void RedrawTextWindow();             // text window, quick buttons, page, day plate
  // Text.
  virtual void CreateTextFont();
  virtual void LoadSystemPictures();
  virtual void ResetTextColours();
  virtual void NewPage();
  virtual void ClearPage();
  virtual void PlaceChar(const uint8_t* bytes, int length);
  virtual void PlaceRuby(const std::string& reading);
  void DrawRuby(const PageRuby& ruby);
  virtual void ShowSpeaker(const std::string& name);
  virtual void SetTextColor(int index);
  virtual void SetWideSpacing(bool on);
  virtual void SetNovelLayout(bool on);
  virtual void OpenTextWindow();
  virtual void CloseTextWindow();
  virtual void UpdateScreen(int kind);
  virtual void AnimateClickMark();
  virtual void EraseClickMark();
  virtual void HideTextWindow();
  virtual void RestoreTextWindow();
  // Sound.
  virtual int CountAudioOutputs();
  virtual void InitSound();
  virtual void PumpSound();
  virtual bool IsVoicePlaying();
  virtual void StopVoice();
  virtual void ReplayLastVoice();
  virtual void PlayMusic(int number);
  virtual void MusicCommand(int number);
  virtual void PlayVoice(const std::string& name);
  virtual void PlaySoundByName(const std::string& name);
  virtual void StopLoopingEffect();
  virtual void StopMusic();
  // Stops the track as "music 0" does: no track is playing or requested any more, so the next
  // request of the same track starts it again.
  void StopMusicTrack();
  virtual void PlaySystemSound(const char* name);
  virtual void SetMusic(int number);  // the music command: > 0 play, < 0 fade out, 0 stop
  virtual void RestartMusic();        // after the music switch BGM_ENA changed
  virtual void ApplyVolumes();        // after a volume setting changed
  virtual void Mute();                // the panic screen
  virtual void Unmute();
  virtual void ReleaseAllSlots();     // before a saved game is restored
  virtual void FadeOutMusic(int step);
  // The animation player's sounds: its music through the stream, whole sounds in slot 5.
  virtual void StartMusicStream(std::vector<uint8_t> entry, bool fromAnimationFile);
  virtual void PlayAnimSound(std::span<const uint8_t> entry);
  virtual void StopAnimSound();
  // Player services.
  virtual void ClearSaveTable();
  virtual void ReadRecollectionData();
  virtual void ReadSystemData();
  virtual void SyncSystemData();
  virtual void ClearPageHistory();
  virtual void TakePageSnapshot();
  virtual void BacklogScrollRepeat();
  virtual void BacklogClick(int x, int y);
  virtual void BacklogRelease(int x, int y);
  virtual void BacklogMove(int x, int y);
  virtual void BacklogScroll(int delta);
  virtual void OpenBacklog();
  virtual void CloseBacklog();
  virtual void OpenPageReview();
  virtual void PageReviewBack();
  virtual void PageReviewForward();
  virtual void ClosePageReview();
  virtual void ShowPanic();
  virtual void HidePanic();
  // Target 0: the stage only; 1: the stage, the window and the window image; 2: the window image.
  virtual void DrawQuickButtons(int target = 1);
  virtual void DrawAutoIndicator();
  virtual void RepaintQuickButtons();
  virtual void ClearQuickButtonHover();
  virtual void QuickButtonHover(int x, int y);
  virtual bool QuickButtonClick(int x, int y);
  virtual void QuickButtonKey(int key);
  virtual void StopSkip();
  virtual void ConfigScreenClick(MouseButton button, int x, int y);
  virtual void ConfigScreenRelease(int x, int y);
  virtual void ConfigScreenMove(int x, int y);
  virtual void OpenSaveDialog(bool saving);
  virtual void OpenPlugBoard();
  virtual void QuickSave();
  // Menus and display modes.
  virtual void RefreshMenus();
  virtual void ConfirmClick(MouseButton button, int x, int y);
  virtual void ConfirmHover(int x, int y);
  virtual void OpenExternal(const std::string& target);
  virtual void OpenRightClickMenu(int x, int y);
  virtual void CloseRightClickMenu();
  virtual void OpenSettings();
  virtual void EnterFullScreen();
  virtual void LeaveFullScreen();
  virtual void QuickLoad();              // save data: the quick-save slot 99
  virtual void NextRecollectionScene();  // recollection: the menu's "次シーンへ"
  virtual void StopAnimatedBackground();
  // Extras.
  // The gallery's seen-picture and scene lists, the flowchart's trees, the recollection's scenes.
  virtual void InitExtrasLists();
  virtual void InitMapScreen();
  virtual void StaffRollStep();
  virtual void StaffRollClick(MouseButton button, int x, int y);
  virtual void StaffRollControl(int action);
  virtual void SkipTextScroll(int how);
  virtual void TextScrollClick(MouseButton button, int x, int y);
  virtual void MapScreenStep();
  virtual void MapClick(MouseButton button, int x, int y);
  virtual void MapMove(int x, int y);
  virtual void DrawDayPicture();  // the day picture in the stage's corner while the map is in use
  virtual void ViewerStep();
  virtual void ViewerMouseDown(MouseButton button, int x, int y);
  virtual void ViewerMove(int x, int y);
  virtual void RecollectionTick();
  virtual void RecollectionClick(MouseButton button, int x, int y);
  virtual void RecollectionRelease(int x, int y);
  virtual void RecollectionMove(int x, int y);
  virtual void PlugBoardClick(MouseButton button, int x, int y);
  virtual void PlugBoardMove(int x, int y);

 private:
  Host& host_;
  std::filesystem::path gameFolder_;
  bool gameDataMissing_ = false;
  std::string saveProblem_;
  bool dataWriteProblemShown_ = false;
  bool endingOnSignal_ = false;
  std::vector<uint8_t> unwrittenSystemFile_;  // "save0.dat" as the last merge failed to write it
  bool recollectionFileUnread_ = false;  // "kaiso.dat" stands there but could not be read
  std::set<std::string> reportedDataProblems_;
  // The game as it stood at the last `backto` point (without its picture); what a save taken
  // while the next choice waits writes, since play resumes there.
  std::unique_ptr<SlotContents> backtoPoint_;
};

}  // namespace glomix
