// Screen effects on the headless host, in virtual time: effect blocks, the special effects,
// shaking, the comic mark, overlay animations, sprite motion and the picture scroll. Every frame
// an effect presents is logged with its time; golden frame hashes live in
// tests/golden/screen_effects.txt. To rewrite them after a deliberate change, run
//   GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='ScreenEffect*Golden*'
// and, to look at the frames, add GLOMIX_GOLDEN_PNG_DIR=/some/folder (a PNG of every frame).
#include "test_paths.h"
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "gfx/pixel_routines.h"
#include "gfx/png_file.h"
#include "gfx/screen_effects.h"
#include "golden_frames.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/screen_effects.txt");
// A scroll presents one frame a step; its tests look at one in this many (and the last).
constexpr size_t kScrollFramesSampled = 100;

// Logs every presentation: the virtual time since the log began and the whole window after it.
// With `sampleEvery` above 1, only every so many frames and the last one keep their window and
// hash (the others keep only their time), for effects that present hundreds of frames.
class FrameLogHost : public HeadlessHost {
 public:
  struct Frame {
    uint32_t at;
    uint64_t hash;
    Surface window;
  };
  void StartLog() {
    origin_ = Now();
    frames.clear();
    logging_ = true;
  }
  void StopLog() {
    logging_ = false;
    if (!frames.empty() && frames.back().window.pixels.empty()) Keep(frames.back());  // nothing presented since
  }
  void Present(const Surface& stage, const Rect& area) override {
    HeadlessHost::Present(stage, area);
    if (!logging_) return;
    frames.push_back({Now() - origin_, 0, {}});
    if ((frames.size() - 1) % sampleEvery == 0) Keep(frames.back());
  }
  std::vector<Frame> frames;
  size_t sampleEvery = 1;

 private:
  void Keep(Frame& frame) const {
    frame.window = WindowImage();
    frame.hash = HashSurface(frame.window);
  }

  uint32_t origin_ = 0;
  bool logging_ = false;
};

Surface Gradient() {
  Surface s(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      p[0] = uint8_t(x * 255 / 799), p[1] = uint8_t(y * 255 / 599), p[2] = uint8_t(60 + ((x / 40 + y / 40) % 2) * 120);
    }
  }
  return s;
}

// A double-width masked picture: a `colour` disc left, its mask right.
Surface MaskedDisc(int size, uint8_t b, uint8_t g, uint8_t r) {
  Surface s(size * 2, size);
  const int c = size / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool in = (x - c) * (x - c) + (y - c) * (y - c) <= c * c;
      uint8_t* colour = s.Row(y) + x * 3;
      uint8_t* mask = s.Row(y) + (x + size) * 3;
      colour[0] = b, colour[1] = g, colour[2] = r;
      std::memset(mask, in ? 255 : 0, 3);
    }
  }
  return s;
}

Surface Inverted(const Surface& s) {
  Surface out = s;
  for (uint8_t& b : out.pixels) b = uint8_t(~b);
  return out;
}

Surface Shifted(const Surface& s, int x, int y) {
  Surface out;
  ShiftedFrame(s, x, y, out);
  return out;
}

const char* const kEffectSection =
    ":FLASH\n"
    "F000,50,F,100\n"
    "F8884,40\n"
    ":negative\n"
    "N,40,30,20\n"
    ":JOLT\n"
    "S,50,10,0,-6,4\n"
    "F,30\n"
    ":END\n";

class ScreenEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Pictures pictures = {{"MARK", MaskedDisc(40, 0, 255, 255)},
                         {"FX_000", MaskedDisc(300, 255, 0, 0)},
                         {"FX_001", MaskedDisc(300, 0, 255, 0)},
                         {"FX_003", MaskedDisc(300, 0, 0, 255)},
                         {"TALL", TallPicture()},
                         {"SMALL", Solid(400, 300, 10, 20, 30)},
                         {"CHA", Solid(100, 200, 200, 40, 40)},
                         {"MHA", Solid(100, 200, 255, 255, 255)}};
    WriteScriptArchive(folder.path() / "gz_data.gmz", {{"main", "*sleep 1\n"}, {"effect", kEffectSection}});
    WritePictureArchive(folder.path() / "gz_gra.gmz", pictures);
    form.fakeScripts = false;
    StartEngine(host, form);
    SetStage(stage);
  }
  static Surface TallPicture() {
    Surface s(800, 1200);
    for (int y = 0; y < 1200; ++y) {
      for (int x = 0; x < 800; ++x) {
        uint8_t* p = s.Row(y) + x * 3;
        p[0] = uint8_t(y / 5), p[1] = uint8_t(x / 4), p[2] = uint8_t(y % 200);
      }
    }
    return s;
  }
  void SetStage(const Surface& s) {
    form.SceneSurface = s;
    form.StageSurface = s;
    host.Present(s, s.Bounds());
  }
  // Runs one command line and logs what it presents; returns the virtual time it took.
  uint32_t Run(const std::string& line) {
    std::string copy = line;
    const int index = MatchCommand(copy.c_str() + 1);
    EXPECT_GE(index, 0) << line;
    host.StartLog();
    const uint32_t start = host.Now();
    form.ExecuteCommand(index, copy.data());
    host.StopLog();
    return host.Now() - start;
  }
  void ResetLayout() {
    std::string line = "*sprmv INIT";
    form.ExecuteCommand(Command::Sprmv, line.data());
  }
  // The window as it stood at virtual time `t` of the last log.
  const Surface& WindowAt(uint32_t t) {
    const Surface* last = nullptr;
    for (const auto& f : host.frames) {
      if (f.at <= t) last = &f.window;
    }
    EXPECT_NE(last, nullptr) << t;
    return last ? *last : host.WindowImage();
  }

  TempFolder folder;
  FrameLogHost host;
  RecordingForm form{host, folder.path()};
  const Surface stage = Gradient();
};

TEST(EffectDefinitionTest, ReadsTheStepsOfTheNamedBlockOnly) {
  const std::vector<std::string> section = {
      ":OTHER", "F000,10", ":Flash", "", "F000,50,F,100:Fg804,40", "Fx,5,F12,6,F,7",
      "N,10,20,,30", "S,25,3,-4,5", "S,25,1", ":NEXT", "F,99"};
  const std::vector<EffectStep> steps = ParseEffectDefinition(section, "flash");
  using K = EffectStep::Kind;
  struct Expect {
    K kind;
    int duration;
    int r, g, b, weight, x, y;
  };
  const Expect expected[] = {
      {K::Fill, 50, 0, 0, 0, 0, 0, 0},     {K::ShowStage, 100, 0, 0, 0, 0, 0, 0},
      {K::Blend, 40, 255, 128, 0, 64, 0, 0},
      {K::Negative, 10, 0, 0, 0, 0, 0, 0}, {K::ShowStage, 20, 0, 0, 0, 0, 0, 0},
      {K::MoveWindow, 25, 0, 0, 0, 0, 3, -4},
  };
  // "Fx,5" is no step but does not end the line; "F12,6" has no step of that length; an empty
  // field ends a line; "5" without its y is left out.
  ASSERT_EQ(steps.size(), std::size(expected) + 1);
  std::vector<EffectStep> kept = steps;
  kept.erase(kept.begin() + 3);  // the "F,7" after the skipped specs
  EXPECT_EQ(steps[3].kind, K::ShowStage);
  EXPECT_EQ(steps[3].duration, 7);
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expect& e = expected[i];
    const EffectStep& s = kept[i];
    EXPECT_EQ(s.kind, e.kind) << i;
    EXPECT_EQ(s.duration, e.duration) << i;
    EXPECT_EQ(std::vector<int>({s.r, s.g, s.b, s.weight, s.x, s.y}),
              std::vector<int>({e.r, e.g, e.b, e.weight, e.x, e.y}))
        << i;
  }
  EXPECT_TRUE(ParseEffectDefinition(section, "MISSING").empty());
  EXPECT_TRUE(ParseEffectDefinition(section, "NEXT").size() == 1);

  // However long the block, it keeps 200 steps; a negative duration waits nothing.
  std::string longLine = "N";
  for (int i = 0; i < 150; ++i) longLine += ",10";
  EXPECT_EQ(ParseEffectDefinition({":LONG", longLine, longLine, "F,-5"}, "LONG").size(), kMaxEffectSteps);
  EXPECT_EQ(ParseEffectDefinition({":NEG", "F,-5"}, "NEG")[0].duration, 0);
}

TEST(ShakeStepTest, AlternatesBySecondBitAndPicksRandomDirections) {
  int x = 0, y = 0;
  std::vector<int> ys;
  for (int p = 20; p > 0; p -= 2) {
    ShakeStepOffset(0, p, 0, &x, &y);
    EXPECT_EQ(x, 0);
    ys.push_back(y);
  }
  EXPECT_EQ(ys, (std::vector<int>{-20, 18, -16, 14, -12, 10, -8, 6, -4, 2}));
  ShakeStepOffset(1, 6, 0, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(6, 0));
  ShakeStepOffset(2, 5, 3, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(5, 5));
  ShakeStepOffset(2, 5, 7, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(-5, -5));
}

TEST_F(ScreenEffectTest, EffectBlocksShowTheirStepsForTheirDurations) {
  EXPECT_EQ(Run("*effect FLASH"), 190u);
  EXPECT_EQ(HashSurface(WindowAt(0)), HashSurface(Solid(800, 600, 0, 0, 0)));
  EXPECT_EQ(HashSurface(WindowAt(60)), HashSurface(stage));
  // Grey 128 weighted 64 against the stage weighted 192.
  const Pixel s = At(stage, 123, 45), blended = At(WindowAt(160), 123, 45);
  EXPECT_EQ(blended, (Pixel{uint8_t((128 * 64 + s.b * 192) >> 8), uint8_t((128 * 64 + s.g * 192) >> 8),
                            uint8_t((128 * 64 + s.r * 192) >> 8)}));
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(stage));

  EXPECT_EQ(Run("*effect NEGATIVE"), 90u);
  EXPECT_EQ(HashSurface(WindowAt(0)), HashSurface(Inverted(stage)));
  EXPECT_EQ(HashSurface(WindowAt(45)), HashSurface(stage));
  EXPECT_EQ(HashSurface(WindowAt(70)), HashSurface(Inverted(stage)));

  // The window's jolts move the stage inside the window; a later step stays where it was moved.
  EXPECT_EQ(Run("*effect JOLT"), 130u);
  EXPECT_EQ(HashSurface(WindowAt(0)), HashSurface(Shifted(stage, 10, 0)));
  EXPECT_EQ(HashSurface(WindowAt(50)), HashSurface(Shifted(stage, -6, 4)));
  EXPECT_EQ(HashSurface(WindowAt(100)), HashSurface(Shifted(stage, -6, 4)));
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(stage));

  EXPECT_EQ(Run("*effect NOSUCH"), 0u);
  EXPECT_TRUE(host.frames.empty());
}

TEST_F(ScreenEffectTest, ShakeMovesThePictureEvery50MsAndEndsInPlace) {
  struct Case {
    std::string line;
    std::vector<std::pair<int, int>> offsets;
  };
  const Case cases[] = {
      {"*shake 0", {{0, -20}, {0, 18}, {0, -16}, {0, 14}, {0, -12}, {0, 10}, {0, -8}, {0, 6}, {0, -4}, {0, 2}}},
      {"*shake 1,7,30", {{7, 0}, {-5, 0}, {3, 0}, {-1, 0}}},
  };
  for (const Case& c : cases) {
    const int period = c.line == "*shake 0" ? 50 : 30;
    EXPECT_EQ(Run(c.line), uint32_t(period * c.offsets.size())) << c.line;
    ASSERT_EQ(host.frames.size(), c.offsets.size() + 1) << c.line;
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      EXPECT_EQ(host.frames[i].at, uint32_t(period * i));
      EXPECT_EQ(host.frames[i].hash, HashSurface(Shifted(stage, c.offsets[i].first, c.offsets[i].second)))
          << c.line << " step " << i;
    }
    EXPECT_EQ(host.frames.back().hash, HashSurface(stage));
  }
  // The random kind repeats with the same seed.
  form.Random.Seed(42);
  Run("*shake 2,6");
  std::vector<uint64_t> first;
  for (const auto& f : host.frames) first.push_back(f.hash);
  form.Random.Seed(42);
  Run("*shake 2,6");
  std::vector<uint64_t> second;
  for (const auto& f : host.frames) second.push_back(f.hash);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.size(), 4u);
}

TEST_F(ScreenEffectTest, SpecialWhiteFlashAndWindowJoltKeepTheirRhythm) {
  EXPECT_EQ(Run("*special 0"), 7u * 40);
  ASSERT_EQ(host.frames.size(), 14u);
  EXPECT_EQ(host.frames[0].hash, HashSurface(Solid(800, 600, 255, 255, 255)));
  EXPECT_EQ(host.frames[1].hash, HashSurface(stage));
  EXPECT_EQ(host.frames[1].at, 20u);

  EXPECT_EQ(Run("*special 1"), 10u * 50);
  ASSERT_EQ(host.frames.size(), 11u);
  for (int i = 0; i < 10; ++i) {
    const int n = 20 - 2 * i;
    EXPECT_EQ(host.frames[i].hash, HashSurface(Shifted(stage, 0, (n & 2) ? 20 : -20))) << i;
  }
  EXPECT_EQ(host.frames.back().hash, HashSurface(stage));
}

TEST_F(ScreenEffectTest, SepiaFlashFadesTheSepiaSceneInAndKeepsIt) {
  form.PreviousScreen = Solid(800, 600, 0, 0, 0);
  EXPECT_EQ(Run("*special 3"), 26u * 20);
  Surface sepia = stage;
  ApplySceneFilterTo(sepia, kFilterSepia, 0);
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(sepia));
  EXPECT_EQ(HashSurface(form.SceneSurface), HashSurface(sepia));
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(sepia));
  // The first frame is the sepia stage weighted 48 over black.
  const Pixel p = At(sepia, 400, 300);
  EXPECT_EQ(At(host.frames[0].window, 400, 300), (Pixel{uint8_t(p.b * 48 >> 8), uint8_t(p.g * 48 >> 8), uint8_t(p.r * 48 >> 8)}));
  EXPECT_EQ(form.State.Busy, 0);
}

TEST_F(ScreenEffectTest, CompletionCountsTheFlagsOfItsRanges) {
  EXPECT_TRUE(IsCompletionFlag(1) && IsCompletionFlag(38) && IsCompletionFlag(607) && IsCompletionFlag(444));
  EXPECT_FALSE(IsCompletionFlag(0) || IsCompletionFlag(39) || IsCompletionFlag(100) || IsCompletionFlag(608));
  int total = 0;
  for (int n = 0; n < 1000; ++n) total += IsCompletionFlag(n);
  EXPECT_EQ(total, kCompletionFlagCount);

  // The number is right-aligned to x = 570 from y = 12: "100" reaches further left than "0".
  auto inkLeft = [&]() {
    int left = 800, right = -1;
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        if (At(host.WindowImage(), x, y) != At(stage, x, y)) {
          EXPECT_TRUE(y >= 12 && y < 12 + 48) << x << "," << y;
          left = std::min(left, x), right = std::max(right, x);
        }
      }
    }
    EXPECT_LE(right, 570);
    EXPECT_GE(right, 550);
    return left;
  };
  Run("*special 6");
  const int zeroLeft = inkLeft();
  SetStage(stage);
  for (int n = 1; n <= 607; ++n) form.Banks.F.Set(n, true);
  Run("*special 6");
  EXPECT_LT(inkLeft(), zeroLeft - 20);
}

// The window with the mark at (x, y): drawn into a copy of the area it covers, then cut to the stage.
Surface Marked(const Surface& stage, int x, int y) {
  Surface area(40, 40), out = stage;
  CopyClipped(stage, x, y, 40, 40, area, 0, 0);
  DrawSideBySideSprite(area, 0, 0, MaskedDisc(40, 0, 255, 255));
  CopyClipped(area, 0, 0, 40, 40, out, x, y);
  return out;
}

TEST_F(ScreenEffectTest, ComicMarkBlinksFourTicksOnFourOffUntilTheScreenIsComposed) {
  Run("*manpu MARK,2,100,50");
  EXPECT_EQ(form.Banks.S(32), 100);
  EXPECT_EQ(form.Banks.S(33), 50);
  const uint64_t on = HashSurface(Marked(stage, 100, 50)), off = HashSurface(stage);
  EXPECT_EQ(HashSurface(host.WindowImage()), on);
  // Over 40 ticks the window changes only on every fourth tick, four ticks on, four off.
  host.StartLog();
  host.AdvanceTo(host.Now() + 40 * 55);
  host.StopLog();
  ASSERT_EQ(host.frames.size(), 10u);
  for (size_t i = 0; i < host.frames.size(); ++i) {
    EXPECT_TRUE(host.frames[i].hash == on || host.frames[i].hash == off) << i;
    if (i == 0) continue;
    EXPECT_EQ(host.frames[i].at - host.frames[i - 1].at, 4u * 55) << i;
    EXPECT_NE(host.frames[i].hash, host.frames[i - 1].hash) << i;
  }

  // Composing the screen puts back what lay under the mark and ends the blinking.
  host.Present(Marked(stage, 100, 50), stage.Bounds());
  form.ComposeScreen();
  EXPECT_EQ(HashSurface(host.WindowImage()), off);
  host.StartLog();
  host.AdvanceTo(host.Now() + 10 * 55);
  host.StopLog();
  EXPECT_TRUE(host.frames.empty());
}

TEST_F(ScreenEffectTest, ComicMarkDoesNotBlinkOverAnotherScreen) {
  Run("*manpu MARK,2,100,50");
  form.State.ScreenMode = Screen::Viewer;
  host.StartLog();
  host.AdvanceTo(host.Now() + 16 * 55);
  host.StopLog();
  EXPECT_TRUE(host.frames.empty());
  form.State.ScreenMode = Screen::Play;
}

TEST_F(ScreenEffectTest, ComicMarkModesAndPlacesAtTheStageEdges) {
  // Mode 1 keeps the mark in the stage; the next tick shows the window clean.
  Run("*manpu MARK,1,300,200");
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(Marked(stage, 300, 200)));
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(Marked(stage, 300, 200)));
  host.AdvanceTo(host.Now() + 60);
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(stage));
  form.ComposeScreen();

  // A mark reaching past any edge is cut to the stage.
  for (auto [x, y] : {std::pair{780, 590}, std::pair{-20, -25}, std::pair{5000, -5000}}) {
    SetStage(stage);
    Run("*manpu MARK,0," + std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(Marked(stage, x, y))) << x << "," << y;
    form.ComposeScreen();
    EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(stage)) << x << "," << y;
  }
  // A missing picture keeps the last one; position and mode stay unless given.
  SetStage(stage);
  Run("*manpu NOSUCH");
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(Marked(stage, 5000, -5000)));
  Run("*manpu MARK:0:10:20");
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(Marked(stage, 10, 20)));
}

TEST_F(ScreenEffectTest, OverlayAnimationPlaysItsListClippedToTheStage) {
  // Frames of 300 x 300 cover only the top-left corner; the rest shows the stage.
  EXPECT_EQ(Run("*efxanim FX,40,0,1,3"), 120u);
  ASSERT_EQ(host.frames.size(), 4u);
  EXPECT_EQ(At(host.frames[0].window, 150, 150), (Pixel{254, 0, 0}));
  EXPECT_EQ(At(host.frames[1].window, 150, 150), (Pixel{0, 254, 0}));
  EXPECT_EQ(At(host.frames[2].window, 150, 150), (Pixel{0, 0, 254}));
  EXPECT_EQ(At(host.frames[0].window, 2, 2), At(stage, 2, 2));
  EXPECT_EQ(At(host.frames[0].window, 500, 400), At(stage, 500, 400));
  EXPECT_EQ(host.frames.back().hash, HashSurface(stage));
  EXPECT_EQ(form.PreviousScreen.width, 800);
  EXPECT_EQ(form.PreviousScreen.height, 600);

  // Without a list it plays from 000 and stops at the first missing frame (002).
  EXPECT_EQ(Run("*efxanim FX"), 100u);
  EXPECT_EQ(host.frames.size(), 3u);
  // The list 3,5 plays 003 and stops at the missing 005.
  EXPECT_EQ(Run("*efxanim FX,30,3,5"), 30u);
  EXPECT_EQ(host.frames.size(), 2u);
}

TEST_F(ScreenEffectTest, SpriteMotionMovesByWholeStepsToTheTarget) {
  ResetLayout();
  EXPECT_EQ(Run("*sprmv CHA,600,100,10"), 10u * 30);
  ASSERT_EQ(host.frames.size(), 11u);
  // Step k: x = 400 + 200 k / 10, y = 100 k / 10; the sprite's left edge is x - 50.
  for (int k = 0; k <= 10; ++k) {
    const int x = 400 + 20 * k - 50, y = 10 * k;
    EXPECT_EQ(At(host.frames[k].window, x, y + 1), (Pixel{199, 39, 39})) << k;
    EXPECT_NE(At(host.frames[k].window, x - 1, y + 1), (Pixel{199, 39, 39})) << k;
  }
  EXPECT_EQ(form.Banks.S(80), 600);
  EXPECT_EQ(form.Banks.S(90), 100);
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(form.SceneSurface));
  EXPECT_EQ(form.State.EffectRunning, 0);
  EXPECT_EQ(form.State.Busy, 0);

  // A click jumps to the targets and is recorded in S019.
  ResetLayout();
  form.Banks.S(19) = 0;
  host.SetInput({Input(InputCommand::Wait, 45), Input(InputCommand::Click)});
  EXPECT_LT(Run("*sprmv CHA,100,50,100"), 200u);
  EXPECT_EQ(form.Banks.S(80), 100);
  EXPECT_EQ(form.Banks.S(90), 50);
  EXPECT_EQ(form.Banks.S(19), 1);

  // A click left over from an earlier transition does not cut the motion short, and a scene
  // filter stays on the moving scene.
  ResetLayout();
  form.Banks.S(19) = 0;
  form.State.EffectInterrupt = 1;
  form.Banks.S(11) = kFilterSepia;
  EXPECT_EQ(Run("*sprmv CHA,500,0,4"), 4u * 30);
  EXPECT_EQ(form.Banks.S(19), 0);
  Surface sepiaScene = form.SceneSurface;
  form.ComposeScene();
  ApplySceneFilterTo(form.SceneSurface, kFilterSepia, 0);
  EXPECT_EQ(HashSurface(sepiaScene), HashSurface(form.SceneSurface));
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(form.SceneSurface));
  form.Banks.S(11) = 0;

  // Five groups move the four of the 4-layout; a count not a multiple of 4 does nothing.
  ResetLayout();
  Run("*sprmv CHA,1,2,1,CHA,3,4,1,CHA,5,6,1,CHA,7,8,1,CHA,9,10,1");
  EXPECT_EQ(std::vector<int>({form.Banks.S(86), form.Banks.S(87), form.Banks.S(88), form.Banks.S(89), form.Banks.S(96)}),
            std::vector<int>({1, 3, 5, 7, 2}));
  EXPECT_EQ(form.Banks.S(80), 400);
  EXPECT_EQ(Run("*sprmv CHA,1,2"), 0u);
  EXPECT_TRUE(host.frames.empty());
  Run("*sprmv init");
  EXPECT_EQ(form.Banks.S(86), 100);
  EXPECT_EQ(form.Banks.S(96), 0);
}

TEST_F(ScreenEffectTest, ScrollTravelsThePictureInVirtualTime) {
  // 800 x 1200 upward at 10 ms: 600 steps, 6 s.
  host.sampleEvery = kScrollFramesSampled;
  EXPECT_EQ(Run("*scroll TALL,0,10,0"), 6000u);
  const Surface tall = TallPicture();
  Surface bottom(800, 600), top(800, 600);
  CopyClipped(tall, 0, 600, 800, 600, bottom, 0, 0);
  CopyClipped(tall, 0, 0, 800, 600, top, 0, 0);
  EXPECT_EQ(host.frames.front().hash, HashSurface(bottom));
  EXPECT_EQ(host.frames.back().hash, HashSurface(top));
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(top));
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  EXPECT_EQ(form.State.MenuLock, 0);
  EXPECT_EQ(form.State.EffectRunning, 0);

  // A click ends it early at the end position.
  SetStage(stage);
  host.SetInput({Input(InputCommand::Wait, 500), Input(InputCommand::Click)});
  EXPECT_LT(Run("*scroll TALL,2,10,0"), 600u);
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(bottom));

  // A picture smaller than the stage, a missing one or another direction changes nothing.
  for (const char* line : {"*scroll SMALL,0,10,0", "*scroll NOSUCH,0,10,0", "*scroll TALL,4,10,0"}) {
    SetStage(stage);
    EXPECT_EQ(Run(line), 0u) << line;
    EXPECT_TRUE(host.frames.empty()) << line;
    EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(stage)) << line;
    EXPECT_EQ(form.State.MenuLock, 0);
    EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  }
}

TEST_F(ScreenEffectTest, EveryEffectMatchesItsGoldenFrames) {
  struct Case {
    std::string name, line;
    uint32_t thenMs = 0;  // virtual time the log goes on after the command, ticks running
  };
  const Case cases[] = {
      {"manpu", "*manpu MARK,2,100,50", 20 * 55},
      {"flash", "*effect FLASH"}, {"negative", "*effect NEGATIVE"}, {"jolt", "*effect JOLT"},
      {"white", "*special 0"},    {"window", "*special 1"},         {"sepia", "*special 3"},
      {"shake0", "*shake 0"},     {"shake1", "*shake 1,12,40"},     {"shake2", "*shake 2,10"},
      {"efxanim", "*efxanim FX,40,0,1,3"}, {"sprmv", "*sprmv CHA,600,100,6"},
      {"scroll", "*scroll TALL,2,1,0"},
  };
  GoldenFrames golden(kGoldenFile,
                      "# effect, virtual duration in ms, then time:hash of the window after every presentation\n"
                      "# (FNV-1a 64 of the BGR bytes). Rewritten by the test\n"
                      "# ScreenEffectTest.EveryEffectMatchesItsGoldenFrames with GLOMIX_UPDATE_GOLDEN=1.\n");
  for (const Case& c : cases) {
    SetStage(stage);
    form.PreviousScreen = Solid(800, 600, 40, 0, 0);
    form.Random.Seed(7);
    ResetLayout();
    host.sampleEvery = c.name == "scroll" ? kScrollFramesSampled : 1;
    const uint32_t duration = Run(c.line);
    if (c.thenMs > 0) {
      host.StartLog();
      host.AdvanceTo(host.Now() + c.thenMs);
      host.StopLog();
      form.ComposeScreen();
    }
    std::ostringstream line;
    line << c.name << " " << duration;
    for (size_t i = 0; i < host.frames.size(); ++i) {
      const auto& f = host.frames[i];
      if (f.window.pixels.empty()) continue;  // a few of the scroll's 800 frames
      line << " " << f.at << ":" << std::hex << f.hash << std::dec;
      GoldenFrames::WritePicture(c.name + "_" + std::to_string(i), f.window);
    }
    golden.AddLine(c.name, line.str());
  }
  golden.Check();
}

}  // namespace
}  // namespace glomix::testing
