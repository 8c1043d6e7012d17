/*
 * Generates, from one seed, the loose sources of a large made-up game in `folder`: the build
 * manifest, a config script, a start script, story scripts, PNG pictures and WAV sounds.
 * MakeLargeGame scales the full-size counts, writes the fixed files, then runs three batches of
 * parallel jobs: scripts, pictures and sounds. Each job seeds its own Random from the seed, an
 * asset kind and a number, so no state is shared between jobs except the atomic line total.
 * Pictures are drawn on a Canvas by per-kind draw functions and written by WritePngFast. Sounds
 * are synthesised as 16-bit PCM and written by WriteWav.
 */
#include "large_game.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "audio/wav_file.h"
#include "gfx/png_file.h"
#include "parallel_jobs.h"
#include "platform/atomic_file.h"

namespace glomix::gmz {
namespace fs = std::filesystem;
namespace {

// ---- Counts at full size.
constexpr int kScripts = 300;
constexpr int kLinesPerScript = 3000;
constexpr int kBackgrounds = 400;
constexpr int kEvents = 600;
constexpr int kFigures = 1000;  // each with its mask: 2000 entries
constexpr int kFaces = 2000;
constexpr int kVoices = 2000;
constexpr int kEffects = 200;
constexpr int kMusic = 12;
constexpr int kSectionsPerScript = 30;
constexpr int kSpeakers = 8;

// Scales a full count by percent, never below `least`: kLinesPerScript at 1% gives 30 but stays
// 300, and kMusic at 5% gives 0 and stays 1.
int Scaled(int full, int percent, int least = 1) { return std::max(least, full * percent / 100); }

// splitmix64: every asset draws from its own stream, seeded by the game seed, its kind and its
// number, so the files do not depend on which thread made them or in what order.
class Random {
 public:
  // The seed is multiplied, then XORed with the kind shifted to bit 40 and with the number, so
  // equal numbers of different kinds start from different states. The constructor discards one
  // output.
  Random(uint64_t seed, uint64_t kind, uint64_t number) : state_(seed * 0x9E3779B97F4A7C15ull ^ kind << 40 ^ number) {
    Next();
  }
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Both ends are included: Range(0, 255) has 256 outcomes. It needs high >= low, and the modulo
  // leans slightly towards low values.
  int Range(int low, int high) { return low + int(Next() % uint64_t(high - low + 1)); }  // inclusive
  // Uses the top 53 bits times 2^-53, giving a value in [0, 1).
  double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  uint64_t state_;
};

// A cheap per-pixel noise source for textures.
struct Grain {
  uint32_t state;
  // A linear congruential step; the result is the state's top byte, so it lies in 0..255.
  int Next() {
    state = state * 1664525u + 1013904223u;
    return int(state >> 24);
  }
};

// ---- Pictures: RGBA canvases with a few drawing primitives.

struct Colour {
  int r, g, b;
};
Colour RandomColour(Random& random) { return {random.Range(0, 255), random.Range(0, 255), random.Range(0, 255)}; }
uint8_t Clamp8(int v) { return uint8_t(std::clamp(v, 0, 255)); }

class Canvas {
 public:
  // Alpha 0 starts a clear canvas, whose drawn pixels later form the figure mask; 255 starts an
  // opaque one.
  Canvas(int width, int height, int alpha) {
    image.width = width, image.height = height;
    image.pixels.assign(size_t(width) * height * 4, 0);
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = uint8_t(alpha);
  }
  int Width() const { return image.width; }
  int Height() const { return image.height; }
  // Clips to the canvas, so primitives may pass off-canvas coordinates (buildings start at x =
  // -20). It clamps channels, so shading may drive them below 0.
  void Put(int x, int y, Colour c, int alpha = 255) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
    p[0] = Clamp8(c.r), p[1] = Clamp8(c.g), p[2] = Clamp8(c.b), p[3] = uint8_t(alpha);
  }
  // A vertical blend from `top` to `bottom` over rows [y0, y1).
  void Gradient(int y0, int y1, Colour top, Colour bottom) {
    for (int y = std::max(0, y0); y < std::min(y1, Height()); ++y) {
      // t runs 0..256 across the band. With y0 = 0 and y1 = 301, row 150 gets t = 128 (the
      // midpoint) and row 300 gets 256 (exactly `bottom`).
      const int t = y1 - y0 > 1 ? (y - y0) * 256 / (y1 - y0 - 1) : 0;
      const Colour c{top.r + (bottom.r - top.r) * t / 256, top.g + (bottom.g - top.g) * t / 256,
                     top.b + (bottom.b - top.b) * t / 256};
      // Writes each pixel back with its current alpha, so a gradient never changes the mask.
      for (int x = 0; x < Width(); ++x) Put(x, y, c, Alpha(x, y));
    }
  }
  // A box shaded from left to right by `shade` levels.
  void Box(int x0, int y0, int w, int h, Colour c, int shade) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        // The shade grows with x: w = 100, shade = 60 and x - x0 = 50 darken by 30.
        const int s = w > 1 ? (x - x0) * shade / w : 0;
        Put(x, y, {c.r - s, c.g - s, c.b - s});
      }
  }
  // A filled ellipse with a soft radial shade; `alpha` marks its pixels (figures draw on clear).
  void Ellipse(int cx, int cy, int rx, int ry, Colour c, int shade) {
    for (int y = cy - ry; y <= cy + ry; ++y)
      for (int x = cx - rx; x <= cx + rx; ++x) {
        // d is 0 at the centre and 1 on the rim. With shade 60, a pixel at d = 0.5 is darkened by
        // 30.
        const double dx = double(x - cx) / rx, dy = double(y - cy) / ry, d = dx * dx + dy * dy;
        if (d > 1.0) continue;
        const int s = int(d * shade);
        // Put's default alpha of 255 makes each ellipse pixel opaque. On a clear figure canvas,
        // this is how shapes enter the mask.
        Put(x, y, {c.r - s, c.g - s, c.b - s});
      }
  }
  // A textured patch: the colour with noise of `amplitude` per channel (foliage, cloth, grain).
  void Texture(int x0, int y0, int w, int h, Colour c, int amplitude, Grain& grain) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        // Skips transparent pixels, so texture on a figure stays inside its drawn shapes.
        if (x < 0 || y < 0 || x >= Width() || y >= Height() || Alpha(x, y) == 0) continue;
        // With amplitude 40 the noise runs -20..19, and green gets a further 0..7.
        const int n = grain.Next() * amplitude / 256 - amplitude / 2;
        Put(x, y, {c.r + n, c.g + n + (grain.Next() & 7), c.b + n});
      }
  }
  // Noise of `amplitude` added over what is there, in rows [y0, y1).
  void Grainy(int y0, int y1, int amplitude, Grain& grain) {
    for (int y = std::max(0, y0); y < std::min(y1, Height()); ++y)
      for (int x = 0; x < Width(); ++x) {
        uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
        // Amplitude 16 adds -8..8 to each colour channel. Alpha is left untouched.
        for (int k = 0; k < 3; ++k) p[k] = Clamp8(p[k] + grain.Next() % (amplitude + 1) - amplitude / 2);
      }
  }
  // Does no bounds check; callers pass only coordinates inside the canvas.
  int Alpha(int x, int y) const { return image.pixels[(size_t(y) * image.width + x) * 4 + 3]; }

  RgbaImage image;
};

// A place: sky and ground, buildings or furniture with rows of windows, a sun or lamp, foliage
// and a band of film grain. Flat areas compress well, the textured ones do not, as in drawn art.
void DrawScenery(Canvas& canvas, Random& random) {
  const int w = canvas.Width(), h = canvas.Height();
  // Every call on `random` here advances the stream, so adding, removing or reordering a draw
  // changes every later value and thus every picture made from this seed.
  Grain grain{uint32_t(random.Next())};
  // For a 600-row canvas the horizon falls in rows 240..450.
  const int horizon = random.Range(h * 2 / 5, h * 3 / 4);
  canvas.Gradient(0, horizon, RandomColour(random), RandomColour(random));
  canvas.Gradient(horizon, h, RandomColour(random), RandomColour(random));
  for (int i = random.Range(4, 12); i > 0; --i) {
    const int bw = random.Range(40, 220), bh = random.Range(60, 320);
    // Each building's base lands between the horizon and 60 rows below it.
    const int x = random.Range(-20, w - 20), y = horizon - bh + random.Range(0, 60);
    const Colour c = RandomColour(random);
    canvas.Box(x, y, bw, bh, c, random.Range(0, 60));
    if (random.Range(0, 1)) {
      const Colour lit = RandomColour(random);
      // Windows are 12 x 14 boxes on a 22 x 26 grid, placed only where they fit inside the
      // building.
      for (int wy = y + 10; wy + 14 < y + bh; wy += 26)
        for (int wx = x + 8; wx + 12 < x + bw; wx += 22) canvas.Box(wx, wy, 12, 14, lit, 20);
    }
  }
  // The sun or lamp is centred somewhere above the horizon.
  canvas.Ellipse(random.Range(0, w), random.Range(0, horizon), random.Range(20, 80), random.Range(20, 80),
                 RandomColour(random), random.Range(20, 120));
  for (int i = random.Range(1, 3); i > 0; --i) {
    const int side = random.Range(60, 240);
    // Foliage patches start around the horizon or below it. The x range needs w >= 240, which
    // 800-wide scenery meets.
    canvas.Texture(random.Range(0, w - side), random.Range(horizon - side / 2, h - side / 2), side,
                   side / 2 + random.Range(0, side), {random.Range(10, 80), random.Range(60, 160), random.Range(10, 80)},
                   random.Range(30, 120), grain);
  }
  const int band = random.Range(20, 90);
  const int top = random.Range(0, h - band);
  // The grain band uses the same Grain as the foliage, so it continues that noise sequence.
  canvas.Grainy(top, top + band, random.Range(4, 16), grain);
}

// A standing figure on a clear canvas: hair, head, body and arms, clothes with stripes and a
// woven texture. The canvas's alpha becomes the mask.
void DrawFigure(Canvas& canvas, Random& random) {
  const int w = canvas.Width(), h = canvas.Height();
  Grain grain{uint32_t(random.Next())};
  const int cx = w / 2 + random.Range(-20, 20);
  const int headR = random.Range(38, 52);
  const int headY = random.Range(60, 90);
  const Colour skin{random.Range(200, 255), random.Range(160, 210), random.Range(130, 180)};
  const Colour hair = RandomColour(random), cloth = RandomColour(random), stripe = RandomColour(random);
  // The hair ellipse is drawn first, so the face drawn next covers its lower part.
  canvas.Ellipse(cx, headY - 6, headR + 10, headR + 12, hair, 60);
  canvas.Ellipse(cx, headY + 6, headR, headR + 4, skin, 40);
  // With headY 60..90 and headR 38..52, bodyTop lies in 106..150.
  const int bodyTop = headY + headR + 8;
  canvas.Ellipse(cx, (bodyTop + h) / 2 + 10, random.Range(80, 110), (h - bodyTop) / 2, cloth, 80);
  // The arms sit 100 pixels either side of cx. With cx at most 180 on a 320-wide canvas, the right
  // arm reaches x = 306 and stays inside.
  canvas.Ellipse(cx - 100, bodyTop + 140, 26, 120, cloth, 60);
  canvas.Ellipse(cx + 100, bodyTop + 140, 26, 120, cloth, 60);
  const int pitch = random.Range(14, 40);
  for (int y = bodyTop + 40; y < h; y += pitch)
    for (int x = 0; x < w; ++x)
      if (canvas.Alpha(x, y) != 0) canvas.Put(x, y, stripe), canvas.Put(x, y + 1, stripe);
  // Texture skips clear pixels, so this covers only the body and arms below bodyTop + 20.
  canvas.Texture(0, bodyTop + 20, w, h - bodyTop - 20, cloth, random.Range(8, 40), grain);
  for (int eye : {-1, 1}) canvas.Ellipse(cx + eye * headR / 2 - 2, headY + 8, 7, 9, RandomColour(random), 90);
}

// A face on a plain backdrop, as a message window's side picture.
void DrawFace(Canvas& canvas, Random& random) {
  Grain grain{uint32_t(random.Next())};
  // A full-height gradient makes the whole face canvas opaque.
  canvas.Gradient(0, canvas.Height(), RandomColour(random), RandomColour(random));
  const int cx = canvas.Width() / 2, cy = canvas.Height() / 2 + 10;
  canvas.Ellipse(cx, cy - 20, 86, 90, RandomColour(random), 60);
  canvas.Ellipse(cx, cy + 6, 70, 80, {random.Range(200, 255), random.Range(160, 210), random.Range(130, 180)}, 50);
  for (int eye : {-1, 1}) canvas.Ellipse(cx + eye * 28, cy, 10, 13, RandomColour(random), 90);
  canvas.Texture(0, canvas.Height() - 40, canvas.Width(), 40, RandomColour(random), 40, grain);
}

// Writes with libpng's simplified API, which needs the png_image zeroed and its version set before
// use.
bool WritePngFast(const fs::path& file, const RgbaImage& rgba, bool withAlpha, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = rgba.width;
  image.height = rgba.height;
  image.format = PNG_FORMAT_RGBA;
  image.flags = PNG_IMAGE_FLAG_FAST;  // the sources are an intermediate; the build re-encodes them
  std::vector<uint8_t> rgb;
  const void* pixels = rgba.pixels.data();
  int stride = rgba.width * 4;
  // Unmasked pictures drop their constant alpha and are stored as 3-byte RGB rows.
  if (!withAlpha) {
    rgb.resize(size_t(rgba.width) * rgba.height * 3);
    for (size_t i = 0, j = 0; i < rgba.pixels.size(); i += 4, j += 3) std::memcpy(&rgb[j], &rgba.pixels[i], 3);
    image.format = PNG_FORMAT_RGB;
    pixels = rgb.data();
    stride = rgba.width * 3;
  }
  // A zero return means failure, and libpng leaves the reason in image.message.
  if (png_image_write_to_file(&image, file.c_str(), 0, pixels, stride, nullptr) == 0) {
    *error = "cannot write " + file.string() + ": " + image.message;
    return false;
  }
  return true;
}

// ---- Sounds: 16-bit PCM as WAV sources.

using Pcm = std::vector<int16_t>;

// Clamps to [-1, 1] and scales to ±30000, leaving headroom below the int16 limit.
int16_t Sample(double v) { return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 30000)); }

// Speech-like: syllables of a few harmonics with a wandering pitch, a breath of noise.
Pcm MakeVoice(Random& random, int rate) {
  Pcm pcm;
  Grain grain{uint32_t(random.Next())};
  // The target length is 0.8..4.0 s. Whole syllables are added until it is reached, so a voice can
  // overrun by one syllable (0.10..0.26 s).
  const double seconds = 0.8 + random.Unit() * 3.2;
  double phase = 0, pitch = 140 + random.Unit() * 160;
  while (pcm.size() < size_t(seconds * rate)) {
    const int length = int(rate * (0.10 + random.Unit() * 0.16));
    // Each syllable moves the pitch by up to ±10%, held within 110..320 Hz. The phase carries
    // over, so syllables join without a jump.
    pitch = std::clamp(pitch * (0.9 + random.Unit() * 0.2), 110.0, 320.0);
    const double loud = 0.2 + random.Unit() * 0.4;
    for (int i = 0; i < length; ++i) {
      const double envelope = std::sin(M_PI * i / length);
      phase += 2 * M_PI * pitch / rate;
      // The three harmonics sum to at most 1.75, hence the division below. The half-sine envelope
      // brings each syllable from silence back to silence.
      const double v = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase);
      // The noise is (0..255 - 128) / 6000, about ±0.021.
      pcm.push_back(Sample(loud * envelope * v / 1.75 + (grain.Next() - 128) / 6000.0));
    }
  }
  return pcm;
}

// A knock, a sweep or a bell, at random.
Pcm MakeEffect(Random& random, int rate) {
  // An effect lasts 0.3..2.0 s.
  Pcm pcm(size_t(rate * (0.3 + random.Unit() * 1.7)));
  Grain grain{uint32_t(random.Next())};
  const int kind = random.Range(0, 2);
  const double f0 = 200 + random.Unit() * 1200, f1 = 200 + random.Unit() * 1200;
  double phase = 0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    // decay falls from 1 to e^-4 (about 0.018) at the end.
    const double t = double(i) / pcm.size(), decay = std::exp(-4 * t);
    phase += 2 * M_PI * (f0 + (f1 - f0) * t) / rate;
    const double noise = (grain.Next() - 128) / 128.0;
    // Kind 0 is decaying noise, kind 1 a tone sweeping from f0 to f1 that fades linearly, kind 2 a
    // decaying tone.
    const double v = kind == 0 ? noise * decay : kind == 1 ? std::sin(phase) * (1 - t) : std::sin(phase) * decay;
    pcm[i] = Sample(0.6 * v);
  }
  return pcm;
}

// Stereo chords changing every half second over a soft pulse.
Pcm MakeMusic(Random& random, int rate, double seconds) {
  Pcm pcm;
  // At 22050 Hz a chord lasts 11025 frames.
  const int frames = int(rate * seconds), chordFrames = rate / 2;
  std::vector<double> notes(3);
  double phase[3] = {};
  for (int i = 0; i < frames; ++i) {
    if (i % chordFrames == 0)
      for (double& note : notes) note = 110.0 * std::pow(2.0, random.Range(0, 24) / 12.0);
    double left = 0, right = 0;
    for (int k = 0; k < 3; ++k) {
      phase[k] += 2 * M_PI * notes[k] / rate;
      // Every chord fades to half loudness before the next one starts.
      const double v = std::sin(phase[k]) * (1.0 - 0.5 * (i % chordFrames) / chordFrames);
      // Note 0 leans left and note 2 leans right. Each side peaks at 1.2, which times 0.4 gives
      // 0.48.
      left += v * (k == 0 ? 0.6 : 0.3), right += v * (k == 2 ? 0.6 : 0.3);
    }
    // Samples are interleaved left then right, so the vector holds two values per frame.
    pcm.push_back(Sample(left * 0.4));
    pcm.push_back(Sample(right * 0.4));
  }
  return pcm;
}

bool WriteWav(const fs::path& file, int channels, int rate, const Pcm& pcm, std::string* error) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
  // Passes two bytes per sample in memory order.
  return WriteWavFile(file, channels, uint32_t(rate), std::span<const uint8_t>(bytes, pcm.size() * 2), error);
}

// ---- Scripts.

constexpr const char* kWords[] = {
    "the", "rain", "station", "quiet", "morning", "letter", "she", "he", "never", "always", "window", "train",
    "river", "bridge", "summer", "festival", "lantern", "promise", "remember", "forget", "school", "roof",
    "sky", "cloud", "small", "bright", "cold", "warm", "walk", "wait", "run", "laugh", "answer", "question",
    "light", "shadow", "garden", "old", "new", "friend", "sister", "teacher", "evening", "star", "road",
    "home", "door", "key", "song", "voice", "again", "slowly", "suddenly", "perhaps", "really", "together"};
constexpr const char* kSpeakerNames[kSpeakers] = {"Aki", "Ren", "Mio", "Sora", "Kei", "Nana", "Taro", "Yuki"};

struct Counts {
  int scripts, lines, backgrounds, events, figures, faces, voices, effects, music;
};

std::string Sentence(Random& random) {
  std::string text;
  // Picks 5..10 words, capitalises the first (all table words are lower case), and ends with '.'
  // four times in five and '?' once.
  const int words = random.Range(5, 10);  // at most two rows of the window
  for (int i = 0; i < words; ++i) {
    std::string word = kWords[random.Next() % std::size(kWords)];
    if (i == 0) word[0] = char(word[0] - 'a' + 'A');
    text += (i ? " " : "") + word;
  }
  return text + (random.Range(0, 4) ? "." : "?");
}

std::string Numbered(const char* pattern, int number) {
  char name[32];
  // The patterns used make names well under 32 characters.
  std::snprintf(name, sizeof name, pattern, number);
  return name;
}

std::string ScriptName(int number) { return Numbered("S%03d", number); }

// One story script: sections ":L01", ":L02"... of pages. Pages set the scene (background or event
// picture, one or two figures, music, an effect) and then speak with a voice; some sections end
// in a choice whose cases jump ahead, call a scene of another script or go on. ":SUB" at the end
// is the scene other scripts call; the script ends by chaining to the next one.
std::string StoryScript(int number, const Counts& counts, uint64_t seed, int* lineCount) {
  // Kind 1 is the scripts' stream, and the script number selects the stream within it.
  Random random(seed, 1, uint64_t(number));
  std::string text;
  int lines = 0;
  auto line = [&](const std::string& s) {
    text += s;
    text += '\n';
    ++lines;
  };
  // Picks an asset number in 1..count, matching the names the picture and sound jobs write
  // (BG0001, V00001, ...).
  auto picture = [&](const char* pattern, int count) { return Numbered(pattern, random.Range(1, count)); };
  // 3000 lines give min(30, 50) = 30 sections of 100 lines; 300 lines give 5 sections of 60.
  const int sections = std::max(2, std::min(kSectionsPerScript, counts.lines / 60));
  const int linesPerSection = counts.lines / sections;
  for (int section = 1; section <= sections; ++section) {
    line(Numbered(":L%02d", section));
    line("*bg " + (random.Range(0, 3) ? picture("BG%04d", counts.backgrounds) : picture("EV%04d", counts.events)));
    if (random.Range(0, 3) == 0) line("*music " + std::to_string(random.Range(1, counts.music)));
    // Twelve lines of each section are held back for its header and the closing choice block. The
    // page loop tests only before a page, so a section can overrun `end` by one page.
    const int end = lines + linesPerSection - 12;
    while (lines < end) {
      // Outcomes 0..3 change the scene; the other six of ten leave it as it is.
      switch (random.Range(0, 9)) {
        case 0:
          line("*spr " + picture("C%04d", counts.figures));
          break;
        case 1:
          line("*char " + picture("C%04d", counts.figures) + "," + picture("C%04d", counts.figures));
          break;
        case 2:
          line("*se " + picture("SE%03d", counts.effects));
          break;
        case 3:
          line("*bg " + picture("BG%04d", counts.backgrounds));
          break;
        default:
          break;
      }
      const bool spoken = random.Range(0, 4) != 0;
      if (spoken) {
        line(">" + std::string(kSpeakerNames[random.Range(0, kSpeakers - 1)]));
        line("*cv " + picture("V%05d", counts.voices));
      }
      if (random.Range(0, 1)) line(Sentence(random));  // a page holds four rows
      line(Sentence(random) + "\\");
    }
    if (section < sections && random.Range(0, 2) == 0) {
      // Jumps one to three sections ahead, never past the last one.
      const int ahead = std::min(sections, section + random.Range(1, 3));
      line("*select");
      line("{" + Sentence(random));
      line("!V001=" + std::to_string(section));
      line("*go " + Numbered("L%02d", ahead));
      line("{" + Sentence(random));
      line("!V002=" + std::to_string(section));
      // The called script is drawn from all scripts, so it can be this one.
      line("*call " + ScriptName(random.Range(1, counts.scripts)) + ":SUB");
      line("{" + Sentence(random));
      line("}");
    } else if (random.Range(0, 2) == 0) {
      line("*if (V001>" + std::to_string(section) + ") *call " + ScriptName(random.Range(1, counts.scripts)) + ":SUB");
    }
  }
  line(":SUB");
  line("*bg " + picture("EV%04d", counts.events));
  line(">" + std::string(kSpeakerNames[random.Range(0, kSpeakers - 1)]));
  line("*cv " + picture("V%05d", counts.voices));
  line(Sentence(random) + "\\");
  line("*end");
  // number % scripts + 1 wraps the last script back to S001: with 300 scripts, S300 chains to
  // S001.
  line("*chain " + ScriptName(number % counts.scripts + 1));
  *lineCount = lines;
  return text;
}

std::string ConfigScript() {
  std::string text =
      "; A generated game for measuring: the text window, names and the archives beside the program.\n"
      "TITLE:Large Generated Game\nMAKER:Glomix\nMAKER_REG:Software\\Glomix\nGAME_ID:large\n"
      "TXW_OFS_X:20\nTXW_OFS_Y:420\nTXW_SIZE_X:760\nTXW_SIZE_Y:170\nTXW_COLOR_R:0\nTXW_COLOR_G:0\n"
      "TXW_COLOR_B:32\nTXW_ALPHA:160\nTXW_ALPHA2:128\nFONT_SIZE:22\nTX_OFS_X:30\nTX_OFS_Y:0\n"
      "TX_PITCH_X:12\nTX_PITCH_Y:30\nMOJI_MAX_X:56\nMOJI_MAX_Y:4\nWORD_WRAP:1\n"
      "NP_OFS_X:30\nNP_OFS_Y:385\nNP_SZ_X:200\nNP_SZ_Y:32\nSELECT_Y_POS:200\nSELECT_Y_PITCH:48\n"
      "GZD_GRA:0\nGZD_GJP:0\nGZD_GDT:0\nGZD_WAV:0\nGZD_OGG:0\nGZD_SE:0\nGZD_ANIM:0\n";
  // One NAME line per speaker, numbered by its index in kSpeakerNames.
  for (int i = 0; i < kSpeakers; ++i) text += "NAME:" + std::to_string(i) + "," + kSpeakerNames[i] + ",GGG\n";
  return text + "END\n";
}

// mask=separate makes each figure give two entries, which the summary counts.
const char kManifest[] =
    "# A generated game (gmz make-large-game): which sources go into which archive.\n"
    "gz_data.gmz:  scripts/*.S\n"
    "gz_gra.gmz:   pictures/bg/*.png\n"
    "gz_gra2.gmz:  pictures/figure/*.png mask=separate\n"
    "gz_gra2.gmz:  pictures/face/*.png\n"
    "gz_gra3.gmz:  pictures/event/*.png\n"
    "gz_se0.gmz:   sounds/effect/*.wav\n"
    "gz_se1.gmz:   sounds/voice/*.wav\n"
    "gz_bgm.gmz:   sounds/music/*.wav loop=0\n";

bool WriteText(const fs::path& file, const std::string& text, std::string* error) {
  return WriteFileAtomically(file, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace

bool MakeLargeGame(const fs::path& folder, const LargeGameOptions& options, LargeGameSummary* summary,
                   std::string* error) {
  // Out-of-range percents are clamped, so the counts are never scaled to zero or above full size.
  const int p = std::clamp(options.percent, 1, 100);
  const Counts counts{Scaled(kScripts, p),   Scaled(kLinesPerScript, p, 300), Scaled(kBackgrounds, p),
                      Scaled(kEvents, p),    Scaled(kFigures, p),             Scaled(kFaces, p),
                      Scaled(kVoices, p),    Scaled(kEffects, p),             Scaled(kMusic, p)};
  // Zero or a negative thread count means one thread per core.
  const int threads = options.threads > 0 ? options.threads : CoreCount();
  for (const char* sub : {"scripts", "pictures/bg", "pictures/figure", "pictures/face", "pictures/event",
                          "sounds/effect", "sounds/voice", "sounds/music"}) {
    std::error_code ec;
    // The error code is ignored; the is_directory check decides success, which also accepts a
    // folder that already exists.
    fs::create_directories(folder / sub, ec);
    if (!fs::is_directory(folder / sub)) {
      *error = "cannot create " + (folder / sub).string();
      return false;
    }
  }
  if (!WriteText(folder / "game.manifest", kManifest, error)) return false;
  if (!WriteText(folder / "scripts" / "_config.S", ConfigScript(), error)) return false;
  // Chains to S001, which always exists because Scaled keeps at least one script.
  if (!WriteText(folder / "scripts" / "main.S", "*gameinit\n!S000=0;S028=1\n*chain S001\n", error)) return false;

  // Atomic because script jobs add their line counts from several threads.
  std::atomic<int> lines{0};
  const uint64_t seed = options.seed;
  const bool ok = RunJobs(counts.scripts, threads, [&](int i, std::string* why) {
    int count = 0;
    const std::string text = StoryScript(i + 1, counts, seed, &count);
    lines += count;
    return WriteText(folder / "scripts" / (ScriptName(i + 1) + ".S"), text, why);
  }, error);
  if (!ok) return false;

  // Pictures: one job a picture, in kind order.
  struct PictureKind {
    const char* folder;
    const char* pattern;
    int count, width, height;
    void (*draw)(Canvas&, Random&);
    bool masked;
  };
  const PictureKind kinds[] = {
      {"pictures/bg", "BG%04d", counts.backgrounds, 800, 600, DrawScenery, false},
      {"pictures/event", "EV%04d", counts.events, 800, 600,
       [](Canvas& c, Random& r) {
         DrawScenery(c, r);
         for (int i = r.Range(1, 2); i > 0; --i)
           c.Ellipse(r.Range(200, 600), r.Range(250, 450), r.Range(60, 120), r.Range(150, 260), RandomColour(r), 90);
       },
       false},
      {"pictures/figure", "C%04d", counts.figures, 320, 560, DrawFigure, true},
      {"pictures/face", "F%04d", counts.faces, 200, 240, DrawFace, false},
  };
  // All kinds are flattened into one job list, so a single batch spreads every picture over the
  // threads. The pointers refer to `kinds`, which outlives the batch.
  std::vector<std::pair<const PictureKind*, int>> pictures;
  for (const PictureKind& kind : kinds)
    for (int i = 1; i <= kind.count; ++i) pictures.push_back({&kind, i});
  if (!RunJobs(int(pictures.size()), threads, [&](int job, std::string* why) {
        const auto& [kind, number] = pictures[job];
        // kind - kinds is the kind's index 0..3, giving Random kinds 2..5.
        Random random(seed, 2 + (kind - kinds), uint64_t(number));
        Canvas canvas(kind->width, kind->height, kind->masked ? 0 : 255);
        kind->draw(canvas, random);
        const std::string name = Numbered(kind->pattern, number);
        return WritePngFast(folder / kind->folder / (name + ".png"), canvas.image, kind->masked, why);
      }, error))
    return false;

  // Sounds: voices and effects at 22050 Hz mono, music at 22050 Hz stereo (40 s a piece at full size).
  constexpr int kRate = 22050;
  // Jobs are numbered voices first, then effects, then music. With 2000 voices and 200 effects,
  // job 2150 becomes effect 150 and writes SE151.wav.
  const int sounds = counts.voices + counts.effects + counts.music;
  if (!RunJobs(sounds, threads, [&](int job, std::string* why) {
        if (job < counts.voices) {
          // Sound streams use kinds 10..12, and their numbers start at 0 where picture numbers
          // start at 1.
          Random random(seed, 10, uint64_t(job));
          return WriteWav(folder / "sounds/voice" / (Numbered("V%05d", job + 1) + ".wav"), 1, kRate,
                          MakeVoice(random, kRate), why);
        }
        job -= counts.voices;
        if (job < counts.effects) {
          Random random(seed, 11, uint64_t(job));
          return WriteWav(folder / "sounds/effect" / (Numbered("SE%03d", job + 1) + ".wav"), 1, kRate,
                          MakeEffect(random, kRate), why);
        }
        job -= counts.effects;
        Random random(seed, 12, uint64_t(job));
        return WriteWav(folder / "sounds/music" / (Numbered("M%02d", job + 1) + ".wav"), 2, kRate,
                        MakeMusic(random, kRate, std::max(4.0, 40.0 * p / 100)), why);
      }, error))
    return false;

  *summary = {counts.scripts + 2, lines.load(), counts.backgrounds + counts.events + 2 * counts.figures + counts.faces,
              counts.voices, counts.effects, counts.music};
  // Scripts include _config.S and main.S, but the line total covers only story scripts. Pictures
  // count each figure's mask separately.
  return true;
}

}  // namespace glomix::gmz
