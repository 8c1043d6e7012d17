#pragma once
// The engine state that more than one subsystem reads or writes: flags, modes and counters, each
// by its own name. Flags are bytes holding 0 or 1. Every subsystem reaches this one struct through
// TForm1; none keeps a private copy.
#include <cstdint>
#include <string>

namespace glomix {

// Which screen owns the stage.
namespace Screen {
constexpr int32_t Play = 0, TextHidden = 1, StaffRoll = 3, Map = 4, TextScroll = 5, Viewer = 6,
                  PictureScroll = 7, Recollection = 8, PageReview = 9, PlugBoard = 10;
}

struct EngineState {
  // Modes, pauses and guards.
  int32_t ScreenMode = Screen::Play;
  int32_t WaitState = 0;  // 0 none, 1 page wait, 2 click wait, 4 and 5 page waits from `~` and `+`
  uint8_t ScriptRunning = 0;
  uint8_t QuitRequested = 0;
  uint8_t StartPending = 0;
  uint8_t Busy = 0;  // a counter for the panic picture and animated backgrounds, else 0/1
  uint8_t EffectRunning = 0;
  int32_t EffectInterrupt = 0;  // 1 the player clicked, 2 the window is being closed
  uint8_t BacklogOpen = 0;
  int32_t ConfirmKind = 0;
  int32_t PendingConfirmKind = 0;  // a panel asked for while an effect ran, opened after it
  int32_t ChoiceKind = 0;  // 1, 2 select; 4 clickmap; 6 seltree
  uint8_t ConfigScreenOpen = 0;
  uint8_t SkipActive = 0;
  int32_t WaitTicks = 0;  // timed wait in 55 ms ticks
  int32_t CharDelay = 1;
  uint8_t PerCharDelay = 0;
  int32_t ClickGuard = 0;  // set to 5 by a click, counted down by idle passes
  uint8_t VoiceWait = 0;
  int32_t SleepCount = 0;  // idle passes to sleep; -1 waits for the next click
  uint8_t TextWindowShown = 0;
  uint32_t PassCounter = 0;
  uint32_t TickCounter = 0;
  uint8_t AudioPresent = 0;
  uint8_t FullScreenOn = 0;
  uint8_t SettingsChanged = 0;  // the settings dialog changed the font or the window's colours

  // Input.
  int32_t LastMouseX = 0, LastMouseY = 0;  // stage pixels
  uint8_t MouseMoved = 0;
  int32_t HoverControl = 0;
  uint8_t PopupOpen = 0;
  uint8_t WheelBusy = 0;
  uint8_t PanicShown = 0;

  // Interpreter pauses and the text cursor.
  uint8_t ClickRequest = 0;  // draw the rest of the page at once
  uint8_t TypingPause = 0;   // WaitTicks is the pause after a typed character, which a click ends
  int32_t AutoWaitTicks = 0;
  int32_t CharCount = 0;  // characters drawn since the last page clear
  int32_t TextColumn = 0, TextRow = 0;
  uint8_t AlreadyRead = 0;  // the line just marked had been read before

  // Menus, movies and replays.
  uint8_t MenuLock = 0;
  int32_t MovieTag = 0;  // the movie countdown of the media control; 0 = no movie
  int32_t ReplayMode = 0;
  int32_t DeferredMusicCountdown = 0;
  int32_t DeferredMusicNumber = 0;
};

}  // namespace glomix
