#pragma once
// The real desktop host: a Qt main window, the 55 ms timer, an idle pass that re-arms itself at
// the time the engine asks for (the event loop sleeps in between, so waiting for a click costs
// next to no CPU), modal message boxes and message pumping for the engine's nested loops.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/host.h"
#include "platform/sdl_gamepad.h"
#include "platform/speech_service.h"

class QAction;

namespace glomix {

class MainWindow;
class VariableEditorForm;
class TForm1;


class QtHost : public QObject, public Host {
  Q_OBJECT
 public:
  QtHost();
  ~QtHost() override;
  void Attach(TForm1* form) { form_ = form; }
  // Shows the window and starts the idle passes and the timer.
  void Start();
  MainWindow& Window() { return *window_; }

  // Runs an engine handler; an exception that escapes it is shown once and ends the program.
  void Guard(const std::function<void()>& handler);
  TForm1* Form() { return form_; }
  bool AcceptClose();  // the close query, from the window's close event
  // SIGTERM, SIGHUP or SIGINT arrived: the game closes as a close does, without the question,
  // and every event loop ends (a modal box's too).
  void CloseForSignal();
  // True while the host itself moves the window in or out of full screen.
  bool ChangingWindowState() const { return changingState_; }
  // The popup menu open now (nullptr when none).
  QWidget* OpenPopup() const;
  // Self-voicing reads a menu item the mouse or the keyboard stands on.
  void SayMenuItem(QAction* action);

  // Host.
  uint32_t Now() override;
  void Sleep(uint32_t ms) override;
  void ProcessMessages() override;
  bool StopWaiting() override { return closed_; }
  void Present(const Surface& stage, const Rect& area) override;
  void CaptureWindow(Surface& out) override;
  void SetCaption(std::string_view sjis) override;
  void SetCaptionUtf8(std::string_view utf8) override;
  void SetClientSize(int width, int height) override;
  void RequestClose() override;
  void ShowToolStrip(bool shown) override;
  WindowControl ControlUnderCursor() override;
  void MoveCursorToStage(int x, int y) override;
  int ScreenWidth() override;
  void OpenExternal(const std::string& target) override;
  void CopyTextToClipboard(std::string_view utf8) override;
  MessageResult ShowMessage(std::string_view textSjis, std::string_view captionSjis,
                            MessageIcon icon, MessageButtons buttons) override;
  void ShowSaveDialog(TForm9& dialog) override;
  int CountAudioOutputs() override;
  std::unique_ptr<AudioDevice> OpenAudio(AudioSource& source, uint32_t wantedRate) override;
  ActiveWindow ActiveWindowKind() override;
  void MenusChanged(const MenuModel& menus) override;
  void ShowPopupMenu(const std::string& menu, int x, int y) override;
  void ClosePopupMenu() override;
  bool SetFullScreen(bool on) override;
  void PlaceWindow(int left, int top) override;
  bool WindowPosition(int* left, int* top) override;
  void SetCursorShape(CursorShape shape) override;
  void ShowNameDialog(TForm2& dialog) override;
  void ShowSlotNameDialog(TForm6& dialog) override;
  void ShowScriptSelector(TForm5& dialog) override;
  void ShowVariableEditor(TForm4& editor) override;
  void ShowEditLog(TForm7& dialog) override;
  std::filesystem::path ChooseFolder(std::string_view captionSjis, const std::filesystem::path& start) override;
  void ShowScriptEditor(TForm3& dialog) override;
  void ShowSettingsDialog(TForm11& dialog) override;
  bool SpeechAvailable() override { return speech_.Available(); }
  void Speak(std::string_view utf8, bool interrupt) override { speech_.Say(utf8, interrupt); }

 private:
  // The pads are polled on the 55 ms tick. Over a dialog or a popup menu a pad moves the keyboard
  // focus as keys would; over the stage it goes to the engine.
  void PollPads();
  void DeliverPad(const PadEvent& event);
  QWidget* DialogOwner() const;
  template <class Form, class Dialog>
  void RunModal(Dialog& dialog);
  void IdlePass();
  void ArmIdle(uint32_t at);

  TForm1* form_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  QElapsedTimer clock_;
  QTimer idleTimer_;
  QTimer timer1_;
  bool inIdle_ = false;
  int modalDepth_ = 0;
  bool failed_ = false;
  bool changingState_ = false;
  QPointer<QWidget> popup_;
  QPointer<VariableEditorForm> variableEditor_;  // made at its first showing, then hidden and shown
  SdlGamepads pads_;
  SpeechService speech_;
  bool closed_ = false;  // the close was allowed: a command's loop must not go on waiting
};

}  // namespace glomix
