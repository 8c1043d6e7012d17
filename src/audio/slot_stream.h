#pragma once
// A sound that arrives while it plays (the sound track of a movie): a looping ring of 16-bit
// stereo in one mixer slot, written ahead of the play position and silenced behind it, so that
// when the writer falls behind the slot plays silence instead of the ring's old contents.
//
// Positions count stereo frames from the start of the stream. The owner calls Update often
// (every idle pass); the ring holds several seconds, far more than a pass.
#include <cstdint>
#include <span>
#include <vector>

#include "audio/mixer.h"

namespace glomix {

class SlotStream {
 public:
  // Starts a silent ring of `seconds` at `rate` in `slot`; it plays from frame 0 at once.
  void Start(Mixer& mixer, int slot, uint32_t rate, int32_t volume, uint32_t seconds = 4);
  void Stop();
  bool Active() const { return mixer_ != nullptr; }

  // Follows the play position and silences what has been played.
  void Update();
  // Frames played since the start (as of the last Update).
  uint64_t Played() const { return played_; }
  // Writes interleaved stereo `samples` at frame `at`. What lies behind the play position is
  // dropped (it is too late to be heard), as is what lies a whole ring or more ahead.
  void Write(uint64_t at, std::span<const int16_t> samples);
  // How far ahead of the play position the stream may be written.
  uint64_t Capacity() const { return ringFrames_ > 0 ? ringFrames_ - 1 : 0; }

 private:
  void Silence(uint64_t from, uint64_t to);
  void Put(uint64_t at, std::span<const uint8_t> bytes);

  Mixer* mixer_ = nullptr;
  int slot_ = 0;
  uint64_t ringFrames_ = 0;
  uint32_t lastPosition_ = 0;  // the slot's play position in bytes at the last Update
  uint64_t played_ = 0;
  std::vector<uint8_t> silence_;
};

}  // namespace glomix
