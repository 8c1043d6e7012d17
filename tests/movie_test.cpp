// The `movie` command on the headless host, in virtual time: movie files are made here with
// FFmpeg's encoders (MPEG-1 pictures of solid colours, a sine tone), played over the stage and
// heard through the mixer's tap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/command_line.h"
#include "audio/mixer.h"
#include "audio/wav_file.h"
#include "audio_test_util.h"
#include "engine_harness.h"
#include "gfx/movie_encoder.h"
#include "gfx/movie_libraries.h"
#include "gfx/png_file.h"
#include "platform/headless/headless_runner.h"

namespace glomix::testing {
namespace {

struct Colour {
  uint8_t b, g, r;
};
constexpr Colour kRed{0, 0, 220}, kGreen{0, 200, 0}, kBlue{220, 0, 0};

// A movie at 10 frames a second: `seconds` long, the colours in equal parts, with a tone.
MovieRecipe Bands(std::vector<Colour> colours, double seconds, double toneHz = 440) {
  MovieRecipe recipe;
  recipe.frames = int(seconds * recipe.framesPerSecond);
  recipe.toneHz = toneHz;
  const int frames = recipe.frames;
  recipe.draw = [colours, frames](int n, Surface& picture) {
    const Colour c = colours[size_t(n) * colours.size() / size_t(frames)];
    picture.Fill(c.b, c.g, c.r);
  };
  return recipe;
}

void Make(const std::filesystem::path& file, const MovieRecipe& recipe) {
  std::string error;
  ASSERT_TRUE(WriteMovieFile(file, recipe, &error)) << error;
}

bool Near(const uint8_t* bgr, Colour c) {
  return std::abs(bgr[0] - c.b) < 40 && std::abs(bgr[1] - c.g) < 40 && std::abs(bgr[2] - c.r) < 40;
}

// The containers and codecs such games ship, each played by the player alone: the frame due at
// 0.5 s is the first colour, at 1.5 s the second, the tone comes out of the mixer and the movie
// plays out at its end.
TEST(MoviePlayerTest, PlaysTheFormatsGamesShip) {
  struct Format {
    const char* file;
    const char* container;
    const char* video;
    const char* sound;
  };
  const Format formats[] = {
      {"a.mpg", "mpeg", "mpeg1video", "mp2"},      {"b.mpg", "mpeg", "mpeg2video", "mp2"},
      {"c.avi", "avi", "mjpeg", "pcm_s16le"},      {"d.wmv", "asf", "wmv2", "wmav2"},
      {"e.mp4", "mp4", "mpeg4", "aac"},            {"f.webm", "webm", "libvpx", "libvorbis"},
  };
  TempFolder folder;
  for (const Format& f : formats) {
    SCOPED_TRACE(f.file);
    MovieRecipe recipe = Bands({kRed, kBlue}, 2.0, 660);
    recipe.container = f.container;
    recipe.videoCodec = f.video;
    recipe.soundCodec = f.sound;
    Make(folder.path() / f.file, recipe);

    Mixer mixer(44100);
    MoviePlayer player;
    ASSERT_TRUE(player.Start(folder.path() / f.file, 1000, &mixer, 6, 0)) << player.Problem();
    std::vector<int16_t> out(882 * 2);
    double energy = 0;
    bool sawRed = false, sawBlue = false;
    uint32_t t = 1000;
    for (; t <= 4000 && player.Playing(); t += 20) {
      player.Advance(t);
      const uint8_t* middle = player.Picture().Row(300) + 400 * 3;
      if (t - 1000 >= 300 && t - 1000 <= 800) sawRed |= Near(middle, kRed);
      if (t - 1000 >= 1300 && t - 1000 <= 1800) sawBlue |= Near(middle, kBlue);
      mixer.Mix(out.data(), 882);  // 20 ms
      if (t - 1000 >= 200 && t - 1000 <= 1800) {
        for (int16_t v : out) energy += double(v) * v;
      }
    }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawBlue);
    EXPECT_GT(std::sqrt(energy / (80.0 * 882 * 2)), 2000.0);  // about a third of full scale
    EXPECT_FALSE(player.Playing());
    EXPECT_LE(t - 1000, 2300u);
    EXPECT_TRUE(player.Problem().empty()) << player.Problem();
  }
}

// FFmpeg is opened when the first movie plays: the libraries of the build hold every function the
// player calls, and a library that cannot be found or lacks a function is named in the reason.
TEST(MovieLibrariesTest, OpenWithEveryFunctionOrNameWhatIsMissing) {
  std::string error;
  ASSERT_NE(SharedMovieLibraries(&error), nullptr) << error;
  struct Case {
    const char* what;
    void (*change)(MovieLibraryNames&);
    std::string reason;
  };
  const MovieLibraryNames built = BuiltMovieLibraryNames();
  const Case cases[] = {
      {"a library not installed", [](MovieLibraryNames& n) { n.avcodec = "libglomix-absent.so.1"; },
       "libglomix-absent.so.1: cannot open shared object file"},
      {"a library without the functions", [](MovieLibraryNames& n) { n.swscale = n.avutil; },
       built.avutil + " lacks sws_getCachedContext"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovieLibraryNames names = built;
    c.change(names);
    error.clear();
    EXPECT_EQ(OpenMovieLibraries(names, &error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// A game whose script plays `movie` and then waits on a page; the engine runs the real script.
class MovieTest : public ::testing::Test {
 protected:
  void Start(const std::string& main) {
    WriteScriptArchive(folder.path() / "gz_data.gmz", {{"main", main}});
    folder.Touch("gz_gra.gmz");
    form.fakeScripts = false;
    StartEngine(host, form);
    host.Run(30);  // the script's first step
  }
  // Runs until the movie has ended (or `limit` ms passed); returns the time it took.
  uint32_t RunUntilMovieEnds(uint32_t limit) {
    const uint32_t start = host.Now();
    while (form.State.MovieTag != 0 && host.Now() - start < limit) host.Run(10);
    return host.Now() - start;
  }
  bool HasProblemStartingWith(const std::string& prefix) const {
    for (const std::string& p : form.Problems) {
      if (p.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  TempFolder folder;
  HeadlessHost host;
  RecordingForm form{host, folder.path()};
};

TEST(MovieGameTest, FramesShowInShotsAndTheSoundIsHeardThroughTheMixer) {
  TempFolder game;
  WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", "*movie op.avi\nafter\\\n"}});
  game.Touch("gz_gra.gmz");
  Make(game.path() / "op.avi", Bands({kRed, kGreen, kBlue}, 3.0));

  const std::string wav = (game.path() / "heard.wav").string();
  const std::vector<std::pair<int, Colour>> shots = {{500, kRed}, {1500, kGreen}, {2500, kBlue}, {3600, {0, 0, 0}}};
  std::vector<std::string> args = {"--headless", game.path().string(), "--time-limit", "4000", "--audio-out", wav, "--quiet"};
  for (const auto& [at, colour] : shots) {
    args.push_back("--shot-at");
    args.push_back(std::to_string(at) + ":" + (game.path() / ("at" + std::to_string(at) + ".png")).string());
  }
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine(args, &cl, &error)) << error;
  ASSERT_EQ(RunHeadless(cl, cl.gameDir), ExitCode::Ok);

  for (const auto& [at, colour] : shots) {
    RgbaImage shot;
    ASSERT_TRUE(ReadPng((game.path() / ("at" + std::to_string(at) + ".png")).string(), shot, &error)) << error;
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    for (const auto& [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}}) {  // the whole stage is covered
      const uint8_t* rgba = &shot.pixels[(size_t(y) * 800 + x) * 4];
      const uint8_t bgr[3] = {rgba[2], rgba[1], rgba[0]};
      EXPECT_TRUE(Near(bgr, colour)) << at << " ms at " << x << "," << y << ": " << int(rgba[0]) << " "
                                     << int(rgba[1]) << " " << int(rgba[2]);
    }
  }
  WavSound heard;
  ASSERT_TRUE(ReadWavFile(wav, &heard, &error)) << error;
  EXPECT_GT(ToneLevel(heard, 0.2, 2.8, 440), 0.1);
  EXPECT_LT(ToneLevel(heard, 3.3, 4.0, 440), 0.01);  // it ends with the movie
}

TEST_F(MovieTest, AClickEndsItOnlyOnceTheCountdownHasRunDown) {
  Make(folder.path() / "op.avi", Bands({kRed, kGreen}, 4.0, 0));
  Start("*movie op.avi\n!V001=1\nafter\\\n");
  host.Run(60);
  ASSERT_EQ(form.State.MovieTag, 20 - 1);  // one tick has passed
  EXPECT_EQ(form.State.Busy, 1);
  host.Run(400);
  form.PBMouseDown(MouseButton::Left, 10, 10);  // too early: the countdown still runs
  form.PBMouseUp(MouseButton::Left, 10, 10);
  form.FormKeyPress('\r');                      // a key's click never reaches the movie
  host.Run(700);
  EXPECT_NE(form.State.MovieTag, 0);
  EXPECT_EQ(form.Banks.V(1), 0);  // the script stands still meanwhile

  ASSERT_EQ(form.State.MovieTag, 1);
  form.PBMouseDown(MouseButton::Left, 10, 10);
  EXPECT_EQ(form.State.MovieTag, 0);
  EXPECT_EQ(form.State.Busy, 0);
  host.Run(100);
  EXPECT_EQ(form.Banks.V(1), 1);  // and then goes on
  EXPECT_FALSE(Near(host.WindowImage().Row(300) + 400 * 3, kGreen));  // the stage is back
}

TEST_F(MovieTest, MenusAreLockedWhileItPlaysAndFollowTheGamesRulesAfterIt) {
  Make(folder.path() / "op.avi", Bands({kRed}, 1.0, 0));
  Start("!S000=1\n*movie op.avi\nafter\\\n");
  host.Run(200);
  ASSERT_NE(form.State.MovieTag, 0);
  EXPECT_EQ(form.State.MenuLock, 1);
  for (const char* item : {"N20", "N21", "N8", "SpeedButton3", "SpeedButton4"}) {
    EXPECT_FALSE(form.Menus.Available(item)) << item;
  }
  RunUntilMovieEnds(3000);
  EXPECT_EQ(form.State.MenuLock, 0);
  // The game allows loading only: saving stays off after the movie.
  for (const char* item : {"N21", "N8", "N10", "SpeedButton3"}) EXPECT_FALSE(form.Menus.Available(item)) << item;
  for (const char* item : {"N20", "N5", "SpeedButton4"}) EXPECT_TRUE(form.Menus.Available(item)) << item;
}

TEST_F(MovieTest, ASlowDecoderShowsFewerFramesAndStillEndsOnTime) {
  Make(folder.path() / "op.avi", Bands({kRed, kGreen, kBlue}, 3.0, 0));  // period 100 ms
  form.Movie.AfterFrameDecoded = [&] { host.Sleep(250); };
  Start("*movie op.avi\nafter\\\n");
  ASSERT_NE(form.State.MovieTag, 0);
  const uint32_t took = RunUntilMovieEnds(10000);
  EXPECT_GE(took, 2700u);
  EXPECT_LE(took, 3400u);  // played out at 3 s, noticed within a tick or two
  EXPECT_TRUE(form.Problems.empty());
  EXPECT_GE(form.Movie.FramesSkipped(), 15u);  // about two frames in three
  EXPECT_GE(form.Movie.FramesShown(), 8u);
}

TEST_F(MovieTest, ADamagedMovieEndsWithAProblemLine) {
  Make(folder.path() / "good.mpg", [] {
    MovieRecipe r = Bands({kRed, kBlue}, 3.0, 0);
    r.container = "mpeg";
    return r;
  }());
  std::ifstream in(folder.path() / "good.mpg", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::string scrambled = bytes;
  for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 4000 && i < bytes.size(); ++i) scrambled[i] = char(i * 7);
  folder.Touch("scrambled.mpg", scrambled);
  folder.Touch("text.avi", "this is not a movie at all");
  folder.Touch("empty.avi", "");
  Start("*movie scrambled.mpg\n*movie text.avi\n*movie empty.avi\nafter\\\n");
  RunUntilMovieEnds(5000);
  host.Run(500);
  for (const char* name : {"scrambled.mpg", "text.avi", "empty.avi"}) {
    EXPECT_TRUE(HasProblemStartingWith(std::string("movie ") + name + ": ")) << name;
  }
  EXPECT_EQ(form.State.Busy, 0);
  EXPECT_TRUE(form.WaitingForPlayer());  // the script went on to its page
}

// A player without FFmpeg's libraries skips the movie as it skips a missing file, with the reason.
TEST_F(MovieTest, WithoutTheMovieLibrariesTheMovieIsSkippedWithAProblemLine) {
  Make(folder.path() / "op.avi", Bands({kRed}, 1.0, 0));
  form.Movie.OpenLibraries = [](std::string* error) -> const MovieLibraries* {
    MovieLibraryNames names = BuiltMovieLibraryNames();
    names.avformat = "libglomix-absent.so.1";
    static std::unique_ptr<MovieLibraries> opened;
    opened = OpenMovieLibraries(names, error);
    return opened.get();
  };
  Start("*movie op.avi\n!V001=1\nafter\\\n");
  host.Run(200);
  EXPECT_EQ(form.State.MovieTag, 0);
  EXPECT_EQ(form.State.Busy, 0);
  EXPECT_EQ(form.Banks.V(1), 1);
  EXPECT_TRUE(form.WaitingForPlayer());
  EXPECT_TRUE(HasProblemStartingWith("movie op.avi: the movie libraries cannot be loaded (libglomix-absent.so.1"));
  EXPECT_FALSE(Near(host.WindowImage().Row(300) + 400 * 3, kRed));
}

TEST_F(MovieTest, APathLeadingOutOfTheGameFolderIsRefused) {
  TempFolder outside;
  Make(outside.path() / "away.avi", Bands({kRed}, 1.0, 0));
  std::filesystem::create_symlink(outside.path() / "away.avi", folder.path() / "link.avi");
  const std::string relative = "../" + outside.path().filename().string() + "/away.avi";
  const std::string absolute = (outside.path() / "away.avi").string();
  // A playlist inside the folder may not fetch a file from outside it either.
  folder.Touch("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + absolute + "\n#EXT-X-ENDLIST\n");
  Start("*movie " + relative + "\n*movie " + absolute + "\n*movie link.avi\n*movie list.m3u8\nafter\\\n");
  RunUntilMovieEnds(3000);
  host.Run(100);
  EXPECT_EQ(form.State.MovieTag, 0);
  EXPECT_TRUE(form.WaitingForPlayer());
  for (const std::string& name : {relative, absolute, std::string("link.avi")}) {
    EXPECT_TRUE(std::find(form.Problems.begin(), form.Problems.end(), "movie " + name) != form.Problems.end()) << name;
  }
  EXPECT_EQ(form.Movie.FramesShown(), 0u);
  EXPECT_FALSE(Near(host.WindowImage().Row(300) + 400 * 3, kRed));
}

}  // namespace
}  // namespace glomix::testing
