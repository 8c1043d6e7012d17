#pragma once
// Plays a movie file over the stage: FFmpeg's libraries (opened on the first movie, see
// movie_libraries.h) read the container (MPEG-1/2, AVI, WMV, MP4, WebM and whatever else they
// know), the newest frame due is scaled to the stage's 800 x 600 and the sound, resampled to
// 16-bit stereo at the mixer's rate, streams into a slot of our own mixer. The owner brings the
// movie up to the host clock on every pass; frames that are already late when their turn comes
// are skipped, so a slow machine still ends the movie on time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "gfx/surface.h"

namespace glomix {

class Mixer;
struct MovieLibraries;

class MoviePlayer {
 public:
  MoviePlayer();
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  // Opens `file` and starts it at host time `now`; its sound plays in `slot` of `mixer` (none when
  // `mixer` is null or the file has no sound). False, with the reason in Problem(), when the
  // file is no movie that can be played.
  bool Start(const std::filesystem::path& file, uint32_t now, Mixer* mixer, int slot, int32_t volume);
  // Brings the movie to host time `now`. True when a new frame stands in Picture().
  bool Advance(uint32_t now);
  // Ends playback and frees the decoders; the sound stops.
  void Stop();

  bool Playing() const;  // started and neither played out nor failed
  bool Failed() const { return !problem_.empty(); }
  const std::string& Problem() const { return problem_; }  // why the movie could not go on
  const Surface& Picture() const { return picture_; }      // the frame shown now, stage-sized
  uint32_t FramesShown() const { return framesShown_; }
  uint32_t FramesSkipped() const { return framesSkipped_; }

  std::string Name;  // the file as the script named it, for problem lines

  // Runs after every video packet the player decodes (a test lets a slow machine's decode
  // cost pass there).
  std::function<void()> AfterFrameDecoded;
  // Where Start() gets FFmpeg's functions: the libraries opened once for the whole program (a
  // test stands in libraries that cannot be found). Null, with the reason in `error`, when there
  // are none: the movie is then refused like a file that is no movie.
  std::function<const MovieLibraries*(std::string* error)> OpenLibraries;

 private:
  struct Decoder;
  std::unique_ptr<Decoder> decoder_;
  Surface picture_;
  std::string problem_;
  uint32_t framesShown_ = 0;
  uint32_t framesSkipped_ = 0;
};

}  // namespace glomix
