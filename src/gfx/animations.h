#pragma once
// Moving pictures. JPEG movies from the animation archives ("anim", "animq") play inside their
// command, paced by the clock and skipping late frames. Animated backgrounds ("bg_anim") keep up
// to 32 stage pictures and let the frame loop cycle through them while play goes on; the text
// window and the text are drawn onto every frame so the animation runs behind them. TForm1 owns
// one BackgroundAnimation (`Animation`); the commands are TForm1 members in animations.cpp.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/animation_entry.h"
#include "gfx/surface.h"

namespace glomix {

constexpr int kMaxBackgroundFrames = 32;
constexpr int kMaxFrameSequence = 128;

struct BackgroundFrame {
  Surface picture{kStageWidth, kStageHeight};
  Surface windowImage;  // the text window blended over this frame
  Surface underWindow;  // the frame's own pixels where the text window stands
  std::string name;     // the picture loaded into the slot
};

struct BackgroundAnimation {
  // Slots are made on demand and kept (their pictures are large); frameSlots.size() is the number made.
  std::vector<std::unique_ptr<BackgroundFrame>> frameSlots;
  int activeFrames = 0;  // 0: no animation runs
  std::array<uint8_t, kMaxFrameSequence> sequence{};
  int sequenceLength = 0;
  int position = 0;  // never reset by a new animation: it goes on from the old index
  int currentFrame = 0;
  int interval = 0;  // idle passes per step
  bool offsetMode = false;

  bool Running() const { return activeFrames > 0; }
  // The frames in use, in slot order.
  int FrameCount() const { return std::min<int>(activeFrames, static_cast<int>(frameSlots.size())); }
  BackgroundFrame& Frame(int k) { return *frameSlots[static_cast<size_t>(k)]; }
  // Moves to the next sequence entry (wrapping to the first) and returns its frame.
  int Advance();
  // The sequence as 0, 1, 2, ...
  void ResetSequence();
};

// Reads a frame sequence: each character 0-9 (and A-Z unless `digitsOnly`) names frame 0-35; any
// other character ends it. Frames at or beyond `frameCount` are left out; at most 128 are kept.
// Returns the number kept.
int ParseFrameSequence(std::string_view text, bool digitsOnly, int frameCount,
                       std::array<uint8_t, kMaxFrameSequence>& sequence);

// Doubles a picture's size: each new pixel between two old ones is their average (each byte as
// (a >> 1) + (b >> 1)), odd rows average the even rows around them, and the last two columns and
// rows repeat the ones before. `small` must be at least 2 x 2.
void Enlarge2x(const Surface& small, Surface& large);

// When frame `position` of a movie is due, in milliseconds after its start. The double-size
// player reckons in microseconds, where a period of 33 stands for 33333 and 15 for 66666.
int64_t MovieFrameDue(int64_t position, uint32_t periodMs, bool microsecondSchedule);

}  // namespace glomix
