// Makes the demo game's movie: three seconds of a sun rising over the meadow's hills
// while the sky brightens, with a soft tone, written as MPEG-1 in an MPEG program stream beside
// the game's archives (the `movie` command plays files from the game folder).
// Usage: make_movie OUT_FILE
#include <cmath>
#include <cstdio>

#include "gfx/movie_encoder.h"

namespace {

void DrawSunrise(int frame, int frames, glomix::Surface& picture) {
  const double t = double(frame) / (frames - 1);  // 0 at dawn, 1 in daylight
  const int w = picture.width, h = picture.height;
  const double sunX = w * 0.7, sunY = h * (0.75 - 0.45 * t), sunR = h * 0.09;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < w; ++x) {
      const double ground = h * 0.7 + h * 0.06 * std::sin(x / (w / 9.0)) + h * 0.03 * std::sin(x / (w / 23.0) + 1);
      uint8_t* p = row + 3 * x;
      if (y > ground) {  // the hills, greener as the light comes
        p[0] = uint8_t(30 + 30 * t), p[1] = uint8_t(70 + 90 * t), p[2] = uint8_t(40 + 30 * t);
        continue;
      }
      const double v = double(y) / h;  // the sky: deep blue to orange at dawn, pale blue by day
      p[0] = uint8_t(std::lround((120 - 60 * v) * (1 - t) + (235 - 40 * v) * t));
      p[1] = uint8_t(std::lround((40 + 110 * v) * (1 - t) + (200 - 30 * v) * t));
      p[2] = uint8_t(std::lround((50 + 200 * v) * (1 - t) + (150 - 20 * v) * t));
      const double d = std::hypot(x - sunX, y - sunY);
      if (d < sunR) p[0] = 90, p[1] = 220, p[2] = 255;
      else if (d < sunR * 1.6) {  // the glow around the sun
        const double glow = 1 - (d - sunR) / (sunR * 0.6);
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::lround(p[c] + (255 - p[c]) * glow * 0.5));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_movie OUT_FILE\n");
    return 2;
  }
  glomix::MovieRecipe recipe;
  recipe.width = 400;
  recipe.height = 300;
  recipe.framesPerSecond = 25;
  recipe.frames = 75;
  recipe.keyFrameInterval = 12;
  recipe.container = "mpeg";
  recipe.soundCodec = "mp2";
  recipe.toneHz = 330;
  recipe.bitRate = 1200000;
  recipe.draw = [&](int n, glomix::Surface& picture) { DrawSunrise(n, recipe.frames, picture); };
  std::string error;
  if (!glomix::WriteMovieFile(argv[1], recipe, &error)) {
    std::fprintf(stderr, "make_movie: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
