// The `movie` command: a movie file from the game folder plays over the stage while the script
// stands still (`Busy`) and the menus are locked. The idle pass shows the frame due on the host
// clock and ends it when it has played out; the 55 ms tick counts the movie's countdown down, and
// a click ends the movie once the countdown has run down.
#include <filesystem>

#include "app/form1.h"
#include "audio/sound_output.h"

namespace glomix {
namespace {
// Ticks (55 ms each) before a click may end a movie: about a second.
constexpr int32_t kMovieCountdownTicks = 20;
}  // namespace

void TForm1::PlayMovie(const std::string& name) {
  if (State.MovieTag != 0) return;  // one movie at a time
  std::filesystem::path file;
  if (!ExistingFileInside(GameFolder(), name, &file)) return Problems.push_back("movie " + name);
  Mixer* mixer = Sound.Output.Available() ? &Sound.Output.mixer() : nullptr;
  if (!Movie.Start(file, host_.Now(), mixer, SoundSlot::Movie, Settings.Vol[3])) {
    return Problems.push_back("movie " + name + ": " + Movie.Problem());
  }
  Movie.Name = name;
  State.MovieTag = kMovieCountdownTicks;
  State.Busy = 1;
  State.MenuLock = 1;
  RefreshMenus();
  host_.Present(Movie.Picture(), Movie.Picture().Bounds());  // black until the first frame
  MovieStep();
}

// A movie that has played out ends at once: our player knows when it is done from the first
// frame on, and a slow decoder that holds up the ticks must not hold up the end as well.
void TForm1::MovieStep() {
  if (Movie.Advance(host_.Now())) host_.Present(Movie.Picture(), Movie.Picture().Bounds());
  if (Movie.Failed()) Problems.push_back("movie " + Movie.Name + ": " + Movie.Problem());
  if (!Movie.Playing()) EndMovie();
}

bool TForm1::MovieStillPlaying() { return Movie.Playing(); }

// The stage comes back as it was; the menus follow the game's rules again (a game that forbids
// saving keeps forbidding it after a movie).
void TForm1::EndMovie() {
  if (State.MovieTag == 0) return;
  Movie.Stop();
  State.MovieTag = 0;
  State.Busy = 0;
  State.MenuLock = 0;
  RefreshMenus();
  PBPaint();
}

}  // namespace glomix
