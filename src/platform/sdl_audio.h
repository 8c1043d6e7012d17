#pragma once
// The sound device on SDL2's audio subsystem: a callback device that pulls 16-bit stereo from an
// AudioSource on SDL's audio thread. Only the audio subsystem is used.
#include <memory>

#include "platform/host.h"

namespace glomix {

// Starts SDL's audio subsystem on a thread of its own, beside the window's start-up: loading the
// sound server's client and probing the drivers takes tens of milliseconds. The functions below
// wait for it; any other first call into SDL waits with WaitForSdlAudioStart().
void StartSdlAudioInBackground();
void WaitForSdlAudioStart();

// Output devices SDL can open (starting its audio subsystem first); 0 when it has no driver.
// A driver that cannot list its devices but has a default one counts as one.
int CountSdlAudioOutputs();

// The default output device at about `wantedRate`, pulling `source` once started; nullptr when
// SDL cannot open it. The source must outlive the device.
std::unique_ptr<AudioDevice> OpenSdlAudio(AudioSource& source, uint32_t wantedRate);

}  // namespace glomix
