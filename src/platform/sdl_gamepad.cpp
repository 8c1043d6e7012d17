/*
 * Turns SDL game-controller events into PadEvents for the host. Poll starts the game-controller
 * subsystem on its first call, after waiting for the background audio start, and then drains the
 * controller events from SDL's queue. Added and removed pads update the map of open controllers,
 * mapped buttons become press and release events, and left-stick motion goes through StickMoved,
 * which turns each push past the threshold into one tap of a d-pad direction. The stick position
 * is kept once per axis, shared by all pads. The destructor closes every open pad, and the
 * subsystem if it was started.
 */
#include "platform/sdl_gamepad.h"

#include <cstdlib>

#include "platform/sdl_audio.h"
#include "platform/sdl_library.h"

namespace glomix {
namespace {

// The stick counts as pushed beyond this much of its travel, and as back in the middle below the
// second, so that a stick resting near the edge does not repeat.
constexpr int kStickPushed = 16000, kStickCentred = 8000;

// Twelve buttons map; any other SDL button returns false and Poll drops its event.
bool ButtonOf(uint8_t sdlButton, PadButton* button) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: *button = PadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: *button = PadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: *button = PadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: *button = PadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: *button = PadButton::Up; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: *button = PadButton::Down; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: *button = PadButton::Left; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: *button = PadButton::Right; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: *button = PadButton::L1; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: *button = PadButton::R1; return true;
    case SDL_CONTROLLER_BUTTON_START: *button = PadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_BACK: *button = PadButton::Back; return true;
    default: return false;
  }
}

}  // namespace

SdlGamepads::~SdlGamepads() {
  for (auto& [id, pad] : pads_) Sdl()->SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
  if (started_) Sdl()->SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlGamepads::StickMoved(int axis, int value, std::vector<PadEvent>& events) {
  int& stick = axis == SDL_CONTROLLER_AXIS_LEFTX ? stickX_ : stickY_;
  // Between the two thresholds the stick keeps its last state. For example, after 17000 (state 1),
  // a value of 12000 keeps state 1 and sends nothing. A value of 5000 drops it to 0, and only then
  // does another 17000 send a new tap.
  const int now = value > kStickPushed ? 1 : value < -kStickPushed ? -1 : std::abs(value) < kStickCentred ? 0 : stick;
  if (now == stick) return;
  stick = now;
  // Going back to the middle sends nothing; a push sends press and release at once, so holding the
  // stick gives one step, not a repeat.
  if (now == 0) return;
  const bool horizontal = axis == SDL_CONTROLLER_AXIS_LEFTX;
  const PadButton direction = horizontal ? (now > 0 ? PadButton::Right : PadButton::Left)
                                         : (now > 0 ? PadButton::Down : PadButton::Up);
  events.push_back({direction, true});
  events.push_back({direction, false});
}

std::vector<PadEvent> SdlGamepads::Poll() {
  std::vector<PadEvent> events;
  if (failed_) return events;
  if (!started_) {
    // Pads already plugged in arrive as "added" events on the first poll, like later ones.
    WaitForSdlAudioStart();
    if (!Sdl() || Sdl()->SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      failed_ = true;
      return events;
    }
    started_ = true;
  }
  Sdl()->SDL_PumpEvents();
  SDL_Event e;
  // The event-type range covers exactly SDL's controller events, and they are taken out one at a
  // time. A remapped event falls to the default case.
  while (Sdl()->SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED) == 1) {
    switch (e.type) {
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = Sdl()->SDL_GameControllerOpen(e.cdevice.which)) {
          // Pads are keyed by joystick instance id because removal events carry that id, while
          // added events carry a device index.
          pads_[Sdl()->SDL_JoystickInstanceID(Sdl()->SDL_GameControllerGetJoystick(pad))] = pad;
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (auto at = pads_.find(e.cdevice.which); at != pads_.end()) {
          Sdl()->SDL_GameControllerClose(static_cast<SDL_GameController*>(at->second));
          pads_.erase(at);
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        PadButton button;
        if (ButtonOf(e.cbutton.button, &button)) events.push_back({button, e.type == SDL_CONTROLLERBUTTONDOWN});
        break;
      }
      case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
          StickMoved(e.caxis.axis, e.caxis.value, events);
        }
        break;
      default: break;
    }
  }
  // The raw joystick events behind them are not used; they must not fill SDL's queue.
  Sdl()->SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
  return events;
}

}  // namespace glomix
