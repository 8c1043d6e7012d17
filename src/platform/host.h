#pragma once
// The seam between the engine and the desktop. The engine asks the host for time, for pumping
// window messages, for showing the stage and for questions to the player; nothing else of the
// desktop reaches it. Two hosts implement this: the Qt window (platform/qt) and the deterministic
// headless runner (platform/headless).
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/surface.h"
#include "platform/text_encoding.h"

namespace glomix {

class MenuModel;
class TForm2;
class TForm6;
class TForm11;
class TForm4;
class TForm3;
class TForm5;
class TForm7;
class TForm9;

enum class MouseButton { Left, Right, Middle };

// Key codes follow the common virtual-key numbering; letters are their upper-case ASCII codes.
namespace Key {
constexpr int BackSpace = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Escape = 27,
              Space = 32, Left = 37, Up = 38, Right = 39, Down = 40, F1 = 112, F12 = 123;
}

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageResult { Ok, Cancel, Yes, No };

// Which control of the main window is under the mouse (the timer's hover check compares these).
enum class WindowControl { None, Stage, ToolStrip };

// Sound output. The engine's mixer is an AudioSource; a device pulls it, perhaps on a thread of
// its own, until the device object is destroyed.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void Pull(int16_t* stereo, size_t frames) = 0;  // interleaved 16-bit stereo
};
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual uint32_t Rate() const = 0;  // frames per second the device pulls
  virtual void Start() = 0;           // pulling begins; set the source up for Rate() first
};

// The window the player is working in: sounds only play while it is one of the game's own.
enum class ActiveWindow { None, Main, SaveList, Settings, Other };

class Host {
 public:
  virtual ~Host() = default;

  // The local calendar date and time, for what a saved game records.
  struct DateTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  };
  virtual DateTime LocalDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (!localtime_r(&now, &t)) return {};
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  }

  // Clock and pumping. Every timed loop of the engine uses only these.
  virtual uint32_t Now() = 0;  // milliseconds; wraps like a tick count
  virtual void Sleep(uint32_t ms) = 0;
  virtual void ProcessMessages() = 0;
  // True once every wait inside a command must end at once: the window has been closed, or a
  // headless run has reached its time limit.
  virtual bool StopWaiting() { return false; }

  // The stage: copy `area` of an 800 x 600 surface to the paint box at once.
  virtual void Present(const Surface& stage, const Rect& area) = 0;
  // Copies what the paint box shows now into `out` (800 x 600).
  virtual void CaptureWindow(Surface& out) = 0;

  // The main window.
  virtual void SetCaption(std::string_view sjis) = 0;
  // The caption of a UTF-8 game; a host without its own form shows what Shift-JIS can hold of it.
  virtual void SetCaptionUtf8(std::string_view utf8) { SetCaption(Utf8ToSjis(utf8)); }
  virtual void SetClientSize(int width, int height) = 0;
  virtual void RequestClose() = 0;  // runs the close query; the window closes if it agrees
  virtual void ShowToolStrip(bool shown) = 0;
  virtual WindowControl ControlUnderCursor() = 0;
  virtual void MoveCursorToStage(int x, int y) = 0;  // put the mouse cursor on a stage pixel
  virtual int ScreenWidth() = 0;
  // Opens a web address or a file with the desktop's default handler, never through a shell.
  virtual void OpenExternal(const std::string& target) = 0;

  // Sound: how many output devices exist (0: the game runs silently), and one opened for
  // `source` at about `wantedRate` (nullptr when none can be opened).
  virtual int CountAudioOutputs() = 0;
  virtual std::unique_ptr<AudioDevice> OpenAudio(AudioSource& source, uint32_t wantedRate) = 0;
  // Which window has the focus: the main window, the save/load list, the settings dialog, ...
  virtual ActiveWindow ActiveWindowKind() = 0;

  // Menus. The engine keeps the menu model (app/menus.h) and tells the host when it changed; the
  // host draws it and hands a chosen item back through TForm1::ChooseMenuItem. A popup menu
  // ("PopupMenu3", "PopupMenu1") opens at a stage point and reports its closing through
  // TForm1::RightClickMenuClosed, however it was closed.
  virtual void MenusChanged(const MenuModel& menus) {}
  virtual void ShowPopupMenu(const std::string& menu, int x, int y) {}
  virtual void ClosePopupMenu() {}

  // Full screen: a borderless window covering the screen, the stage scaled with its aspect kept
  // (the display mode is never switched). Leaving puts back the window's size and place. False
  // when the desktop refused.
  virtual bool SetFullScreen(bool on) { return false; }
  // The window's place on the desktop (its normal place while in full screen). PlaceWindow moves
  // it there when that point lies on a screen and centres it otherwise (also for -1, -1).
  virtual void PlaceWindow(int left, int top) {}
  virtual bool WindowPosition(int* left, int* top) { return false; }
  // The mouse cursor's look over the stage.
  enum class CursorShape { Arrow, PointingHand, Busy };
  virtual void SetCursorShape(CursorShape shape) {}

  // Shows the save/load list modally until it closes: by a chosen slot (TForm9::Choose), by
  // the close button or Escape (TForm9::Close). A host without one closes it at once.
  virtual void ShowSaveDialog(TForm9& dialog) {}

  // Shows the script selector modally until it closes (TForm5::Button1Click with a chosen name,
  // or TForm5::BitBtn1Click). A host without one leaves it open and the engine closes it unchosen.
  virtual void ShowScriptSelector(TForm5& dialog) {}

  // Shows the variable editor beside the main window and returns at once: the game goes on while
  // it is open, and it stays open until the author closes it (TForm4::FormClose). A host without
  // one leaves it open unseen (the headless runner works it through `dev set`).
  virtual void ShowVariableEditor(TForm4& editor) {}
  // Shows the script editor modally until it closes (TForm3::Button2Click after a save,
  // Button3Click, Button4Click). A host without one leaves it open and the engine closes it.
  virtual void ShowScriptEditor(TForm3& dialog) {}
  // Shows the edit log's save dialog modally until it closes (TForm7::Button1Click or
  // Button2Click). A host without one leaves it open and nothing is written.
  virtual void ShowEditLog(TForm7& dialog) {}
  // Asks the author for a folder, starting at `start` and offering to make a new one; empty when
  // the author cancels. A host without one cancels.
  virtual std::filesystem::path ChooseFolder(std::string_view captionSjis, const std::filesystem::path& start) {
    return {};
  }
  // Self-voicing: the desktop's speech service, when there is one. Speak says one UTF-8
  // utterance; `interrupt` first silences what is still being spoken.
  virtual bool SpeechAvailable() { return false; }
  virtual void Speak(std::string_view utf8, bool interrupt) {}
  // The item the pad's focus stands on in the popup menu the host shows; empty when none.
  virtual std::string FocusedMenuItem() { return {}; }

  // Puts UTF-8 text on the desktop's clipboard (the text export for reading with dictionaries).
  virtual void CopyTextToClipboard(std::string_view utf8) {}

  // The engine's dialogs, shown modally: each returns when the player has closed its dialog (the
  // dialog's state says how). A host without them leaves the dialog's values as they were.
  virtual void ShowNameDialog(TForm2& dialog) {}
  virtual void ShowSettingsDialog(TForm11& dialog) {}
  virtual void ShowSlotNameDialog(TForm6& dialog) {}

  // Questions and notices. Texts are Shift-JIS; the host converts them for display.
  virtual MessageResult ShowMessage(std::string_view textSjis, std::string_view captionSjis,
                                    MessageIcon icon, MessageButtons buttons) = 0;
};

}  // namespace glomix
