// Movie files from arbitrary bytes through the engine's own player, as the `movie` command plays
// them: the container is opened (nothing but the file itself), the best picture and sound streams
// are decoded, pictures are scaled to the stage and the sound streams into a mixer slot that the
// target drains as a device would. The clock is virtual and stops after a few seconds of movie
// time, so one input stays quick whatever length its header claims.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "fuzz_support.h"
#include "gfx/movie_player.h"

namespace {

constexpr uint32_t kStepMs = 40;
constexpr uint32_t kPlayedMsMax = 2000;
constexpr int kMovieSlot = 6;

const std::filesystem::path& MovieFile() {
  static const std::filesystem::path file = glomix::fuzzing::ScratchPath("glomix-movie-fuzz");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace glomix;
  static Mixer mixer(22050);
  static std::vector<int16_t> drained(2 * 22050 * kStepMs / 1000);
  {
    std::ofstream out(MovieFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  static MoviePlayer player;  // its stage-sized picture is made once
  if (!player.Start(MovieFile(), 0, &mixer, kMovieSlot, 0)) {
    if (player.Problem().empty()) std::abort();  // a refusal always says why
    return 0;
  }
  for (uint32_t now = 0; now <= kPlayedMsMax && player.Playing(); now += kStepMs) {
    player.Advance(now);
    const Surface& picture = player.Picture();
    if (picture.width != kStageWidth || picture.height != kStageHeight) std::abort();
    mixer.Mix(drained.data(), drained.size() / 2);
  }
  player.Stop();
  mixer.Release(kMovieSlot);
  return 0;
}
