#pragma once
// SDL2, opened by the thread that starts the sound rather than when the window's module loads: it
// brings some thirty shared libraries of its own (the sound servers' clients, codecs, X and Wayland
// helpers), which would otherwise be loaded before the window could show anything. Sound and
// pads call SDL through this table.
#include <SDL.h>

namespace glomix {

// Every SDL function the sound device and the pads call.
#define GLOMIX_SDL_FUNCTIONS(X)    \
  X(SDL_WasInit)                   \
  X(SDL_SetHint)                   \
  X(SDL_InitSubSystem)             \
  X(SDL_QuitSubSystem)             \
  X(SDL_GetNumAudioDevices)        \
  X(SDL_OpenAudioDevice)           \
  X(SDL_PauseAudioDevice)          \
  X(SDL_CloseAudioDevice)          \
  X(SDL_PumpEvents)                \
  X(SDL_PeepEvents)                \
  X(SDL_FlushEvents)               \
  X(SDL_GameControllerOpen)        \
  X(SDL_GameControllerClose)       \
  X(SDL_GameControllerGetJoystick) \
  X(SDL_JoystickInstanceID)

struct SdlLibrary {
#define GLOMIX_SDL_POINTER(function) decltype(&::function) function = nullptr;
  GLOMIX_SDL_FUNCTIONS(GLOMIX_SDL_POINTER)
#undef GLOMIX_SDL_POINTER
};

// SDL2 opened on the first call, from any thread (it stays loaded for the rest of the run); null
// when the library or one of its functions is missing, and then no sound device nor pad works.
const SdlLibrary* Sdl();

}  // namespace glomix
