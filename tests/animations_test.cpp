// Movies from the animation archive and animated backgrounds, on the headless host in virtual
// time: pacing with late frames skipped, clicks, the double-size player, the background's frame
// sequence stepped by the idle passes, END and RELEASE, and the text window on every frame.
#include "gfx/animations.h"
#include "archive_files.h"
#include "picture_test_util.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

// Frame k of a test movie is one colour whose blue byte is 20 * k.
Surface MovieFrame(int k, int w, int h) { return Solid(w, h, uint8_t(20 * k), uint8_t(250 - 20 * k), 90); }
int FrameNumberOf(const Pixel& p) { return (p.b + 10) / 20; }

// A movie entry of `count` key frames of w x h pixels, with `sound` after the frames; a
// `soundLength` of 4000000 or more streams it.
std::vector<uint8_t> MovieEntry(int count, uint32_t period, int w, int h, const std::vector<uint8_t>& sound = {},
                                uint32_t soundLength = 0) {
  std::vector<std::vector<uint8_t>> jpegs;
  for (int k = 0; k < count; ++k) jpegs.push_back(EncodeJpeg(MovieFrame(k, w, h)));
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  size_t frameBytes = 0;
  for (const auto& j : jpegs) frameBytes += j.size();
  const uint32_t soundOffset = uint32_t(24 + 14 * count + frameBytes);
  for (uint32_t v : {uint32_t(count), period, uint32_t(w), uint32_t(h), soundLength, soundOffset}) put(v, 4);
  for (int k = 0; k < count; ++k) put(0, 2);  // key frames
  for (int k = 0; k < 2 * count; ++k) put(0, 2);  // x and y
  uint32_t offset = uint32_t(24 + 14 * count);
  for (const auto& j : jpegs) put(offset, 4), offset += uint32_t(j.size());
  for (const auto& j : jpegs) put(uint32_t(j.size()), 4);
  for (const auto& j : jpegs) out.insert(out.end(), j.begin(), j.end());
  out.insert(out.end(), sound.begin(), sound.end());
  return out;
}

// A movie entry of frames of any kind: (kind, x, y, picture).
struct TestFrame {
  uint16_t kind;
  int16_t x, y;
  Surface picture;
};
std::vector<uint8_t> MovieEntryOf(const std::vector<TestFrame>& frames, uint32_t period, int w, int h) {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  const uint32_t n = uint32_t(frames.size());
  std::vector<std::vector<uint8_t>> jpegs;
  for (const TestFrame& f : frames) jpegs.push_back(f.picture.width ? EncodeJpeg(f.picture) : std::vector<uint8_t>{});
  for (uint32_t v : {n, period, uint32_t(w), uint32_t(h), 0u, 0u}) put(v, 4);
  for (const TestFrame& f : frames) put(f.kind, 2);
  for (const TestFrame& f : frames) put(uint16_t(f.x), 2);
  for (const TestFrame& f : frames) put(uint16_t(f.y), 2);
  uint32_t offset = 24 + 14 * n;
  for (const auto& j : jpegs) put(offset, 4), offset += uint32_t(j.size());
  for (const auto& j : jpegs) put(uint32_t(j.size()), 4);
  for (const auto& j : jpegs) out.insert(out.end(), j.begin(), j.end());
  return out;
}

// Presentations cost `presentCost` ms of virtual time (a slow decoder) and are logged.
class SlowHost : public HeadlessHost {
 public:
  uint32_t presentCost = 0;
  struct Shown {
    uint32_t at;
    Surface window;
  };
  std::vector<Shown> shown;
  void Present(const Surface& stage, const Rect& area) override {
    HeadlessHost::Present(stage, area);
    shown.push_back({Now(), WindowImage()});
    if (presentCost) Sleep(presentCost);
  }
};

// The frame loop steps the animated background for real.
class AnimationForm : public RecordingForm {
 public:
  using RecordingForm::RecordingForm;
  using TForm1::RefreshMenus;

 protected:
  void AnimatedBackgroundStep() override { TForm1::AnimatedBackgroundStep(); }
  // The movie's sounds, by what reaches the sound side.
  void PlayAnimSound(std::span<const uint8_t> entry) override {
    Note("PlayAnimSound " + std::string(entry.begin(), entry.end()));
  }
  void StartMusicStream(std::vector<uint8_t> entry, bool fromAnimationFile) override {
    Note("StartMusicStream " + std::string(entry.begin(), entry.end()) + (fromAnimationFile ? " anim" : ""));
  }
  void StopAnimSound() override { Note("StopAnimSound"); }
  void StopMusic() override { Note("StopMusic"); }
  void PlayMusic(int number) override { Note("PlayMusic " + std::to_string(number)); }
};

const char kConfig[] =
    "TITLE:Anim\nTXW_OFS_X:20\nTXW_OFS_Y:420\nTXW_SIZE_X:760\nTXW_SIZE_Y:170\nFONT_SIZE:22\n"
    "TX_OFS_X:10\nTX_OFS_Y:8\nTX_PITCH_X:12\nTX_PITCH_Y:36\nMOJI_MAX_X:56\nMOJI_MAX_Y:4\n"
    "NP_OFS_X:30\nNP_OFS_Y:380\nNP_SZ_X:0\nNP_SZ_Y:0\n";

const Pixel kA{200, 10, 10}, kB{10, 200, 10}, kC{10, 10, 200};

class AnimationTest : public ::testing::Test {
 protected:
  void Start(const std::string& mainScript = "*sleep 1\n") {
    WriteScriptArchive(folder.path() / "gz_data.gmz", {{"main", mainScript}, {"_config", kConfig}});
    WritePictureArchive(folder.path() / "gz_gra.gmz",
                        {{"A", Solid(800, 600, kA.b, kA.g, kA.r)},
                         {"B", Solid(800, 600, kB.b, kB.g, kB.r)},
                         {"C", Solid(800, 600, kC.b, kC.g, kC.r)},
                         {"BASE", Solid(800, 600, 60, 60, 60)},
                         {"sys_tw", OpaqueStacked(760, 170, 90, 40, 20)}});
    WriteArchive(folder.path() / "gz_anim.gmz",
                 {{"MOV", MovieEntry(12, 100, 64, 48)},
                  {"SMALL", MovieEntry(2, 50, 32, 24)},
                  {"PARTS", MovieEntryOf({{0, 0, 0, MovieFrame(0, 64, 48)},
                                          {1, 8, 8, MovieFrame(1, 16, 16)},
                                          {1, 40, 8, MovieFrame(2, 16, 16)}},
                                         100, 64, 48)},
                  {"SOUND", MovieEntry(2, 50, 8, 8, {'W', 'A', 'V', 'E'}, 4)},
                  {"STREAM", MovieEntry(2, 50, 8, 8, {'L', 'O', 'N', 'G'}, 4000000)}});
    form.fakeScripts = false;
    StartEngine(host, form);
  }
  // Runs a command line and returns the virtual time it took.
  uint32_t Run(const std::string& line) {
    std::string copy = line;
    const int index = MatchCommand(copy.c_str() + 1);
    EXPECT_GE(index, 0) << line;
    const uint32_t start = host.Now();
    form.ExecuteCommand(index, copy.data());
    return host.Now() - start;
  }
  // Lets virtual time pass until one more idle pass has run.
  void Pass() {
    const uint32_t before = form.State.PassCounter;
    while (form.State.PassCounter == before) host.Run(20);
  }
  Pixel Window(int x, int y) { return At(host.WindowImage(), x, y); }

  TempFolder folder;
  SlowHost host;
  AnimationForm form{host, folder.path()};
};

TEST_F(AnimationTest, MovieSkipsLateFramesAndStillEndsOnTime) {
  Start();
  const Surface stage = form.StageSurface;
  struct Case {
    uint32_t cost;
    std::vector<int> frames;  // shown in turn, the last one twice (it also goes into the stage)
    uint32_t took;
  } cases[] = {
      {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11}, 1200},
      // 250 ms a frame at a period of 100: every third frame, the loop ends at 1200 ms and the
      // last frame costs its 250 ms once more.
      {250, {0, 3, 6, 9, 11}, 1450},
  };
  for (const Case& c : cases) {
    form.StageSurface = stage;
    host.shown.clear();
    host.presentCost = c.cost;
    const uint32_t took = Run("*anim MOV,100,50,0");
    host.presentCost = 0;
    std::vector<int> frames;
    for (const auto& s : host.shown) frames.push_back(FrameNumberOf(At(s.window, 120, 70)));
    EXPECT_EQ(frames, c.frames) << c.cost;
    EXPECT_EQ(took, c.took) << c.cost;
    EXPECT_EQ(FrameNumberOf(At(form.StageSurface, 163, 97)), 11);
    EXPECT_EQ(At(form.StageSurface, 164, 97), At(stage, 164, 97));  // only the movie's area
    EXPECT_EQ(At(form.StageSurface, 99, 50), At(stage, 99, 50));
    EXPECT_EQ(form.State.Busy, 0);
    EXPECT_EQ(form.State.EffectRunning, 0);
    EXPECT_EQ(form.State.MenuLock, 0);
  }
}

TEST_F(AnimationTest, AClickEndsOnlyASkippableMovie) {
  Start();
  struct Case {
    const char* line;
    bool ends;
  } cases[] = {{"*anim MOV,0,0,1", true}, {"*anim MOV,0,0,V010", false}, {"*anim MOV,0,0,V010+1", true}};
  for (const Case& c : cases) {
    form.Banks.S(36) = 0;
    host.SetInput({Input(InputCommand::Wait, 250), Input(InputCommand::Click)});
    const uint32_t took = Run(c.line);
    if (c.ends) {
      EXPECT_LT(took, 500u) << c.line;
      EXPECT_EQ(form.Banks.S(36), 1) << c.line;
    } else {
      EXPECT_EQ(took, 1200u) << c.line;
      EXPECT_EQ(form.Banks.S(36), 0) << c.line;
    }
    // The last frame is in the stage either way.
    EXPECT_EQ(FrameNumberOf(At(form.StageSurface, 10, 10)), 11) << c.line;
  }
  // A movie in neither archive does nothing.
  const Surface stage = form.StageSurface;
  EXPECT_EQ(Run("*anim NONE,0,0,1"), 0u);
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(stage));
  EXPECT_EQ(form.Problems.back(), "movie NONE");
}

TEST_F(AnimationTest, DoubleSizeMovieIsShownEnlargedOverAWhiteStage) {
  Start();
  EXPECT_EQ(Run("*animq SMALL,600,400,0"), 100u);
  EXPECT_EQ(FrameNumberOf(Window(600 + 63, 400 + 47)), 1);  // 32 x 24 shown as 64 x 48
  EXPECT_EQ(Window(600 + 64, 400 + 20), Window(599, 420));   // nothing beyond
  EXPECT_EQ(Run("*animq SMALL,770,580,0"), 100u);
  EXPECT_EQ(FrameNumberOf(Window(799, 599)), 1);  // cut to the stage
  EXPECT_EQ(At(form.StageSurface, 750, 550), (Pixel{255, 255, 255}));
  EXPECT_EQ(form.Settings.AnimQuality, 1);
}

TEST_F(AnimationTest, PartialFramesStandAtTheirPlaceAndAreLeftOutWhenLate) {
  Start();
  const Surface stage = form.StageSurface;
  struct Case {
    uint32_t cost;
    bool firstPartShown;  // while playing; late, the first part is skipped
  } cases[] = {{0, true}, {250, false}};
  for (const Case& c : cases) {
    form.StageSurface = stage;
    host.shown.clear();
    host.presentCost = c.cost;
    Run("*anim PARTS,100,50,0");
    host.presentCost = 0;
    bool firstPartShown = false;
    for (size_t i = 0; i + 1 < host.shown.size(); ++i) {
      firstPartShown |= FrameNumberOf(At(host.shown[i].window, 100 + 10, 50 + 10)) == 1;
    }
    EXPECT_EQ(firstPartShown, c.firstPartShown) << c.cost;
    // The movie ends on its whole last picture, the key frame with both parts over it, in the
    // window and in the stage, so that a redraw of the window shows the same.
    for (const Surface* s : {&host.WindowImage(), static_cast<const Surface*>(&form.StageSurface)}) {
      EXPECT_EQ(FrameNumberOf(At(*s, 100 + 10, 50 + 10)), 1) << c.cost;
      EXPECT_EQ(FrameNumberOf(At(*s, 100 + 50, 50 + 10)), 2) << c.cost;
      EXPECT_EQ(FrameNumberOf(At(*s, 100 + 30, 50 + 40)), 0) << c.cost;
      EXPECT_EQ(FrameNumberOf(At(*s, 100 + 63, 50 + 47)), 0) << c.cost;
    }
    EXPECT_EQ(At(form.StageSurface, 100 + 64, 50 + 10), At(stage, 100 + 64, 50 + 10));  // only the movie's area
  }
}

TEST_F(AnimationTest, MovieSoundPlaysWholeOrStreamedAndStopsWithTheMovie) {
  Start();
  form.ClearTrace();
  Run("*anim SOUND,0,0,0");
  Run("*anim STREAM,0,0,0");
  Run("*anim SMALL,0,0,0");  // no sound: nothing to start or stop
  const std::vector<std::string> expected = {"PlayAnimSound WAVE", "StopAnimSound", "StartMusicStream LONG anim",
                                             "StopMusic"};
  std::vector<std::string> sounds;
  for (const std::string& t : form.trace) {
    if (t.rfind("PlayAnim", 0) == 0 || t == "StopAnimSound" || t == "StopMusic" || t.rfind("StartMusic", 0) == 0) {
      sounds.push_back(t);
    }
  }
  EXPECT_EQ(sounds, expected);
}

// A streamed movie sound takes the music's place: once it ends no track plays, so asking for the
// track that played before starts it again.
TEST_F(AnimationTest, AfterAStreamedMovieSoundTheSameTrackStartsAgain) {
  Start();
  Run("*music 3");
  Run("*anim STREAM,0,0,0");
  EXPECT_EQ(form.Banks.S(5), 0);
  Run("*music 3");
  EXPECT_EQ(form.Count("PlayMusic 3"), 2);
  EXPECT_EQ(form.Banks.S(5), 3);
}

TEST_F(AnimationTest, OffsetFramesAreTheSceneDisplacedAndBlended) {
  Start();
  Surface scene(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = scene.Row(y) + x * 3;
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y);
    }
  }
  form.SceneSurface = scene;
  form.StageSurface = scene;
  Run("*bg_anim OFS,2,0,10,0,128,0,5,64,-20,-3,#210");
  ASSERT_TRUE(form.Animation.Running());
  EXPECT_EQ(form.Animation.sequenceLength, 3);
  auto frame = [&](int k) -> const Surface& { return form.Animation.Frame(k).picture; };
  // Weight 0: the scene moved 10 to the right, the scene itself left of it.
  EXPECT_EQ(At(frame(0), 110, 50), At(scene, 100, 50));
  EXPECT_EQ(At(frame(0), 5, 50), At(scene, 5, 50));
  // Weight 128 down by 5: each row half itself, half the row 5 below.
  const Pixel a = At(scene, 300, 200), b = At(scene, 300, 205);
  EXPECT_EQ(At(frame(1), 300, 200),
            (Pixel{uint8_t((b.b * 128 + a.b * 128) >> 8), uint8_t((b.g * 128 + a.g * 128) >> 8),
                   uint8_t((b.r * 128 + a.r * 128) >> 8)}));
  EXPECT_EQ(At(frame(1), 300, 597), At(scene, 300, 592));  // no row below: the displaced copy
  // Left and up: the blend takes the stage 20 to the left and 3 up.
  const Pixel c = At(scene, 400, 300), d = At(scene, 380, 297);
  EXPECT_EQ(At(frame(2), 400, 300),
            (Pixel{uint8_t((d.b * 64 + c.b * 192) >> 8), uint8_t((d.g * 64 + c.g * 192) >> 8),
                   uint8_t((d.r * 64 + c.r * 192) >> 8)}));
  // The blend covers the first 780 columns; left of the stage it takes the stage's first column.
  const Pixel e = At(scene, 5, 300), edge = At(scene, 0, 297);
  EXPECT_EQ(At(frame(2), 5, 300),
            (Pixel{uint8_t((edge.b * 64 + e.b * 192) >> 8), uint8_t((edge.g * 64 + e.g * 192) >> 8),
                   uint8_t((edge.r * 64 + e.r * 192) >> 8)}));
  // The last 20 columns keep what the displaced copy left there: the scene itself.
  for (int x : {780, 790, 799}) EXPECT_EQ(At(frame(2), x, 300), At(scene, x, 300)) << x;

  // END of the offset form puts the stage back from the background.
  Run("*bg_anim END");
  EXPECT_FALSE(form.Animation.Running());
  EXPECT_EQ(form.State.Busy, 0);
}

TEST(Enlarge2xTest, AveragesBetweenPixelsAndRepeatsTheLastColumnsAndRows) {
  Surface small(2, 2);
  auto set = [&](int x, int y, uint8_t v) { std::memset(small.Row(y) + x * 3, v, 3); };
  set(0, 0, 100), set(1, 0, 200), set(0, 1, 50), set(1, 1, 151);
  Surface large;
  Enlarge2x(small, large);
  ASSERT_EQ(large.width, 4);
  ASSERT_EQ(large.height, 4);
  const int row0[] = {100, 150, 150, 150};  // a, (a + b) / 2, then the last two copy column 1
  const int row1[] = {75, 125, 125, 125};   // the average of rows 0 and 2 (50, 100, 100, 100)
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(At(large, x, 0).b, row0[x]) << x;
    EXPECT_EQ(At(large, x, 1).b, row1[x]) << x;
    EXPECT_EQ(At(large, x, 2).b, row0[x]) << x;  // the last two rows copy rows 0 and 1
    EXPECT_EQ(At(large, x, 3).b, row1[x]) << x;
  }
}

TEST(FrameSequenceTest, ReadsFramesUntilAForeignCharacter) {
  struct Case {
    const char* text;
    bool digitsOnly;
    int frames;
    std::vector<int> sequence;
  } cases[] = {
      {"0121", false, 3, {0, 1, 2, 1}},
      {"0A1Bz01", false, 12, {0, 10, 1, 11}},  // lower case ends it
      {"0A1", true, 12, {0}},                  // the offset form takes digits only
      {"0912", false, 3, {0, 1, 2}},           // frames beyond the loaded ones are left out
      {"", false, 3, {}},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, kMaxFrameSequence> seq{};
    const int n = ParseFrameSequence(c.text, c.digitsOnly, c.frames, seq);
    EXPECT_EQ(std::vector<int>(seq.begin(), seq.begin() + n), c.sequence) << c.text;
  }
  std::array<uint8_t, kMaxFrameSequence> seq{};
  EXPECT_EQ(ParseFrameSequence(std::string(300, '1'), false, 3, seq), kMaxFrameSequence);
}

TEST_F(AnimationTest, BackgroundCyclesItsSequenceEveryIntervalOfIdlePasses) {
  Start();
  Run("*bg_anim 2,A,B,C,#0121");
  ASSERT_TRUE(form.Animation.Running());
  // Each pass at a multiple of two steps once; the window outside the text window shows the frame.
  std::vector<Pixel> seen;
  for (int i = 0; i < 16; ++i) {
    Pass();
    const Pixel p = Window(400, 100);
    if (form.State.PassCounter % 2 != 0) {
      EXPECT_EQ(p, seen.back()) << "stepped at odd pass " << form.State.PassCounter;
    } else {
      seen.push_back(p);
    }
  }
  ASSERT_EQ(seen.size(), 8u);
  // The position runs on from where it stood, so the cycle A, B, C, B may start anywhere.
  const std::vector<Pixel> cycle = {kA, kB, kC, kB};
  bool matches = false;
  for (size_t r = 0; r < cycle.size() && !matches; ++r) {
    matches = true;
    for (size_t k = 0; k < seen.size(); ++k) matches = matches && seen[k] == cycle[(r + k) % 4];
  }
  EXPECT_TRUE(matches);

  // END while C is shown: C becomes the background and stays.
  while (Window(400, 100) != kC) Pass();
  Run("*bg_anim END");
  EXPECT_FALSE(form.Animation.Running());
  EXPECT_EQ(form.Stage.BackgroundName, "C");
  for (int i = 0; i < 6; ++i) {
    Pass();
    EXPECT_EQ(Window(400, 100), kC);
    EXPECT_EQ(At(form.StageSurface, 400, 100), kC);
    EXPECT_EQ(At(form.SceneSurface, 400, 500), kC);  // under the text window too
  }
  EXPECT_EQ(form.State.Busy, 0);
}

TEST_F(AnimationTest, PlayedOnceTheSequenceShowsEachFrameForThirtyMsPerIntervalStep) {
  Start();
  host.shown.clear();
  EXPECT_EQ(Run("*bg_anim 2,A,B,C,>0121"), 240u);
  std::vector<std::pair<uint32_t, Pixel>> frames;
  const uint32_t origin = host.shown.front().at;
  for (const auto& s : host.shown) frames.push_back({s.at - origin, At(s.window, 400, 100)});
  const std::vector<std::pair<uint32_t, Pixel>> expected = {{0, kA}, {60, kB}, {120, kC}, {180, kB}};
  EXPECT_EQ(frames, expected);
  EXPECT_FALSE(form.Animation.Running());
  EXPECT_EQ(form.State.TextWindowShown, 0);
  EXPECT_EQ(form.State.Busy, 0);
}

TEST_F(AnimationTest, PlayedOnceAfterALoopTheMenusComeBack) {
  Start();
  auto loadAllowed = [&] { return form.Menus.Find("N20")->enabled; };
  form.Banks.S(0) = 0;  // the game allows saving and loading
  form.RefreshMenus();
  ASSERT_TRUE(loadAllowed());
  Run("*bg_anim 2,A,B,#01");
  EXPECT_FALSE(loadAllowed());
  Run("*bg_anim 1,A,B,>01");
  EXPECT_FALSE(form.Animation.Running());
  EXPECT_TRUE(loadAllowed());
  EXPECT_TRUE(form.Menus.Find("N26")->enabled);
}

TEST_F(AnimationTest, IntervalZeroAndFramesBeyondTheLoadedOnesAreHarmless) {
  Start();
  Run("*bg_anim 0,A,B,#01Z9");
  ASSERT_TRUE(form.Animation.Running());
  EXPECT_EQ(form.Animation.sequenceLength, 2);
  std::vector<Pixel> seen;
  for (int i = 0; i < 4; ++i) {
    Pass();
    seen.push_back(Window(400, 100));
  }
  EXPECT_NE(seen[0], seen[1]);  // every pass steps
  EXPECT_EQ(seen[0], seen[2]);
  Run("*bg_anim RELEASE");
  EXPECT_FALSE(form.Animation.Running());
  EXPECT_EQ(form.State.Busy, 0);
}

TEST_F(AnimationTest, TextWindowAndTextStayOnEveryFrame) {
  Start("*bg BASE\n*bg_anim 1,A,B,C\nHello there\\\n");
  host.Run(2000);
  ASSERT_TRUE(form.Animation.Running());
  ASSERT_TRUE(form.WaitingForPlayer());
  const Rect window{20, 420, 760, 170};
  auto windowArea = [&](const Surface& s) {
    Surface out(window.w, window.h);
    for (int r = 0; r < window.h; ++r) std::memcpy(out.Row(r), s.Row(window.y + r) + window.x * 3, window.w * 3);
    return out;
  };
  const uint64_t expected = HashSurface(windowArea(form.StageSurface));
  // The text is there: the window area is not the plain window colour.
  EXPECT_NE(expected, HashSurface(Solid(window.w, window.h, 90, 40, 20)));
  std::vector<Pixel> backgrounds;
  for (int i = 0; i < 6; ++i) {
    Pass();
    backgrounds.push_back(Window(400, 100));
    EXPECT_EQ(HashSurface(windowArea(host.WindowImage())), expected) << i;
  }
  EXPECT_NE(backgrounds[0], backgrounds[1]);

  // With the window hidden the frames are shown whole, the window's area clean.
  form.State.ScreenMode = Screen::TextHidden;
  for (int i = 0; i < 3; ++i) {
    Pass();
    EXPECT_EQ(Window(400, 500), Window(400, 100)) << i;
  }
  form.State.ScreenMode = Screen::Play;
  Pass();
  EXPECT_EQ(HashSurface(windowArea(host.WindowImage())), expected);

  // RELEASE puts the composed stage back.
  Run("*bg_anim RELEASE");
  EXPECT_EQ(Window(400, 100), (Pixel{60, 60, 60}));
  Pass();
  EXPECT_EQ(Window(400, 100), (Pixel{60, 60, 60}));
}

}  // namespace
}  // namespace glomix::testing
