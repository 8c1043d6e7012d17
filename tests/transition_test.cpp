// Screen transitions on the headless host, in virtual time: golden frames of every kind at fixed
// times between two known pictures, the final frame, durations, the frame clock, and a click
// that cuts a transition short.
//
// The golden frames live in tests/golden/transitions.txt as hashes. To rewrite them after a
// deliberate change, run
//   GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='Transition*Golden*'
// and, to look at the frames, add GLOMIX_GOLDEN_PNG_DIR=/some/folder (PNGs of every sample).
#include "test_paths.h"
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "gfx/pixel_routines.h"
#include "gfx/png_file.h"
#include "golden_frames.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/transitions.txt");
constexpr uint32_t kSampleTimes[] = {10, 50, 150, 400, 1000, 2000};

// Notes the window at fixed virtual times: a sample at time t is the window as it stands while
// the clock passes t.
class SamplingHost : public HeadlessHost {
 public:
  struct Sample {
    uint32_t at;
    uint64_t hash;
    Surface frame;  // only when frames are kept
  };
  void StartSampling(uint32_t origin, bool keepFrames) {
    origin_ = origin;
    keepFrames_ = keepFrames;
    samples.clear();
  }
  void Sleep(uint32_t ms) override {
    const uint32_t from = Now() - origin_;
    for (uint32_t t : kSampleTimes) {
      if (t >= from && t < from + ms) {
        samples.push_back({t, HashSurface(WindowImage()), keepFrames_ ? WindowImage() : Surface{}});
      }
    }
    HeadlessHost::Sleep(ms);
  }
  std::vector<Sample> samples;

 private:
  uint32_t origin_ = 0;
  bool keepFrames_ = false;
};

// The two pictures: they differ in every pixel (red 40 against red 200 or 240).
Surface OldPicture() {
  Surface s(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      p[0] = uint8_t(x * 255 / 799), p[1] = uint8_t(y * 255 / 599), p[2] = 40;
    }
  }
  return s;
}
Surface NewPicture() {
  Surface s(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      p[0] = uint8_t(255 - x * 255 / 799), p[1] = uint8_t((x + y) * 255 / 1399);
      p[2] = uint8_t(200 + ((x / 50 + y / 50) % 2) * 40);
    }
  }
  return s;
}

struct TransitionRun {
  uint32_t duration = 0;
  uint64_t finalHash = 0;
  std::vector<SamplingHost::Sample> samples;
  int32_t s019 = 0;
};

class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteScriptArchive(folder.path() / "gz_data.gmz", {});
    folder.Touch("gz_gra.gmz");
    StartEngine(host, form);
  }
  // Runs `kind` from the old to the new picture with S016 = `speed`; input is delivered as it
  // falls due.
  TransitionRun RunKind(int kind, std::vector<InputCommand> input = {}, bool keepFrames = false, int speed = 0) {
    form.PreviousScreen = old;
    form.StageSurface = fresh;
    host.Present(old, old.Bounds());
    form.Random.Seed(uint32_t(kind) * 7919u);
    form.Banks.S(16) = speed;
    host.SetInput(std::move(input));
    const uint32_t start = host.Now();
    host.StartSampling(start, keepFrames);
    form.RunTransition(kind);
    TransitionRun r;
    r.duration = host.Now() - start;
    r.finalHash = HashSurface(host.WindowImage());
    r.samples = std::move(host.samples);
    r.s019 = form.Banks.S(19);
    return r;
  }

  TempFolder folder;
  SamplingHost host;
  RecordingForm form{host, folder.path()};
  const Surface old = OldPicture(), fresh = NewPicture();
};

const int kGoldenKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 30, 128, 3000, -5};

std::string GoldenLine(int kind, const TransitionRun& r) {
  std::ostringstream line;
  line << kind << " " << r.duration << " " << std::hex << r.finalHash << std::dec;
  for (const auto& s : r.samples) line << " " << s.at << ":" << std::hex << s.hash << std::dec;
  return line.str();
}

TEST_F(TransitionTest, EveryKindMatchesItsGoldenFramesAndEndsOnTheNewStage) {
  // A wipe mask: a horizontal ramp, so the left side changes last.
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) std::memset(form.WipeMask.Row(y) + x * 3, x * 255 / 799, 3);
  }
  const std::string pngDir = GoldenFrames::PictureFolder();
  GoldenFrames golden(kGoldenFile,
                      "# kind, virtual duration in ms, hash of the final window, then time:hash of the window\n"
                      "# at fixed times after the start (FNV-1a 64 of the BGR bytes). Rewritten by the test\n"
                      "# TransitionTest.EveryKindMatchesItsGoldenFramesAndEndsOnTheNewStage with GLOMIX_UPDATE_GOLDEN=1.\n");
  for (int kind : kGoldenKinds) {
    const TransitionRun r = RunKind(kind, {}, !pngDir.empty());
    golden.AddLine(std::to_string(kind), GoldenLine(kind, r));
    const bool drawsNothing = kind == 0 || kind == 30;
    EXPECT_EQ(r.finalHash, HashSurface(drawsNothing ? old : fresh)) << "kind " << kind;
    EXPECT_EQ(form.State.Busy, 0);
    EXPECT_EQ(form.State.EffectRunning, 0);
    EXPECT_EQ(form.Banks.S(16), 0);
    if (!pngDir.empty()) {
      for (const auto& s : r.samples) {
        WritePng(pngDir + "/kind" + std::to_string(kind) + "_" + std::to_string(s.at) + ".png", s.frame);
      }
    }
  }

  golden.Check();
}

TEST_F(TransitionTest, DurationsFollowTheSpeedTableAndTheCodedCrossFades) {
  struct Case {
    int kind, speed;
    uint32_t duration;
  };
  const Case cases[] = {
      {1, 0, 17 * 10},     // levels 0, 16, ... 256, one 10 ms frame each
      {-5, 0, 17 * 10},    // a negative kind is kind 1
      {2, 0, 33 * 15},
      {3, 0, 65 * 8},      // S016 0: step 4, period 8
      {3, 13, 257 * 8},    // S016 13: step 1, period 8
      {6, 0, 70 * 20},
      {9, 0, 60 * 10},
      {17, 0, 64 * 40},
      {128, 0, 17 * 8},    // step 16, period 8
      {3000, 0, 65 * 46},  // step 4, period 3000 / 64
      {6400, 0, 257 * 25}, // step 1, period 25
      {4, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunKind(c.kind, {}, false, c.speed).duration, c.duration) << c.kind << " S016 " << c.speed;
  }
  EXPECT_EQ(RunKind(6, {}, false, 1).duration, 70u * 1);  // S016 1: tick 1
}

TEST_F(TransitionTest, GModeAndSkippingTurnEveryKindIntoACut) {
  form.Settings.GMode = 1;
  for (int kind : {1, 8, 3000}) {
    const TransitionRun r = RunKind(kind);
    EXPECT_EQ(r.duration, 0u) << kind;
    EXPECT_EQ(r.finalHash, HashSurface(fresh)) << kind;
  }
  form.Settings.GMode = 0;
  form.State.SkipActive = 1;
  EXPECT_EQ(RunKind(12).duration, 0u);
}

TEST_F(TransitionTest, AClickCutsAnyKindShortShowingTheNewStageAtOnce) {
  for (int kind = 1; kind <= 22; ++kind) {
    const TransitionRun r = RunKind(kind, {Input(InputCommand::Wait, 30), Input(InputCommand::Click)});
    EXPECT_EQ(r.finalHash, HashSurface(fresh)) << "kind " << kind;
    if (kind != 4) {
      EXPECT_LE(r.duration, 30u + 120u) << "kind " << kind;
    }
    // The cross-fades and kind 17 end without recording the cut; kind 4 has nothing to cut.
    const int recorded = (kind >= 5 && kind != 17) ? 1 : 0;
    EXPECT_EQ(r.s019, recorded) << "kind " << kind;
    EXPECT_EQ(form.State.EffectInterrupt, kind == 4 ? 0 : 1) << "kind " << kind;
  }
}

TEST_F(TransitionTest, AHugeCodedPeriodCanStillBeCutShort) {
  const TransitionRun r = RunKind(2000000000, {Input(InputCommand::Wait, 30), Input(InputCommand::Click)});
  EXPECT_EQ(r.finalHash, HashSurface(fresh));
  EXPECT_LT(r.duration, 1000u);
}

TEST_F(TransitionTest, FramePaceWaitsForTheNextBoundaryAndCountsMissedPeriods) {
  form.ResetFrameClock();
  const uint32_t start = host.Now();
  host.HeadlessHost::Sleep(35);
  EXPECT_EQ(form.FramePace(10), 4);
  EXPECT_EQ(host.Now() - start, 40u);
  host.HeadlessHost::Sleep(3);
  EXPECT_EQ(form.FramePace(10), 1);
  EXPECT_EQ(host.Now() - start, 50u);
  EXPECT_EQ(form.FramePace(0), 1);  // no period: no wait
  EXPECT_EQ(host.Now() - start, 50u);
  // ScaleFrame restarts the clock through the hook the stage registered.
  host.HeadlessHost::Sleep(100);
  ScaleFrame(form.StageSurface, form.TransitionWork, 256);
  EXPECT_EQ(form.FramePace(10), 1);
  EXPECT_EQ(host.Now() - start, 160u);
}

TEST_F(TransitionTest, CrossFadeToScreenPicksItsSpeedByType) {
  struct Case {
    int type;
    uint32_t duration;
  };
  for (const Case& c : {Case{1, 11 * 40}, Case{3, 52 * 50}, Case{4, 129 * 50}, Case{0, 22 * 40}}) {
    form.PreviousScreen = old;
    form.StageSurface = fresh;
    const uint32_t start = host.Now();
    form.CrossFadeToScreen(c.type);
    EXPECT_EQ(host.Now() - start, c.duration) << c.type;
    EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(fresh));
  }
}

TEST(TransitionSpeeds, CodedCrossFadesAndTheSpeedTable) {
  struct Case {
    int kind, step, period;
  };
  for (const Case& c : {Case{128, 16, 8}, Case{799, 16, 49}, Case{800, 8, 25}, Case{1600, 4, 25},
                        Case{3000, 4, 46}, Case{3200, 2, 25}, Case{6400, 1, 25}}) {
    const FadeSpeed s = CrossFadeSpeedForKind(c.kind);
    EXPECT_EQ(s.step, c.step) << c.kind;
    EXPECT_EQ(s.period, c.period) << c.kind;
  }
  EXPECT_EQ(FadeSpeedFor(0).tick, 20);
  EXPECT_EQ(FadeSpeedFor(16).tick, 140);
  EXPECT_EQ(FadeSpeedFor(17).step, 4);
  EXPECT_EQ(FadeSpeedFor(-1).period, 8);
}

}  // namespace
}  // namespace glomix::testing
