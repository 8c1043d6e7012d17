// Draws the demo game's pictures and synthesises its sounds, all from code, into one folder:
//   bg/BG01.png, bg/BG02.png       backgrounds, 800 x 600: the meadow and the room
//   bg/BG03.png                    the meadow at night under stars (the first ending)
//   bg/BG04.png                    the title screen with the game's name in block letters
//   chara/C01A.png, chara/C02A.png sprites with transparency (packed with separate masks)
//   chara/B01.png                  a single glowing star, shown as a sprite by `gra B01`
//   se/SE01.wav                    a short effect
//   se/SSE01.wav ... se/SSE09.wav  the engine's interface sounds (choice, menu, save, load,
//                                  configuration, backlog): short bell tones
//   bgm/M01.wav, bgm/M02.wav       two music tracks, the second slower for the endings (the
//                                  manifest gives their loop points)
//   voice/V0001.ogg                a voice, Ogg Vorbis
//   seloop/SE10.wav                a soft wind that loops (its archive makes it loop)
//   sys/*.png                      system pictures with transparency, packed with the coverage
//                                  stacked under the image: the text window, the name plate, the
//                                  click-wait strip and the menu rows
//   plain/SYS_TW1.png              where the player's window colour applies
//   plain/PARTS01.png              the click map's parts picture: the room's window in one colour
//   plain/PARTS02.png              a parts sheet of two shooting stars on aqua (aqua is transparent
//                                  when `ptset` draws a part)
//   plain/LOGO.png                 the splash `direct` shows before the story starts
//   plain/WIPE01.png               the mask of the mask wipe: bright at the centre, dark at the corners
//   plain/MANPU01.png              a comic mark: colours left, mask right (the "manpu" command)
//   plain/CONFIG1.png, CONFIG2.png the configuration screen, plain and lit, and its two knobs
//   plain/CFGKNOB1.png, CFGKNOB2.png (colours left, coverage right)
//   voice/SAMPLECV.ogg             the voice the configuration screen's test button plays
//   sys/tree_base.png, sys/treelv1.png  the flowchart's frame and its chapter title, and its rows
//   sys/tree1a.png ... sys/tree3b.png   (normal and lit) for the left, first right and other rows
//   plain/map_base1.png            the map; side/mpi11.png ... mpi32.png its three location icons
//   side/map_act.png               (normal and lit) and the action marker; sys/day01.png, day02.png
//                                  the day pictures
//   plain/plug_0.png, plug_1.png,  the plug board: empty, items shown, items lit, and the items'
//   plug_2.png, plug_exp.png       explanation strips
// Usage: make_assets OUT_DIR
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "gfx/png_file.h"
#include "gfx/stage.h"

namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<int16_t>;  // interleaved

void Fail(const std::string& why) {
  std::fprintf(stderr, "make_assets: %s\n", why.c_str());
  std::exit(1);
}

void SetPixel(glomix::RgbaImage& image, int x, int y, int r, int g, int b, int a = 255) {
  uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  p[0] = static_cast<uint8_t>(r);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(b);
  p[3] = static_cast<uint8_t>(a);
}

glomix::RgbaImage NewImage(int width, int height) {
  glomix::RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  return image;
}

void Save(const glomix::RgbaImage& image, const fs::path& path) {
  fs::create_directories(path.parent_path());
  if (!glomix::WritePng(path.string(), image)) Fail("cannot write " + path.string());
}

// A sky with a sun and rolling hills.
glomix::RgbaImage DrawMeadow() {
  glomix::RgbaImage image = NewImage(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const double hill = 420 + 40 * std::sin(x / 90.0) + 20 * std::sin(x / 37.0 + 1);
      const double sun = std::hypot(x - 620, y - 130);
      if (y > hill) {
        const int shade = static_cast<int>(60 * (y - hill) / (600 - hill));
        SetPixel(image, x, y, 60 - shade / 2, 160 - shade, 70 - shade / 2);
      } else if (sun < 60) {
        SetPixel(image, x, y, 255, 230, 140);
      } else {
        const int t = y * 255 / 600;
        SetPixel(image, x, y, 90 + t / 3, 150 + t / 4, 235);
      }
    }
  }
  return image;
}

// A room: a wall with stripes, a floor of boards and a window.
glomix::RgbaImage DrawRoom() {
  glomix::RgbaImage image = NewImage(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      if (y >= 430) {
        const bool seam = (y - 430) % 34 == 0 || (x + ((y - 430) / 34) * 90) % 180 == 0;
        const int wood = 120 + static_cast<int>(15 * std::sin(x / 11.0 + y));
        SetPixel(image, x, y, seam ? 70 : wood, seam ? 40 : wood * 2 / 3, seam ? 20 : wood / 3);
      } else if (x > 480 && x < 700 && y > 80 && y < 300) {
        const bool frame = x < 490 || x > 690 || y < 90 || y > 290 || std::abs(x - 590) < 4 || std::abs(y - 190) < 4;
        if (frame) SetPixel(image, x, y, 240, 240, 235);
        else SetPixel(image, x, y, 40, 50 + y / 6, 110 + y / 4);  // evening outside
      } else {
        const bool stripe = (x / 40) % 2 == 0;
        SetPixel(image, x, y, stripe ? 215 : 200, stripe ? 195 : 182, stripe ? 170 : 160);
      }
    }
  }
  return image;
}

// The meadow's hills under a night sky with scattered stars and a crescent moon.
glomix::RgbaImage DrawNightMeadow() {
  glomix::RgbaImage image = NewImage(800, 600);
  uint32_t seed = 12345;
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const double hill = 420 + 40 * std::sin(x / 90.0) + 20 * std::sin(x / 37.0 + 1);
      const bool moon = std::hypot(x - 150, y - 110) < 40 && std::hypot(x - 168, y - 98) >= 36;
      if (y > hill) {
        const int shade = static_cast<int>(30 * (y - hill) / (600 - hill));
        SetPixel(image, x, y, 14 - shade / 3, 40 - shade, 30 - shade / 2);
      } else if (moon) {
        SetPixel(image, x, y, 250, 240, 190);
      } else {
        const int t = y * 60 / 600;
        SetPixel(image, x, y, 8 + t / 3, 12 + t / 2, 40 + t);
      }
    }
  }
  for (int i = 0; i < 260; ++i) {
    const int x = static_cast<int>(next() % 800), y = static_cast<int>(next() % 380);
    const int glow = 150 + static_cast<int>(next() % 106);
    const bool big = next() % 9 == 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || px >= 800 || py < 0 || py >= 600) continue;
        const bool centre = dx == 0 && dy == 0, cross = dx == 0 || dy == 0;
        if (!centre && !(big && cross)) continue;
        const int v = centre ? glow : glow / 2;
        SetPixel(image, px, py, v, v, std::min(255, v + 30));
      }
  }
  return image;
}

// Frame `frame` (0-3) of the animated night sky behind the afterword: the night meadow with
// forty bright stars twinkling out of step and a shooting star crossing from right to left.
glomix::RgbaImage DrawTwinklingSky(int frame) {
  glomix::RgbaImage image = DrawNightMeadow();
  uint32_t seed = 777;
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  auto plot = [&image](int x, int y, int v) {
    if (x >= 0 && x < 800 && y >= 0 && y < 600) SetPixel(image, x, y, v, v, std::min(255, v + 20));
  };
  for (int i = 0; i < 40; ++i) {
    const int x = static_cast<int>(next() % 800), y = 20 + static_cast<int>(next() % 300);
    const double phase = (next() % 4) / 4.0 + frame / 4.0;
    const int glow = 90 + static_cast<int>(165 * (0.5 + 0.5 * std::cos(phase * 2 * 3.14159265)));
    for (int d = -2; d <= 2; ++d) {
      const int v = d == 0 ? glow : glow * (3 - std::abs(d)) / 4;
      plot(x + d, y, v);
      plot(x, y + d, v);
    }
  }
  const int headX = 700 - frame * 150, headY = 60 + frame * 30;
  for (int t = 0; t < 150; ++t) plot(headX + t, headY - t / 5, 255 - t * 3 / 2);
  return image;
}

// Block letters five cells wide and seven high, for the title's name.
const char* Glyph(char c) {
  switch (c) {
    case 'G': return " ### #   ##    # ####   ##   # ### ";
    case 'L': return "#    #    #    #    #    #    #####";
    case 'O': return " ### #   ##   ##   ##   ##   # ### ";
    case 'M': return "#   ### ### # ##   ##   ##   ##   #";
    case 'I': return " ###   #    #    #    #    #   ### ";
    case 'X': return "#   ##   # # #   #   # # #   ##   #";
    case 'D': return "#### #   ##   ##   ##   ##   ##### ";
    case 'E': return "######    #    #### #    #    #####";
    default: return "                                   ";
  }
}

// Writes `text` in block letters of `cell`-pixel squares, centred across the image, with a shadow.
void DrawBlockWord(glomix::RgbaImage& image, const std::string& text, int top, int cell, int r, int g, int b) {
  const int width = static_cast<int>(text.size()) * 6 * cell - cell;
  const int left = (image.width - width) / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* glyph = Glyph(text[i]);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        if (glyph[row * 5 + col] != '#') continue;
        const int x0 = left + static_cast<int>(i) * 6 * cell + col * cell, y0 = top + row * cell;
        for (int y = 0; y < cell; ++y)
          for (int x = 0; x < cell; ++x) SetPixel(image, x0 + x + cell / 3, y0 + y + cell / 3, 20, 10, 30);
        for (int y = 0; y < cell; ++y)
          for (int x = 0; x < cell; ++x) {
            const bool edge = x == 0 || y == 0 || x == cell - 1 || y == cell - 1;
            SetPixel(image, x0 + x, y0 + y, edge ? r * 3 / 4 : r, edge ? g * 3 / 4 : g, edge ? b * 3 / 4 : b);
          }
      }
  }
}

// The title: a dusk gradient and the name in block letters, above where the menu shows (rows from
// y 168 down).
glomix::RgbaImage DrawTitle() {
  glomix::RgbaImage image = NewImage(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const double t = y / 600.0;
      SetPixel(image, x, y, static_cast<int>(30 + 170 * t), static_cast<int>(20 + 60 * t), static_cast<int>(70 + 40 * t));
    }
  DrawBlockWord(image, "GLOMIX", 18, 12, 250, 225, 150);
  DrawBlockWord(image, "DEMO", 114, 6, 210, 200, 240);
  return image;
}

// The splash before the story: the name small on black, 300 x 80.
glomix::RgbaImage DrawLogo() {
  glomix::RgbaImage image = NewImage(300, 80);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 300; ++x) SetPixel(image, x, y, 0, 0, 0);
  DrawBlockWord(image, "GLOMIX", 12, 7, 250, 225, 150);
  return image;
}

// A simple figure: head and body as ellipses, soft-edged, on a transparent ground.
glomix::RgbaImage DrawFigure(int r, int g, int b) {
  glomix::RgbaImage image = NewImage(200, 480);
  auto inside = [](double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy;
  };
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 200; ++x) {
      const double head = inside(x, y, 100, 90, 55, 65);
      const double body = inside(x, y, 100, 340, 85, 170);
      const double d = std::min(head, body);
      if (d >= 1.0) continue;
      const int alpha = d > 0.85 ? static_cast<int>(255 * (1.0 - d) / 0.15) : 255;
      if (head < 1.0) {
        const bool eye = inside(x, y, 80, 85, 6, 9) < 1 || inside(x, y, 120, 85, 6, 9) < 1;
        if (eye) SetPixel(image, x, y, 30, 30, 40, alpha);
        else SetPixel(image, x, y, 250, 222, 200, alpha);
      } else {
        const int light = static_cast<int>(40 * (1.0 - d));
        SetPixel(image, x, y, std::min(255, r + light), std::min(255, g + light), std::min(255, b + light), alpha);
      }
    }
  }
  return image;
}

// Coverage of a rounded rectangle at pixel centre (x, y): 1 inside, 0 outside, a one-pixel ramp at
// the edge. `inset` > 0 measures the rectangle shrunk by that many pixels (for borders).
double RoundedCoverage(int x, int y, int width, int height, double radius, double inset = 0) {
  const double px = x + 0.5, py = y + 0.5;
  const double left = inset, top = inset, right = width - inset, bottom = height - inset;
  const double r = std::max(0.0, radius - inset);
  const double cx = std::clamp(px, left + r, right - r), cy = std::clamp(py, top + r, bottom - r);
  const double outside = std::hypot(px - cx, py - cy) - r;  // negative inside the rounded corners
  const double edge = std::min({px - left, right - px, py - top, bottom - py});
  const double distance = (px == cx && py == cy) ? -edge : outside;
  return std::clamp(0.5 - distance, 0.0, 1.0);
}

struct PanelStyle {
  int fillR, fillG, fillB, fillAlpha;      // the body: colour and opacity
  int borderR, borderG, borderB, borderAlpha;
  double radius, border;                   // corner radius and border width in pixels
};

// A translucent rounded panel with a subtle light border and a faint sheen towards the top.
glomix::RgbaImage DrawPanel(int width, int height, const PanelStyle& s) {
  glomix::RgbaImage image = NewImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double outer = RoundedCoverage(x, y, width, height, s.radius);
      if (outer <= 0) continue;
      const double body = RoundedCoverage(x, y, width, height, s.radius, s.border);
      const double sheen = 1.0 + 0.25 * std::max(0.0, 1.0 - 2.0 * y / height);
      auto mix = [&](int fill, int border) {
        return static_cast<int>(std::lround(std::min(255.0, fill * sheen) * body + border * (1 - body)));
      };
      const double alpha = outer * (s.fillAlpha * body + s.borderAlpha * (1 - body));
      SetPixel(image, x, y, mix(s.fillR, s.borderR), mix(s.fillG, s.borderG), mix(s.fillB, s.borderB),
               static_cast<int>(std::lround(alpha)));
    }
  }
  return image;
}

// The text window: the colour and opacity of the configuration (TXW_COLOR_*, TXW_ALPHA).
glomix::RgbaImage DrawTextWindow() {
  return DrawPanel(760, 170, {0, 0, 32, 160, 150, 170, 230, 220, 14, 2.5});
}

// Where the player's own window colour and opacity apply: the body, not the border.
glomix::RgbaImage DrawTextWindowTint() {
  glomix::RgbaImage image = NewImage(760, 170);
  for (int y = 0; y < 170; ++y)
    for (int x = 0; x < 760; ++x) {
      const int grey = static_cast<int>(std::lround(255 * RoundedCoverage(x, y, 760, 170, 14, 2.5)));
      SetPixel(image, x, y, grey, grey, grey);
    }
  return image;
}

// The name plate, `height` rows: the demo's kana names need 32, the English demo's names with
// descenders (g, j, p, q, y) and their shadow 44 at the same point size.
glomix::RgbaImage DrawNamePlate(int height) { return DrawPanel(200, height, {16, 24, 72, 200, 170, 190, 240, 235, 10, 2}); }

// A menu row (44 pixels of image, its coverage below): normal and highlighted.
glomix::RgbaImage DrawMenuRow(bool hot) {
  glomix::RgbaImage row = NewImage(480, 44);
  const PanelStyle style = hot ? PanelStyle{60, 84, 170, 225, 220, 230, 255, 255, 12, 2}
                               : PanelStyle{14, 18, 52, 185, 130, 150, 210, 220, 12, 2};
  const glomix::RgbaImage panel = DrawPanel(480, 40, style);
  std::copy(panel.pixels.begin(), panel.pixels.end(), row.pixels.begin() + 480 * 2 * 4);
  return row;
}

// The click-wait mark: eight frames of a small downward triangle that bobs and glows.
glomix::RgbaImage DrawClickWaitStrip() {
  constexpr int kFrame = 24, kFrames = 8;
  glomix::RgbaImage image = NewImage(kFrame * kFrames, kFrame);
  for (int f = 0; f < kFrames; ++f) {
    const double phase = 2 * kPi * f / kFrames;
    const double top = 6 + 3 * std::sin(phase);
    const int glow = static_cast<int>(200 + 55 * std::cos(phase));
    for (int y = 0; y < kFrame; ++y)
      for (int x = 0; x < kFrame; ++x) {
        // Triangle 14 wide, 10 high, its tip at the bottom; one pixel of soft edge.
        const double py = y + 0.5 - top, px = x + 0.5 - 12;
        const double halfWidth = 7 * (1 - py / 10);
        const double inside = std::min({py, 10 - py, halfWidth - std::abs(px)});
        const double coverage = std::clamp(inside + 0.5, 0.0, 1.0);
        if (coverage <= 0) continue;
        SetPixel(image, f * kFrame + x, y, glow, glow, 255, static_cast<int>(255 * coverage));
      }
  }
  return image;
}

// A star with a soft glow and four thin rays, on a transparent ground.
glomix::RgbaImage DrawStarSprite() {
  constexpr int kSize = 160;
  glomix::RgbaImage image = NewImage(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double dx = x + 0.5 - kSize / 2.0, dy = y + 0.5 - kSize / 2.0;
      const double r = std::hypot(dx, dy);
      const double glow = std::exp(-r / 14.0);
      const double rays = std::exp(-std::min(std::abs(dx), std::abs(dy)) / 1.5) * std::max(0.0, 1.0 - r / 75.0);
      const double a = std::min(1.0, glow + 0.8 * rays);
      if (a < 1.0 / 255) continue;
      SetPixel(image, x, y, 255, 250, static_cast<int>(200 + 55 * glow), static_cast<int>(std::lround(255 * a)));
    }
  return image;
}

// A comic mark of 64 x 64, double width for "manpu": three red strokes of surprise radiating
// from the lower left, then their mask (white where drawn) in the right half.
glomix::RgbaImage DrawComicMark() {
  constexpr int kSize = 64;
  glomix::RgbaImage image = NewImage(kSize * 2, kSize);
  const double ox = 8, oy = 56;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      double cover = 0;
      for (double angle : {-kPi / 2, -kPi / 4, 0.0}) {
        const double ux = std::cos(angle), uy = std::sin(angle);
        const double px = x + 0.5 - ox, py = y + 0.5 - oy;
        const double along = std::clamp(px * ux + py * uy, 20.0, 50.0);
        const double d = std::hypot(px - along * ux, py - along * uy);
        cover = std::max(cover, std::clamp(3.5 - d, 0.0, 1.0));
      }
      const int m = static_cast<int>(std::lround(255 * cover));
      SetPixel(image, x, y, 230, 40, 50);
      SetPixel(image, x + kSize, y, m, m, m);
    }
  return image;
}

// Two shooting stars side by side, 64 x 32 each, on aqua: a bright head and a tail fading up-left.
glomix::RgbaImage DrawShootingStars() {
  glomix::RgbaImage image = NewImage(128, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 128; ++x) SetPixel(image, x, y, 0, 255, 255);
  for (int star = 0; star < 2; ++star) {
    const int headX = 64 * star + 54, headY = 24 - 6 * star;
    const int length = 44 - 10 * star;
    for (int t = 0; t <= length; ++t) {  // the tail, thinning and dimming away from the head
      const int x = headX - t, y = headY - t * 14 / length;
      const int v = 255 - t * 180 / length;
      SetPixel(image, x, y, v, v, std::min(255, v + 20));
      if (t < length / 3) SetPixel(image, x, y + 1, v * 3 / 4, v * 3 / 4, v);
    }
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (std::abs(dx) + std::abs(dy) <= 2) SetPixel(image, headX + dx, headY + dy, 255, 255, 230);
  }
  return image;
}

// The mask of the mask wipe: the bright parts change first, so the new picture spreads out from
// the centre with a soft edge.
glomix::RgbaImage DrawWipeMask() {
  glomix::RgbaImage image = NewImage(800, 600);
  const double far = std::hypot(400.0, 300.0);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const int v = static_cast<int>(std::lround(255 * (1.0 - std::hypot(x - 400.0, y - 300.0) / far)));
      SetPixel(image, x, y, v, v, v);
    }
  return image;
}

// The click map's parts picture: black, with the room's window panes in one colour (the area
// "$F80": red F, green 8, blue 0 once masked with 0xF0F0F0).
glomix::RgbaImage DrawRoomParts() {
  glomix::RgbaImage image = NewImage(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool pane = x > 480 && x < 700 && y > 80 && y < 300;
      SetPixel(image, x, y, pane ? 0xF4 : 0, pane ? 0x86 : 0, pane ? 0x08 : 0);
    }
  return image;
}

void WriteWav(const fs::path& path, const Samples& samples, int channels, int rate) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);  // little-endian host
  if (!out) Fail("cannot write " + path.string());
}

int16_t Clip(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000)); }

// A rising chirp with a quick decay: 0.4 s mono at 22050 Hz.
Samples MakeChime() {
  const int rate = 22050, frames = rate * 2 / 5;
  Samples s(frames);
  double phase = 0;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += 2 * kPi * (660 + 900 * t) / rate;
    s[i] = Clip(0.6 * std::exp(-6 * t) * (std::sin(phase) + 0.3 * std::sin(2 * phase)));
  }
  return s;
}

// The engine's interface sounds: short bell-like tones (a sine with a soft octave above, a 4 ms
// fade-in against clicks, an exponential decay), one or more notes each. 22050 Hz mono.
struct BellNote {
  double startSeconds, hertz, gain;
};
Samples MakeBells(std::initializer_list<BellNote> notes, double seconds) {
  const int rate = 22050, frames = static_cast<int>(rate * seconds);
  std::vector<double> mix(frames, 0.0);
  for (const BellNote& note : notes)
    for (int i = static_cast<int>(note.startSeconds * rate); i < frames; ++i) {
      const double t = static_cast<double>(i) / rate - note.startSeconds;
      const double envelope = std::min(1.0, t / 0.004) * std::exp(-9 * t);
      const double w = 2 * kPi * note.hertz * t;
      mix[i] += note.gain * envelope * (std::sin(w) + 0.25 * std::sin(2 * w));
    }
  Samples s(frames);
  for (int i = 0; i < frames; ++i) s[i] = Clip(mix[i]);
  return s;
}

// A soft wind for a looping effect: 2 s mono at 22050 Hz, made only of whole cycles so that the
// end joins the start without a click.
Samples MakeWind() {
  const int rate = 22050, frames = rate * 2;
  const int cycles[][2] = {{110, 30}, {173, 22}, {231, 16}, {297, 11}, {389, 8}};  // per 2 s, weight
  Samples s(frames);
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / frames;  // 0..1 over the loop
    double v = 0;
    for (const auto& c : cycles) v += c[1] / 100.0 * std::sin(2 * kPi * c[0] * t + c[0]);
    const double swell = 0.6 + 0.4 * std::sin(2 * kPi * t);  // one breath per loop
    s[i] = Clip(0.35 * swell * v);
  }
  return s;
}

// Eight bars of an arpeggio over four chords in stereo at 44100 Hz; loops back to bar 3.
// `framesPerNote` sets the pace (a sixteenth note at 150 bpm is 11025 frames).
using Chord = std::array<double, 3>;
Samples MakeMusic(const std::array<Chord, 4>& chords, int framesPerNote, int64_t* loopFrame) {
  const int rate = 44100, beat = framesPerNote;
  const int notesPerBar = 8, bars = 8;
  Samples s;
  s.reserve(static_cast<size_t>(bars) * notesPerBar * beat * 2);
  for (int bar = 0; bar < bars; ++bar) {
    const Chord& chord = chords[bar % 4];
    for (int n = 0; n < notesPerBar; ++n) {
      const double f = chord[n % 3] * (n >= 3 && n < 6 ? 2 : 1);
      for (int i = 0; i < beat; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double env = std::exp(-5 * t);
        const double bass = 0.25 * std::sin(2 * kPi * chord[0] / 2 * (static_cast<double>(n * beat + i) / rate));
        const double note = 0.35 * env * std::sin(2 * kPi * f * t);
        s.push_back(Clip(note * 0.9 + bass));   // left: a little more melody
        s.push_back(Clip(note * 0.6 + bass));   // right
      }
    }
  }
  *loopFrame = 2LL * notesPerBar * beat;
  return s;
}

// A voice-like murmur: a buzzing source through two moving formants, 1.2 s mono at 22050 Hz.
std::vector<float> MakeVoice(int rate) {
  const int frames = rate * 6 / 5;
  std::vector<float> v(frames);
  double phase = 0, lp1 = 0, lp2 = 0;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double pitch = 180 + 30 * std::sin(2 * kPi * 1.5 * t);
    phase += pitch / rate;
    const double buzz = 2 * (phase - std::floor(phase)) - 1;
    const double a1 = 0.15 + 0.1 * std::sin(2 * kPi * 2.5 * t), a2 = 0.4;
    lp1 += a1 * (buzz - lp1);
    lp2 += a2 * (lp1 - lp2);
    const double syllables = 0.5 + 0.5 * std::sin(2 * kPi * 3 * t - kPi / 2);
    const double fade = std::min(1.0, std::min(t / 0.05, (1.2 - t) / 0.1));
    v[i] = static_cast<float>(0.8 * lp2 * syllables * fade);
  }
  return v;
}

void WriteOgg(const fs::path& path, const std::vector<float>& mono, int rate) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 1, rate, 0.3f) != 0) Fail("the Vorbis encoder refused its settings");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "glomix demo make_assets");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 20250101);
  ogg_page page;
  ogg_packet packet;
  auto writePage = [&]() {
    out.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out.write(reinterpret_cast<const char*>(page.body), page.body_len);
  };

  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  while (ogg_stream_flush(&stream, &page) != 0) writePage();

  auto drain = [&]() {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) writePage();
      }
    }
  };
  const size_t chunk = 1024;
  for (size_t done = 0; done < mono.size(); done += chunk) {
    const size_t n = std::min(chunk, mono.size() - done);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    std::copy(mono.begin() + done, mono.begin() + done + n, buffer[0]);
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) writePage();

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  if (!out) Fail("cannot write " + path.string());
}

// ---- The configuration screen: a base picture, the same layout lit, two knobs and the voice the
// screen's test button plays. Every rectangle here is repeated by the CFG_ keys in _config.S.

// Capitals, digits and a space, five cells wide and seven high, for the screen's labels.
const char* LabelGlyph(char c) {
  static const std::pair<char, const char*> kGlyphs[] = {
      {'A', " ### #   ##   #######   ##   ##   #"}, {'B', "#### #   ##   ##### #   ##   ##### "},
      {'C', " ### #   ##    #    #    #   # ### "}, {'D', "#### #   ##   ##   ##   ##   ##### "},
      {'E', "######    #    #### #    #    #####"}, {'F', "######    #    #### #    #    #    "},
      {'G', " ### #   ##    # ####   ##   # ### "}, {'H', "#   ##   ##   #######   ##   ##   #"},
      {'I', " ###   #    #    #    #    #   ### "}, {'K', "#   ##  # # #  ##   # #  #  # #   #"},
      {'L', "#    #    #    #    #    #    #####"}, {'M', "#   ### ### # ##   ##   ##   ##   #"},
      {'N', "#   ###  ## # ##  ###   ##   ##   #"}, {'O', " ### #   ##   ##   ##   ##   # ### "},
      {'P', "#### #   ##   ##### #    #    #    "}, {'R', "#### #   ##   ##### # #  #  # #   #"},
      {'S', " ### #   ##     ###     ##   # ### "}, {'T', "#####  #    #    #    #    #    #  "},
      {'U', "#   ##   ##   ##   ##   ##   # ### "}, {'V', "#   ##   ##   ##   ##   # # #   #  "},
      {'W', "#   ##   ##   ## # ## # ### ###   #"}, {'X', "#   ##   # # #   #   # # #   ##   #"},
      {'Y', "#   ##   # # #   #    #    #    #  "},
      {'1', "  #   ##    #    #    #    #   ### "}, {'2', " ### #   #    #   #   #   #   #####"},
      {'3', " ### #   #    #  ##     ##   # ### "}, {'4', "   #   ##  # # #  # #####   #    # "},
      {'5', "######    ####     #    ##   # ### "}};
  for (const auto& [ch, glyph] : kGlyphs) {
    if (ch == c) return glyph;
  }
  return "                                   ";
}

int LabelWidth(const std::string& text, int cell) { return static_cast<int>(text.size()) * 6 * cell - cell; }

void DrawLabel(glomix::RgbaImage& image, const std::string& text, int left, int top, int cell, int r, int g, int b) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char* glyph = LabelGlyph(text[i]);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        if (glyph[row * 5 + col] != '#') continue;
        const int x0 = left + static_cast<int>(i) * 6 * cell + col * cell, y0 = top + row * cell;
        for (int y = 0; y < cell; ++y)
          for (int x = 0; x < cell; ++x) SetPixel(image, x0 + x, y0 + y, r, g, b);
      }
  }
}

struct ConfigBox {
  int x1, y1, x2, y2;
  const char* label;
};

// Everything the player clicks: switches, choices, buttons. Kept in step with _config.S.
constexpr ConfigBox kConfigBoxes[] = {
    {170, 80, 270, 110, "WINDOW"}, {280, 80, 380, 110, "FULL"},     // CFG_WM_WIN, CFG_WM_FULL
    {170, 120, 270, 150, "NORMAL"}, {280, 120, 380, 150, "FAST"},   // CFG_GM_NORMAL, CFG_GM_FAST
    {170, 160, 270, 190, "TYPED"}, {280, 160, 380, 190, "WHOLE"},   // CFG_TM_NORMAL, CFG_TM_FAST
    {170, 200, 270, 230, "STOP"}, {280, 200, 380, 230, "ALL"},      // CFG_MS_STOP, CFG_MS_NONE
    {170, 240, 270, 270, "SCENE"}, {280, 240, 380, 270, "LOG"},     // CFG_MW_SCENE, CFG_MW_LOG
    {40, 310, 104, 340, "MENU"}, {110, 310, 174, 340, "HIDE"}, {180, 310, 244, 340, "SKIP"},
    {250, 310, 314, 340, "AUTO"}, {320, 310, 384, 340, "PANIC"},     // CFG_RIGHT_CLICK
    {40, 390, 124, 420, "MUSIC"}, {130, 390, 214, 420, "VOICE"}, {220, 390, 304, 420, "SE"},
    {310, 390, 394, 420, "VOICE2"},                                  // CFG_SOUND
    {40, 470, 104, 500, "1"}, {110, 470, 174, 500, "2"}, {180, 470, 244, 500, "3"},
    {250, 470, 314, 500, "4"}, {320, 470, 384, 500, "5"},            // CFG_HSE
    {540, 240, 640, 270, "TEST"}, {660, 240, 760, 270, "RESET"},     // CFG_VOL_CVTEST, CFG_VOL_DEFAULT
    {430, 530, 560, 570, "DEFAULT"}, {570, 530, 680, 570, "DETAIL"}, {690, 530, 780, 570, "CLOSE"}};

constexpr int kConfigTrackLeft = 540, kConfigTrackLength = 220, kConfigTrackHeight = 20;
constexpr int kConfigTrackTops[] = {80, 120, 160, 200};  // CFG_VOL1 ... CFG_VOL4
constexpr int kConfigAutoTop = 330;                       // CFG_AUTO: 540,330,760,350

void FillBox(glomix::RgbaImage& image, int x1, int y1, int x2, int y2, std::array<int, 3> fill, std::array<int, 3> edge) {
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) {
      const bool border = x == x1 || y == y1 || x == x2 - 1 || y == y2 - 1;
      const auto& c = border ? edge : fill;
      SetPixel(image, x, y, c[0], c[1], c[2]);
    }
}

// The screen with every switch off (`lit` false) or on: the rest is the same in both.
glomix::RgbaImage DrawConfigScreen(bool lit) {
  glomix::RgbaImage image = NewImage(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) SetPixel(image, x, y, 16 + y / 30, 18 + y / 40, 44 + y / 12);
  DrawLabel(image, "SETTINGS", (800 - LabelWidth("SETTINGS", 4)) / 2, 24, 4, 250, 225, 150);
  const std::pair<const char*, int> rowLabels[] = {{"SCREEN", 89}, {"PICTURE", 129}, {"TEXT", 169}, {"SKIP", 209},
                                                   {"WHEEL", 249}};
  for (const auto& [text, top] : rowLabels) DrawLabel(image, text, 40, top, 2, 200, 205, 230);
  const std::pair<const char*, int> groupLabels[] = {{"RIGHT CLICK", 292}, {"SOUND", 372}, {"SE TYPES", 452}};
  for (const auto& [text, top] : groupLabels) DrawLabel(image, text, 40, top, 2, 200, 205, 230);
  const char* trackLabels[] = {"MASTER", "VOICE", "SE", "MUSIC"};
  for (int i = 0; i < 4; ++i) {
    DrawLabel(image, trackLabels[i], 430, kConfigTrackTops[i] + 3, 2, 200, 205, 230);
    FillBox(image, kConfigTrackLeft, kConfigTrackTops[i] + 7, kConfigTrackLeft + kConfigTrackLength,
            kConfigTrackTops[i] + 13, {12, 12, 30}, {90, 100, 150});
  }
  DrawLabel(image, "AUTO", 430, kConfigAutoTop + 3, 2, 200, 205, 230);
  FillBox(image, kConfigTrackLeft, kConfigAutoTop + 7, kConfigTrackLeft + kConfigTrackLength, kConfigAutoTop + 13,
          {12, 12, 30}, {90, 100, 150});
  DrawLabel(image, "SLOW", kConfigTrackLeft, kConfigAutoTop + 26, 1, 150, 155, 190);
  DrawLabel(image, "FAST", kConfigTrackLeft + kConfigTrackLength - LabelWidth("FAST", 1), kConfigAutoTop + 26, 1,
            150, 155, 190);
  for (const ConfigBox& box : kConfigBoxes) {
    if (lit) FillBox(image, box.x1, box.y1, box.x2, box.y2, {70, 90, 170}, {220, 230, 255});
    else FillBox(image, box.x1, box.y1, box.x2, box.y2, {30, 34, 70}, {90, 100, 150});
    const int cell = 2;
    const int left = (box.x1 + box.x2 - LabelWidth(box.label, cell)) / 2, top = (box.y1 + box.y2 - 7 * cell) / 2;
    if (lit) DrawLabel(image, box.label, left, top, cell, 255, 245, 200);
    else DrawLabel(image, box.label, left, top, cell, 140, 150, 190);
  }
  return image;
}

// A knob `width` wide and 20 high, double width: its colours left, its coverage right.
glomix::RgbaImage DrawConfigKnob(int width, int r, int g, int b) {
  glomix::RgbaImage image = NewImage(width * 2, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < width; ++x) {
      const int cover = static_cast<int>(std::lround(255 * RoundedCoverage(x, y, width, 20, 4)));
      const int shade = y < 10 ? 20 : 0;
      SetPixel(image, x, y, std::min(255, r + shade), std::min(255, g + shade), std::min(255, b + shade));
      SetPixel(image, x + width, y, cover, cover, cover);
    }
  return image;
}

void MakeConfigScreenAssets(const fs::path& out) {
  Save(DrawConfigScreen(false), out / "plain" / "CONFIG1.png");
  Save(DrawConfigScreen(true), out / "plain" / "CONFIG2.png");
  Save(DrawConfigKnob(16, 230, 220, 160), out / "plain" / "CFGKNOB1.png");
  Save(DrawConfigKnob(12, 160, 220, 240), out / "plain" / "CFGKNOB2.png");
  WriteOgg(out / "voice" / "SAMPLECV.ogg", MakeVoice(22050), 22050);
}

// ---- The extras after the ending: the flowchart, the map and the plug board.

// A rounded panel `width` x `height`, opaque inside, with an edge in `edge`.
glomix::RgbaImage DrawPanel(int width, int height, std::array<int, 3> fill, std::array<int, 3> edge, int alpha = 255) {
  glomix::RgbaImage image = NewImage(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double cover = RoundedCoverage(x, y, width, height, 8);
      const bool border = RoundedCoverage(x, y, width, height, 8, 2) < 0.5;
      const auto& c = border ? edge : fill;
      SetPixel(image, x, y, c[0], c[1], c[2], static_cast<int>(std::lround(alpha * cover)));
    }
  return image;
}

// A map of the town: green land, a river and roads.
glomix::RgbaImage DrawTownMap() {
  glomix::RgbaImage image = NewImage(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const double river = 300 + 80 * std::sin(y / 70.0);
      const bool road = std::abs(y - 330) < 5 || std::abs(x - 420) < 5;
      if (std::abs(x - river) < 18) SetPixel(image, x, y, 70, 120, 200);
      else if (road) SetPixel(image, x, y, 200, 190, 160);
      else SetPixel(image, x, y, 110 + (x * 7 + y * 3) % 20, 160 + (x ^ y) % 16, 90);
    }
  DrawLabel(image, "TOWN", 30, 540, 4, 250, 245, 220);
  return image;
}

// A location icon, 72 x 72, side by side with its coverage: a round marker with a number.
// A 72 by 72 disc whose coverage is the alpha channel: the manifest's `mask=side` packs it as the
// picture beside its mask.
glomix::RgbaImage DrawLocationIcon(int number, bool lit) {
  glomix::RgbaImage image = NewImage(72, 72);
  for (int y = 0; y < 72; ++y)
    for (int x = 0; x < 72; ++x) {
      const double d = std::hypot(x - 35.5, y - 35.5);
      const int cover = d < 32 ? 255 : d < 34 ? static_cast<int>(255 * (34 - d) / 2) : 0;
      if (lit) SetPixel(image, x, y, 255, 220, 90, cover);
      else SetPixel(image, x, y, 200, 70, 60, cover);
    }
  const std::string label(1, static_cast<char>('0' + number));
  DrawLabel(image, label, 36 - LabelWidth(label, 4) / 2, 22, 4, lit ? 80 : 255, lit ? 40 : 255, lit ? 20 : 255);
  return image;
}

// The plug board: 22 item slots in two columns and a close button; `look` 0 empty, 1 shown, 2 lit.
glomix::RgbaImage DrawPlugBoard(int look) {
  glomix::RgbaImage image = NewImage(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) SetPixel(image, x, y, 30 + y / 40, 24, 40 + y / 30);
  const int tops[] = {26, 71, 116, 161, 206, 258, 303, 348, 393, 438};
  for (int column = 0; column < 2; ++column)
    for (int row = 0; row < 11; ++row) {
      const int x1 = column == 0 ? 35 : 402, y1 = row < 10 ? tops[row] : (column == 0 ? 485 : 490);
      const int y2 = row < 10 ? y1 + 40 : y1 + 45;
      const std::array<int, 3> fill = look == 0 ? std::array<int, 3>{45, 40, 60}
                                     : look == 1 ? std::array<int, 3>{70, 90, 150}
                                                 : std::array<int, 3>{230, 200, 90};
      FillBox(image, x1, y1, x1 + 362, y2, fill, {120, 120, 160});
      if (look != 0) {
        const std::string label = "ITEM " + std::to_string(column * 11 + row + 1);
        DrawLabel(image, label, x1 + 12, y1 + 12, 2, look == 2 ? 40 : 240, look == 2 ? 30 : 240, look == 2 ? 20 : 220);
      }
    }
  FillBox(image, 653, 552, 790, 580, look == 2 ? std::array<int, 3>{230, 200, 90} : std::array<int, 3>{90, 60, 70},
          {200, 160, 160});
  DrawLabel(image, "CLOSE", 676, 559, 2, 250, 240, 230);
  return image;
}

// The explanation strips, 616 x 28 each, one under the other: a numbered bar per region.
glomix::RgbaImage DrawPlugExplanations() {
  glomix::RgbaImage image = NewImage(616, 28 * 23);
  for (int strip = 0; strip < 23; ++strip) {
    FillBox(image, 0, strip * 28, 616, strip * 28 + 28, {20, 30, 60}, {90, 110, 170});
    const std::string label = strip == 22 ? "BACK TO THE STORY" : "ABOUT ITEM " + std::to_string(strip + 1);
    DrawLabel(image, label, 10, strip * 28 + 7, 2, 230, 235, 250);
  }
  return image;
}

void MakeExtrasScreenAssets(const fs::path& out) {
  Save(DrawPanel(800, 296, {25, 30, 60}, {150, 160, 220}, 210), out / "sys" / "tree_base.png");
  glomix::RgbaImage chapter = DrawPanel(260, 40, {60, 50, 110}, {200, 190, 250});
  DrawLabel(chapter, "CHAPTER 1", 130 - LabelWidth("CHAPTER 1", 2) / 2, 13, 2, 250, 240, 200);
  Save(chapter, out / "sys" / "treelv1.png");
  const std::pair<const char*, int> rows[] = {{"tree1", 280}, {"tree2", 330}, {"tree3", 330}};
  for (const auto& [name, width] : rows) {
    Save(DrawPanel(width, 44, {60, 70, 110}, {140, 150, 200}), out / "sys" / (std::string(name) + "a.png"));
    Save(DrawPanel(width, 44, {220, 190, 90}, {255, 240, 180}), out / "sys" / (std::string(name) + "b.png"));
  }
  Save(DrawTownMap(), out / "plain" / "map_base1.png");
  for (int location = 1; location <= 3; ++location) {
    Save(DrawLocationIcon(location, false), out / "side" / ("mpi" + std::to_string(location) + "1.png"));
    Save(DrawLocationIcon(location, true), out / "side" / ("mpi" + std::to_string(location) + "2.png"));
  }
  glomix::RgbaImage marker = NewImage(20, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) SetPixel(marker, x, y, 250, 230, 120, std::hypot(x - 9.5, y - 9.5) < 8 ? 255 : 0);
  Save(marker, out / "side" / "map_act.png");
  for (int day = 1; day <= 2; ++day) {
    glomix::RgbaImage plate = DrawPanel(120, 40, {250, 250, 240}, {90, 80, 60});
    const std::string label = "DAY " + std::to_string(day);
    DrawLabel(plate, label, 60 - LabelWidth(label, 2) / 2, 13, 2, 60, 50, 40);
    Save(plate, out / "sys" / ("day0" + std::to_string(day) + ".png"));
  }
  for (int look = 0; look < 3; ++look) Save(DrawPlugBoard(look), out / "plain" / ("plug_" + std::to_string(look) + ".png"));
  Save(DrawPlugExplanations(), out / "plain" / "plug_exp.png");
}

// ---- The album: the galleries' pages, their plates and percentage digits, the recollection
// screen. Positions are kept in step with view.S and the recollection's fixed layout.

// Digits three cells wide and five high.
const char* DigitGlyph(int d) {
  static const char* kDigits[] = {"#### ## ## ####", "  #  #  #  #  #", "###  #####  ###", "###  ####  ####",
                                  "# ## ####  #  #", "####  ###  ####", "####  #### ####", "###  #  #  #  #",
                                  "#### ##### ####", "#### ####  ####"};
  return kDigits[d];
}

void DrawDigits(glomix::RgbaImage& image, const std::string& digits, int left, int top, int cell, int r, int g, int b) {
  for (size_t i = 0; i < digits.size(); ++i) {
    const char* glyph = DigitGlyph(digits[i] - '0');
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col) {
        if (glyph[row * 3 + col] != '#') continue;
        for (int y = 0; y < cell; ++y)
          for (int x = 0; x < cell; ++x)
            SetPixel(image, left + static_cast<int>(i) * 4 * cell + col * cell + x, top + row * cell + y, r, g, b);
      }
  }
}

// `picture` shrunk into the box at (left, top), darkened to `light` / 256.
void DrawThumbnail(glomix::RgbaImage& image, const glomix::RgbaImage& picture, int left, int top, int width,
                   int height, int light) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &picture.pixels[(static_cast<size_t>(y * picture.height / height) * picture.width +
                                          x * picture.width / width) * 4];
      SetPixel(image, left + x, top + y, p[0] * light / 256, p[1] * light / 256, p[2] * light / 256);
    }
}

void DrawLabeledBox(glomix::RgbaImage& image, int x, int y, int w, int h, const std::string& text, bool lit) {
  if (lit) FillBox(image, x, y, x + w, y + h, {70, 90, 170}, {220, 230, 255});
  else FillBox(image, x, y, x + w, y + h, {30, 34, 70}, {90, 100, 150});
  const int cell = 2;
  const bool number = !text.empty() && text[0] >= '0' && text[0] <= '9';
  const int width = number ? static_cast<int>(text.size()) * 4 * cell - cell : LabelWidth(text, cell);
  const int left = x + (w - width) / 2, top = y + (h - (number ? 5 : 7) * cell) / 2;
  const int shade = lit ? 255 : 150;
  if (number) DrawDigits(image, text, left, top, cell, shade, shade, 200);
  else DrawLabel(image, text, left, top, cell, shade, shade, 200);
}

glomix::RgbaImage DrawAlbumBackdrop(const std::string& title) {
  glomix::RgbaImage image = NewImage(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) SetPixel(image, x, y, 20 + y / 24, 16 + y / 40, 50 + y / 10);
  DrawLabel(image, title, 60, 40, 4, 250, 225, 150);
  return image;
}

// A gallery page: its slots hold the pictures (dim on the normal page, bright on the lit one).
glomix::RgbaImage DrawGalleryPage(const std::string& title, const std::vector<glomix::RgbaImage>& pictures,
                                  const std::string& otherView, bool lit) {
  glomix::RgbaImage image = DrawAlbumBackdrop(title);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const int x = 60 + static_cast<int>(i) * 180, y = 160;
    FillBox(image, x - 3, y - 3, x + 153, y + 115, {0, 0, 0}, lit ? std::array<int, 3>{255, 240, 160} : std::array<int, 3>{90, 100, 150});
    DrawThumbnail(image, pictures[i], x, y, 150, 112, lit ? 256 : 170);
  }
  DrawLabeledBox(image, 480, 520, 180, 50, otherView, lit);
  DrawLabeledBox(image, 680, 520, 100, 50, "EXIT", lit);
  return image;
}

// The cover of a locked slot, and the corner mark of a partly seen one (side by side with their
// masks once packed).
glomix::RgbaImage DrawLockedPlate() {
  glomix::RgbaImage image = NewImage(150, 112);
  for (int y = 0; y < 112; ++y)
    for (int x = 0; x < 150; ++x) SetPixel(image, x, y, 50 + (x + y) % 16, 50 + (x + y) % 16, 60 + (x + y) % 16);
  DrawLabel(image, "LOCKED", (150 - LabelWidth("LOCKED", 2)) / 2, 49, 2, 200, 200, 210);
  return image;
}

glomix::RgbaImage DrawPartlySeenMark() {
  glomix::RgbaImage image = NewImage(150, 112);
  FillBox(image, 100, 86, 148, 110, {200, 150, 40}, {255, 230, 150});
  DrawLabel(image, "S", 118, 91, 2, 40, 20, 0);
  return image;
}

// The percentage digits: ten cells of 20 x 30, one under the other.
glomix::RgbaImage DrawPercentDigits() {
  glomix::RgbaImage image = NewImage(20, 300);
  for (int d = 0; d < 10; ++d) DrawDigits(image, std::string(1, char('0' + d)), 4, d * 30 + 5, 4, 255, 240, 170);
  return image;
}

glomix::RgbaImage DrawRecollectionScreen(bool lit) {
  glomix::RgbaImage image = DrawAlbumBackdrop("RECOLLECTION");
  DrawLabeledBox(image, 18, 83, 137, 59, "ENDS", lit);
  FillBox(image, 20, 150, 527, 505, {14, 14, 40}, {70, 80, 130});
  FillBox(image, 564, 150, 780, 507, {14, 14, 40}, {70, 80, 130});
  for (int k = 0; k < 10; ++k) DrawLabeledBox(image, 72 + 44 * k, 514, 44, 43, std::to_string(k + 1), lit);
  FillBox(image, 84, 562, 400, 583, {10, 10, 30}, {60, 70, 110});
  DrawLabeledBox(image, 561, 547, 110, 42, "EXIT", lit);
  DrawLabeledBox(image, 674, 547, 110, 42, "PLAY", lit);
  DrawLabeledBox(image, 674, 504, 103, 30, "CLEAR", lit);
  DrawLabeledBox(image, 418, 559, 102, 28, "NAME", lit);
  return image;
}

void MakeAlbumAssets(const fs::path& out) {
  const std::vector<glomix::RgbaImage> pictures = {DrawMeadow(), DrawRoom(), DrawNightMeadow(), DrawTitle()};
  const std::vector<glomix::RgbaImage> scenes = {DrawNightMeadow(), DrawRoom()};
  for (bool lit : {false, true}) {
    Save(DrawGalleryPage("PICTURES", pictures, "SCENES", lit), out / "plain" / (lit ? "GAL2.png" : "GAL1.png"));
    Save(DrawGalleryPage("SCENES", scenes, "PICTURES", lit), out / "plain" / (lit ? "GAL4.png" : "GAL3.png"));
    Save(DrawRecollectionScreen(lit), out / "plain" / (lit ? "ss_kaiso2.png" : "ss_kaiso.png"));
  }
  Save(DrawLockedPlate(), out / "side" / "GPLATE.png");
  Save(DrawPartlySeenMark(), out / "side" / "GPLATE2.png");
  Save(DrawPercentDigits(), out / "side" / "GPERNUM.png");
}

// ---- The player's interface: the quick-button bar, the auto bar, the backlog and the panic picture.

// Capital letters three cells wide and five high, for the quick buttons' labels.
const char* SmallGlyph(char c) {
  switch (c) {
    case 'A': return " # # ##### ## #";
    case 'C': return "####  #  #  ###";
    case 'D': return "## # ## ## ### ";
    case 'E': return "####  ####  ###";
    case 'G': return "####  # ## ####";
    case 'H': return "# ## ##### ## #";
    case 'I': return "### #  #  # ###";
    case 'K': return "# ## ### # ## #";
    case 'L': return "#  #  #  #  ###";
    case 'O': return "#### ## ## ####";
    case 'P': return "#### #####  #  ";
    case 'S': return "####  ###  ####";
    case 'T': return "### #  #  #  # ";
    case 'U': return "# ## ## ## ####";
    case 'V': return "# ## ## ## # # ";
    default: return "               ";
  }
}

// The quick-button bar: seven buttons of 17 rows (hide, save, load, voice, auto, skip, log) in
// three bands of 119 rows: normal, hovered, active. The engine pairs every colour column c with
// the coverage in column c + 78 of the same row, so the picture is 158 wide and each button's
// visible part stays inside columns 2-75.
glomix::RgbaImage DrawQuickButtonBar() {
  constexpr int kButtonRows = 17, kBand = 119, kCoverage = 78, kColumns = 78;
  const char* labels[7] = {"HIDE", "SAVE", "LOAD", "VOICE", "AUTO", "SKIP", "LOG"};
  struct Look {
    int r, g, b, textR, textG, textB;
    double opacity;
  };
  const Look looks[3] = {{18, 24, 64, 190, 200, 235, 0.8}, {56, 88, 190, 255, 255, 255, 0.92},
                         {214, 168, 64, 40, 28, 8, 0.95}};
  glomix::RgbaImage image = NewImage(kColumns + kCoverage + 2, 3 * kBand);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) SetPixel(image, x, y, 0, 0, 0);
  for (int band = 0; band < 3; ++band) {
    const Look& look = looks[band];
    for (int button = 0; button < 7; ++button) {
      const std::string label = labels[button];
      const int textWidth = static_cast<int>(label.size()) * 8 - 2, textLeft = 2 + (74 - textWidth) / 2;
      for (int y = 0; y < kButtonRows; ++y) {
        const int row = band * kBand + button * kButtonRows + y;
        for (int x = 0; x < kColumns; ++x) {
          const double coverage = look.opacity * RoundedCoverage(x - 2, y - 1, 74, 15, 6);
          const int gx = (x - textLeft) / 2, gy = (y - 3) / 2, index = gx / 4;
          const bool text = x >= textLeft && y >= 3 && gy < 5 && index < static_cast<int>(label.size()) &&
                            gx % 4 < 3 && SmallGlyph(label[index])[gy * 3 + gx % 4] == '#';
          const double sheen = 1.0 + 0.3 * std::max(0.0, 1.0 - y / 8.0);
          if (text) {
            SetPixel(image, x, row, look.textR, look.textG, look.textB);
          } else {
            SetPixel(image, x, row, std::min(255, static_cast<int>(look.r * sheen)),
                     std::min(255, static_cast<int>(look.g * sheen)), std::min(255, static_cast<int>(look.b * sheen)));
          }
          const int grey = static_cast<int>(std::lround(255 * coverage));
          SetPixel(image, x + kCoverage, row, grey, grey, grey);
        }
      }
    }
  }
  return image;
}

// The auto bar beside the buttons (24 x 125): a slim track, "-" in its top 8 rows and "+" in its
// bottom 7, where clicks lower and raise the level.
glomix::RgbaImage DrawAutoBar() {
  glomix::RgbaImage image = NewImage(24, 125);
  for (int y = 0; y < 125; ++y)
    for (int x = 0; x < 24; ++x) {
      const double outer = RoundedCoverage(x, y, 24, 125, 6);
      const double body = RoundedCoverage(x, y, 24, 125, 6, 1.5);
      const bool minus = y == 4 && x >= 8 && x < 16;
      const bool plus = (y == 121 && x >= 8 && x < 16) || (x == 11 && y >= 118 && y < 125);
      if (minus || plus) {
        SetPixel(image, x, y, 255, 240, 200, 255);
      } else {
        const int shade = static_cast<int>(std::lround(14 + 150 * (1 - body)));
        SetPixel(image, x, y, shade, shade, std::min(255, shade + 40), static_cast<int>(std::lround(200 * outer)));
      }
    }
  return image;
}

// The level gauge (24 x 118): the engine shows it from the row of the level down to row 117.
glomix::RgbaImage DrawAutoGauge() {
  glomix::RgbaImage image = NewImage(24, 118);
  for (int y = 0; y < 118; ++y)
    for (int x = 0; x < 24; ++x) {
      const double t = y / 117.0;
      const bool inside = x >= 6 && x < 18;
      SetPixel(image, x, y, static_cast<int>(250 - 150 * t), static_cast<int>(200 + 40 * t), 80, inside ? 235 : 0);
    }
  return image;
}

// The backlog's scroll bar (20 x 480), its thumb (20 x 40) and arrow buttons (20 x 20, plain and
// lit), and the voice replay button beside a voiced line (30 x 20, plain and lit).
glomix::RgbaImage DrawBacklogTrack() { return DrawPanel(20, 480, {20, 26, 60, 170, 150, 160, 210, 200, 8, 1.5}); }
glomix::RgbaImage DrawBacklogThumb() { return DrawPanel(20, 40, {150, 170, 240, 235, 230, 235, 255, 255, 8, 1.5}); }
glomix::RgbaImage DrawBacklogArrow(bool up, bool lit) {
  glomix::RgbaImage image = DrawPanel(20, 20, lit ? PanelStyle{90, 120, 220, 240, 230, 235, 255, 255, 6, 1.5}
                                                  : PanelStyle{28, 36, 80, 220, 150, 160, 210, 220, 6, 1.5});
  for (int row = 0; row < 6; ++row) {
    const int y = up ? 7 + row : 12 - row;
    for (int x = 10 - row; x <= 9 + row; ++x) SetPixel(image, x, y, 250, 245, 230);
  }
  return image;
}
glomix::RgbaImage DrawVoiceButton(bool lit) {
  glomix::RgbaImage image = DrawPanel(30, 20, lit ? PanelStyle{220, 170, 70, 240, 255, 240, 200, 255, 6, 1.5}
                                                  : PanelStyle{40, 60, 120, 220, 170, 180, 230, 220, 6, 1.5});
  for (int y = 7; y < 13; ++y)
    for (int x = 9; x < 13; ++x) SetPixel(image, x, y, 250, 245, 230);  // a small speaker
  for (int y = 4; y < 16; ++y)
    for (int x = 13; x < 13 + std::min(y - 3, 16 - y); ++x) SetPixel(image, x, y, 250, 245, 230);
  return image;
}

// "panic.bmp": a dull ledger of grey rows that covers the game at once.
glomix::Surface DrawPanicPicture() {
  glomix::Surface picture(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = picture.Row(y) + x * 3;
      const bool header = y < 24, rule = y % 20 == 3 || x % 96 == 40;
      const uint8_t v = header ? 200 : rule ? 190 : 250;
      p[0] = v, p[1] = v, p[2] = static_cast<uint8_t>(header ? 190 : v);
    }
  return picture;
}

void SaveInterfacePictures(const fs::path& out) {
  Save(DrawQuickButtonBar(), out / "plain" / "sys_qbtn.png");
  Save(DrawAutoBar(), out / "side" / "sys_autobar.png");
  Save(DrawAutoGauge(), out / "side" / "sys_auto.png");
  Save(DrawBacklogTrack(), out / "side" / "sys_bl_bar.png");
  Save(DrawBacklogThumb(), out / "side" / "sys_bl_cur.png");
  Save(DrawBacklogArrow(true, false), out / "side" / "sys_bl_up1.png");
  Save(DrawBacklogArrow(true, true), out / "side" / "sys_bl_up2.png");
  Save(DrawBacklogArrow(false, false), out / "side" / "sys_bl_down1.png");
  Save(DrawBacklogArrow(false, true), out / "side" / "sys_bl_down2.png");
  Save(DrawVoiceButton(false), out / "sys" / "sys_bl_VR1.png");
  Save(DrawVoiceButton(true), out / "sys" / "sys_bl_VR2.png");
  // The panic picture is read beside the game, not from the archives.
  fs::create_directories(out / "loose");
  if (!glomix::WriteBmp24((out / "loose" / "panic.bmp").string(), DrawPanicPicture())) Fail("cannot write panic.bmp");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_assets OUT_DIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  Save(DrawMeadow(), out / "bg" / "BG01.png");
  Save(DrawRoom(), out / "bg" / "BG02.png");
  Save(DrawNightMeadow(), out / "bg" / "BG03.png");
  Save(DrawTitle(), out / "bg" / "BG04.png");
  for (int frame = 0; frame < 4; ++frame) {
    Save(DrawTwinklingSky(frame), out / "bg" / ("SKY0" + std::to_string(frame + 1) + ".png"));
  }
  Save(DrawFigure(70, 90, 170), out / "chara" / "C01A.png");
  Save(DrawFigure(170, 70, 90), out / "chara" / "C02A.png");
  Save(DrawStarSprite(), out / "chara" / "B01.png");
  WriteWav(out / "se" / "SE01.wav", MakeChime(), 1, 22050);
  WriteWav(out / "seloop" / "SE10.wav", MakeWind(), 1, 22050);
  // Interface sounds, looked up by name among the effects like the script's own.
  WriteWav(out / "se" / "SSE01.wav", MakeBells({{0, 880, 0.4}, {0.07, 1318.5, 0.35}}, 0.35), 1, 22050);  // choice confirmed
  WriteWav(out / "se" / "SSE02.wav", MakeBells({{0, 659.3, 0.35}}, 0.3), 1, 22050);                     // menu shown
  WriteWav(out / "se" / "SSE05.wav", MakeBells({{0, 784, 0.35}, {0.08, 1046.5, 0.3}, {0.16, 1568, 0.25}}, 0.45), 1, 22050);  // save
  WriteWav(out / "se" / "SSE06.wav", MakeBells({{0, 1568, 0.3}, {0.08, 1046.5, 0.3}, {0.16, 784, 0.35}}, 0.45), 1, 22050);  // load
  WriteWav(out / "se" / "SSE07.wav", MakeBells({{0, 587.3, 0.35}, {0.06, 740, 0.3}}, 0.3), 1, 22050);   // configuration screen
  WriteWav(out / "se" / "SSE09.wav", MakeBells({{0, 523.3, 0.3}, {0.06, 440, 0.3}}, 0.3), 1, 22050);    // backlog
  Save(DrawTextWindow(), out / "sys" / "sys_tw.png");
  Save(DrawNamePlate(32), out / "sys" / "sys_np.png");
  Save(DrawNamePlate(44), out / "en" / "sys_np.png");  // the English demo's
  Save(DrawClickWaitStrip(), out / "sys" / "sys_clickw.png");
  Save(DrawMenuRow(false), out / "sys" / "sys_sw.png");
  Save(DrawMenuRow(true), out / "sys" / "sys_sw2.png");
  Save(DrawTextWindowTint(), out / "plain" / "sys_tw1.png");
  Save(DrawRoomParts(), out / "plain" / "PARTS01.png");
  Save(DrawShootingStars(), out / "plain" / "PARTS02.png");
  Save(DrawLogo(), out / "plain" / "LOGO.png");
  Save(DrawComicMark(), out / "plain" / "MANPU01.png");
  Save(DrawWipeMask(), out / "plain" / "WIPE01.png");
  SaveInterfacePictures(out);
  // game.manifest repeats both loop points (bar 3 of 8).
  int64_t loop = 0;
  WriteWav(out / "bgm" / "M01.wav",
           MakeMusic({{{261.63, 329.63, 392.00}, {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63},
                       {196.00, 246.94, 293.66}}},
                     11025, &loop),
           2, 44100);
  if (loop != 176400) Fail("the first track's loop point moved; update game.manifest");
  WriteWav(out / "bgm" / "M02.wav",  // slower, in a minor key
           MakeMusic({{{220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66},
                       {164.81, 207.65, 246.94}}},
                     16538, &loop),
           2, 44100);
  if (loop != 264608) Fail("the second track's loop point moved; update game.manifest");
  WriteOgg(out / "voice" / "V0001.ogg", MakeVoice(22050), 22050);
  MakeConfigScreenAssets(out);
  MakeExtrasScreenAssets(out);
  MakeAlbumAssets(out);
  return 0;
}
