#pragma once
// A deterministic host: a virtual clock, scripted input and frame capture. It runs the engine's
// idle passes and 55 ms timer ticks in the same interleaving as the real window does, but time
// only moves when the engine waits or sleeps, so a long game runs in a fraction of a second and
// the same input always gives the same frames.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/input_script.h"
#include "platform/host.h"

namespace glomix {

class TForm1;

class HeadlessHost : public Host {
 public:
  struct TimedShot {
    uint32_t at = 0;
    std::string file;
  };
  struct Message {
    std::string textUtf8, captionUtf8;
    MessageResult answer;
  };

  HeadlessHost();
  ~HeadlessHost() override;

  void Attach(TForm1* form) { form_ = form; }
  void SetInput(std::vector<InputCommand> commands) {
    input_ = std::move(commands);
    inputPos_ = 0;
    inputTime_ = now_;
  }
  void AddTimedShot(uint32_t at, std::string file) { shots_.push_back({at, std::move(file)}); }
  void SetEchoMessages(bool echo) { echoMessages_ = echo; }

  // Runs idle passes, ticks and input until the window closes or `limitMs` of virtual time have
  // passed since the start. False when a shot could not be written.
  bool Run(uint32_t limitMs);
  // The virtual time at which the whole run ends: from then on every wait inside a command ends
  // at once, so that a command that would wait longer cannot hold the run past it.
  void SetTimeLimit(uint32_t at) { timeLimit_ = at; }
  // Runs once when the time limit is reached: inside a command's wait before that wait ends
  // (`insideWait`: a scroll, an effect), so that what the game holds then is what stood at the
  // limit, not what the forced end of that command leaves; or else when the run stops there.
  void OnTimeLimit(std::function<void(bool insideWait)> handler) { onTimeLimit_ = std::move(handler); }

  bool Closed() const { return closed_; }
  // SIGTERM, SIGHUP or SIGINT arrived: the game closes as a close does, without the question.
  void CloseForSignal();
  const Surface& WindowImage() const { return window_; }
  const std::vector<Message>& Messages() const { return messages_; }
  uint32_t PresentCount() const { return presentCount_; }
  const std::string& Caption() const { return caption_; }
  bool ToolStripShown() const { return toolStrip_; }
  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }
  // Lets virtual time pass up to `t`, delivering the ticks and input that fall due on the way.
  void AdvanceTo(uint32_t t);
  // The virtual clock with the phase of the timer ticks and the sound pulled so far. The route
  // explorer sets it back to where it stood at a choice it resumes, so that a route's times and
  // ticks fall as they would on a play from the start.
  struct Clock {
    uint32_t now = 0, nextTick = 0;
    uint64_t audioFrames = 0;
  };
  Clock SavedClock() const { return {now_, nextTick_, audioFrames_}; }
  void SetClock(const Clock& clock) {
    now_ = clock.now;
    nextTick_ = clock.nextTick;
    audioFrames_ = clock.audioFrames;
  }

  // Host.
  uint32_t Now() override { return now_; }
  // A fixed date, so that a run writes the same saved games every time.
  DateTime LocalDateTime() override { return {2001, 1, 1, 0, 0, 0}; }
  void Sleep(uint32_t ms) override {
    now_ += ms;
    PullAudio();
  }
  void ProcessMessages() override;
  bool StopWaiting() override {
    if (closed_) return true;
    if (now_ >= timeLimit_) ReachTimeLimit(true);
    return now_ >= timeLimit_;
  }
  void Present(const Surface& stage, const Rect& area) override;
  void CaptureWindow(Surface& out) override { out = window_; }
  void SetCaption(std::string_view sjis) override { caption_ = std::string(sjis); }
  void SetClientSize(int, int) override {}
  void RequestClose() override;
  void ShowToolStrip(bool shown) override { toolStrip_ = shown; }
  WindowControl ControlUnderCursor() override;
  void MoveCursorToStage(int x, int y) override;
  int ScreenWidth() override { return 1920; }
  void OpenExternal(const std::string& target) override { opened_.push_back(target); }
  // Popup menus: the one open ("PopupMenu3", "PopupMenu1"), empty when none. As on the desktop,
  // a click or Escape while one is open only closes it.
  void ShowPopupMenu(const std::string& menu, int, int) override {
    popupMenu_ = menu;
    popupFocus_.clear();
  }
  void ClosePopupMenu() override;
  const std::string& OpenPopupMenu() const { return popupMenu_; }
  std::string FocusedMenuItem() override { return popupMenu_.empty() ? std::string() : popupFocus_; }
  // Self-voicing: each utterance is appended to this file as one line. False when the file
  // cannot be created.
  bool SetSpeechOutFile(const std::string& file);
  // An utterance could not be written to that file (the run then ends with a failure).
  bool SpeechOutFailed() const { return speechOutFailed_; }
  bool SpeechAvailable() override { return !speechOutFile_.empty(); }
  void Speak(std::string_view utf8, bool interrupt) override;
  // The window: full screen or not, its place on a 1920 x 1080 desktop, the cursor's look.
  bool SetFullScreen(bool on) override {
    fullScreen_ = on;
    return true;
  }
  bool FullScreen() const { return fullScreen_; }
  void PlaceWindow(int left, int top) override;
  bool WindowPosition(int* left, int* top) override {
    *left = windowLeft_;
    *top = windowTop_;
    return true;
  }
  void SetCursorShape(CursorShape shape) override { cursorShape_ = shape; }
  CursorShape Cursor() const { return cursorShape_; }
  const std::vector<std::string>& Opened() const { return opened_; }
  // The clipboard of a headless run: each text is appended to this file, then a blank line.
  // False when the file cannot be created.
  bool SetTextExportFile(const std::string& file);
  void CopyTextToClipboard(std::string_view utf8) override;
  MessageResult ShowMessage(std::string_view textSjis, std::string_view captionSjis,
                            MessageIcon icon, MessageButtons buttons) override;
  // The dialogs take the answers given for them beforehand (`answer name`, `answer setting`); a
  // dialog with no answer waiting closes as it was.
  void ShowNameDialog(TForm2& dialog) override;
  void ShowSlotNameDialog(TForm6& dialog) override;
  void ShowSettingsDialog(TForm11& dialog) override;
  // The save/load list answers from the input script: a `save N` or `load N` chooses slot N,
  // as a double click on its row would.
  void ShowSaveDialog(TForm9& dialog) override;
  void ShowScriptSelector(TForm5& dialog) override;
  std::filesystem::path ChooseFolder(std::string_view captionSjis, const std::filesystem::path& start) override;
  void ShowScriptEditor(TForm3& editor) override;
  void ShowEditLog(TForm7& dialog) override;
  // Sound: no real device. A "mixer tap" pulls the mixer in step with the virtual clock, so
  // play positions move as they would in real time; the game window is always in front.
  int CountAudioOutputs() override { return 1; }
  std::unique_ptr<AudioDevice> OpenAudio(AudioSource& source, uint32_t wantedRate) override;
  ActiveWindow ActiveWindowKind() override { return ActiveWindow::Main; }
  // Records what the tap pulls, from virtual time 0 on, into a 16-bit stereo WAV file. Call
  // before the run; FinishAudioOut completes the file (false when it could not be written).
  bool SetAudioOut(const std::string& file);
  bool FinishAudioOut();

 private:
  friend class MixerTap;
  void ReachTimeLimit(bool insideWait);
  void PullAudio();  // pulls the tap up to the virtual time now
  void DetachAudio();
  static constexpr uint32_t kNever = UINT32_MAX;
  uint32_t NextInputTime() const;
  void RunDueInput();
  bool NextInputWaitsForGame() const;
  void RunCommand(const InputCommand& c);
  void DeliverTick();
  void ChooseMenu(const std::string& name);
  void DevSet(const std::string& name, const std::string& value);
  // The pad in an open popup menu: up and down move among the items that can be chosen, A
  // chooses, B and Start close it.
  void PadInPopupMenu(PadButton button);
  bool PadInSaveList(TForm9& dialog);
  bool WriteShot(const std::string& file);

  TForm1* form_ = nullptr;
  uint32_t now_ = 0;
  uint32_t timeLimit_ = kNever;
  std::function<void(bool)> onTimeLimit_;
  bool timeLimitReached_ = false;
  uint32_t nextTick_ = 55;
  std::vector<InputCommand> input_;
  size_t inputPos_ = 0;
  uint32_t inputTime_ = 0;              // when the next command is due
  bool inputHeld_ = false;              // the next command waited for the game to take it
  bool waitingForPlayer_ = false;       // an until-wait is holding the input back
  uint32_t untilWaitDeadline_ = kNever;
  std::vector<TimedShot> shots_;
  std::deque<MessageResult> answers_;
  std::deque<std::vector<std::string>> nameAnswers_;     // two UTF-8 names each
  std::deque<std::string> slotNameAnswers_;               // UTF-8
  std::vector<std::vector<std::string>> settingAnswers_;  // a setting and perhaps its value
  std::string selectorChoice_;  // the script a `dev select NAME` chooses in the selector it opens
  const InputCommand* editorCommand_ = nullptr;  // the `dev` command that opens the script editor
  std::string editNote_;  // the note of the `dev save` under way
  int listSlot_ = 0;  // the slot a `save N` or `load N` chooses in the list it opens
  std::vector<Message> messages_;
  bool echoMessages_ = true;
  bool started_ = false;
  bool closed_ = false;
  bool closing_ = false;
  bool shotFailed_ = false;
  bool pendingMove_ = false;
  int cursorX_ = 0, cursorY_ = 0;
  bool toolStrip_ = false;
  std::string caption_;
  std::vector<std::string> opened_;
  std::string popupMenu_;
  std::string popupFocus_;  // the item the pad stands on in the open popup menu
  std::string speechOutFile_;
  bool speechOutFailed_ = false;
  bool fullScreen_ = false;
  int windowLeft_ = 0, windowTop_ = 0;
  CursorShape cursorShape_ = CursorShape::Arrow;
  std::string textExportFile_;
  Surface window_;
  uint32_t presentCount_ = 0;
  AudioSource* audioSource_ = nullptr;
  uint32_t audioRate_ = 0;
  uint64_t audioFrames_ = 0;  // frames accounted for since virtual time 0
  std::vector<int16_t> audioBuffer_;
  std::FILE* audioOut_ = nullptr;
  uint64_t audioOutBytes_ = 0;
  bool audioOutFailed_ = false;
};

}  // namespace glomix
