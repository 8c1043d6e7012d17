// Looking back during play on the headless host, driven by the runner's input: the text backlog
// opened by the wheel and scrolled by its bar and the wheel, a voice replayed from its line and
// heard in the recorded sound, the page review stepped back two pages and closed on the same
// stage, and the panic picture shown and removed. The quick-button bar stands in the window
// throughout.
//
// Golden frames live in tests/golden/backlog_play.txt as hashes. To rewrite them after a
// deliberate change run
//   GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='BacklogPlay*'
// and add GLOMIX_GOLDEN_PNG_DIR=/some/folder to look at the frames.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

#include "app/command_line.h"
#include "archive_files.h"
#include "archive_writer.h"
#include "audio/wav_file.h"
#include "audio_test_util.h"
#include "gfx/png_file.h"
#include "platform/headless/headless_runner.h"
#include "platform/text_encoding.h"
#include "golden_frames.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/backlog_play.txt");
constexpr uint32_t kRate = 22050;
constexpr double kVoiceHz = 1500;

const char kConfig[] =
    "TITLE:Look back\nTXW_OFS_X:20\nTXW_OFS_Y:420\nTXW_SIZE_X:760\nTXW_SIZE_Y:170\nTXW_COLOR_R:0\n"
    "TXW_COLOR_G:0\nTXW_COLOR_B:64\nTXW_ALPHA:160\nFONT_NAME:ＭＳ ゴシック\nFONT_SIZE:22\n"
    "TX_OFS_X:10\nTX_OFS_Y:8\nTX_PITCH_X:12\nTX_PITCH_Y:36\nMOJI_MAX_X:40\nMOJI_MAX_Y:4\n"
    "CLICK_WAIT_OFS_X:740\nCLICK_WAIT_OFS_Y:560\nCLICK_WAIT_SIZE_X:24\nCLICK_WAIT_SIZE_Y:24\n"
    "CLICK_WAIT_PAT:1\nCLICK_WAIT_TIMING:0\n"
    "LOG_WINDOW:40,60,700,560\nLOG_BAR:740,100,760,500\nLOG_BAR_INSIDE:0,20,20,380\n"
    "LOG_BAR_UP:740,100,760,120\nLOG_BAR_DOWN:740,480,760,500\nLOG_FONTSIZE:16\nLOG_PITCH:30\nLOG_LINES:4\n"
    "END\n";

// Nine pages of one line each; the third is voiced, so the line store holds ten records when the
// ninth page waits ("@HELLO" before "Three."). Pages four to seven stand on BG02. S028 lets the
// player hide the window and look back.
const char kMain[] =
    "!S028=1\n*bg BG01\nOne.\\\nTwo.\\\n*cv HELLO\nThree.\\\n*bg BG02\nFour.\\\nFive.\\\nSix.\\\nSeven.\\\n"
    "*bg BG01\nEight.\\\nNine.\\\n";

Surface Gradient(uint8_t tint) {
  Surface s(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      p[0] = uint8_t(tint + x / 8), p[1] = uint8_t(60 + y / 6), p[2] = uint8_t(40 + (x + y) / 16);
    }
  }
  return s;
}

// "sys_qbtn" in three plain bands, opaque between columns 4 and 75.
Surface BarPicture() {
  Surface s(158, 357);
  for (int y = 0; y < 357; ++y) {
    for (int x = 0; x < 158; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      if (x < 78) p[0] = uint8_t(60 + 80 * (y / 119)), p[1] = uint8_t(20 + (y % 119 / 17) * 30), p[2] = 90;
      else std::memset(p, x - 78 >= 4 && x - 78 < 76 ? 255 : 0, 3);
    }
  }
  return s;
}

class BacklogPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteScriptArchive(folder.path() / "gz_data.gmz", {{"_config", Utf8ToSjis(kConfig)}, {"main", MainScript()}});
    WritePictureArchive(folder.path() / "gz_gra.gmz",
                        {{"BG01", Gradient(90)},
                         {"BG02", Gradient(10)},
                         {"sys_tw", OpaqueStacked(760, 170, 96, 32, 16)},
                         {"sys_tw1", Solid(760, 170, 255, 255, 255)},
                         {"sys_qbtn", BarPicture()},
                         {"sys_bl_bar", OpaqueSideBySide(20, 400, 90, 90, 90)},
                         {"sys_bl_cur", OpaqueSideBySide(20, 40, 0, 0, 250)},
                         {"sys_bl_VR1", OpaqueStacked(30, 20, 0, 250, 0)},
                         {"sys_bl_VR2", OpaqueStacked(30, 20, 250, 0, 0)},
                         {"sys_bl_up1", OpaqueSideBySide(20, 20, 0, 200, 200)},
                         {"sys_bl_up2", OpaqueSideBySide(20, 20, 200, 200, 0)},
                         {"sys_bl_down1", OpaqueSideBySide(20, 20, 0, 200, 200)},
                         {"sys_bl_down2", OpaqueSideBySide(20, 20, 200, 200, 0)},
                         {"SP01", Solid(200, 400, 20, 30, 240)},
                         {"MP01", Solid(200, 400, 255, 255, 255)}});
    std::vector<float> voice(size_t(0.3 * kRate));
    for (size_t i = 0; i < voice.size(); ++i) voice[i] = 0.5f * float(std::sin(2 * M_PI * kVoiceHz * double(i) / kRate));
    WriteArchive(folder.path() / "gz_ogg1.gmz", {{"HELLO", EncodeOgg(voice, 1, kRate)}});
    wavPath = (folder.path() / "heard.wav").string();
    ASSERT_TRUE(host.SetAudioOut(wavPath));
    StartEngine(host, form);
    form.Banks.S(28) = 1;
  }
  virtual std::string MainScript() const { return kMain; }

  // Runs the input commands, then lets `ms` more pass.
  void Send(std::vector<InputCommand> commands, uint32_t ms = 100) {
    host.SetInput(std::move(commands));
    host.Run(ms);
  }
  static InputCommand Mouse(InputCommand::Kind kind, int x, int y) {
    InputCommand c;
    c.kind = kind, c.a = x, c.b = y, c.hasPosition = true;
    return c;
  }
  static InputCommand Wheel(int notches) {
    InputCommand c;
    c.kind = InputCommand::Wheel, c.a = notches;
    return c;
  }
  void Frame(const std::string& name) { golden.Add(name, host.WindowImage()); }
  void Frame(const std::string& name, const Surface& shown) { golden.Add(name, shown); }
  void CheckGolden() { golden.Check(); }
  // Clicks through the pages until the ninth waits.
  void PlayToTheLastPage() {
    for (int click = 0; click < 20; ++click) {
      for (int t = 0; t < 3000 && form.State.WaitState == 0; t += 20) host.Run(20);
      if (PageTextUtf8(form.TextWindow, false).find("Nine.") != std::string::npos) break;
      Send({Mouse(InputCommand::Click, 300, 200)}, 50);
    }
    ASSERT_EQ(form.State.WaitState, 1);
    ASSERT_NE(PageTextUtf8(form.TextWindow, false).find("Nine."), std::string::npos);
  }

  TempFolder settings, folder;
  ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", settings.path().string()};
  HeadlessHost host;
  TForm1 form{host, folder.path()};
  std::string wavPath;
  GoldenFrames golden{kGoldenFile, "# name, FNV-1a 64 of the window's BGR bytes. Rewritten by the BacklogPlay tests with\n"
                                   "# GLOMIX_UPDATE_GOLDEN=1.\n"};
};

TEST_F(BacklogPlayTest, TheWheelOpensTheBacklogWhichScrollsByBarAndWheelAndReplaysAVoice) {
  host.Run(300);
  PlayToTheLastPage();
  ASSERT_EQ(form.Script.BacklogCount, 10);
  Frame("play_last_page");
  const Surface before = form.StageSurface;

  form.Settings.WHEEL_MODE = 1;
  Send({Wheel(1)});
  ASSERT_EQ(form.State.BacklogOpen, 1);
  // Ten records, four lines: the offset runs from 0 (the newest at the bottom) to 6; the thumb
  // stands at the bottom of its track (100 + 20 + travel 320) at 0 and at the top at 6.
  EXPECT_EQ(form.Backlog.Offset(), 0);
  EXPECT_EQ(form.Backlog.ThumbY(), 440);
  Frame("backlog_opened");
  Send({Wheel(1)});
  EXPECT_EQ(form.Backlog.Offset(), 4);
  Send({Wheel(1)});
  EXPECT_EQ(form.Backlog.Offset(), 6);
  EXPECT_EQ(form.Backlog.ThumbY(), 120);
  Frame("backlog_oldest");
  const Surface oldest = host.WindowImage();
  Send({Wheel(-1)});
  EXPECT_EQ(form.Backlog.Offset(), 2);
  Send({Mouse(InputCommand::Click, 750, 110)});  // the up button: two older
  EXPECT_EQ(form.Backlog.Offset(), 4);
  Send({Mouse(InputCommand::Click, 750, 490)});  // the down button: two newer
  EXPECT_EQ(form.Backlog.Offset(), 2);
  Send({Mouse(InputCommand::Click, 750, 440)});  // the bottom of the track: the newest
  EXPECT_EQ(form.Backlog.Offset(), 0);
  Send({Wheel(1)});
  ASSERT_EQ(form.Backlog.Offset(), 4);
  // The voice record in the top row shows no replay button.
  EXPECT_EQ(form.Backlog.RowVoice(0), "");
  Send({Wheel(1)});
  ASSERT_EQ(form.Backlog.Offset(), 6);
  // Records 0-3 show: "One.", "Two.", "@HELLO" in row 2 with its replay button, "Three.".
  EXPECT_EQ(form.Backlog.RowVoice(2), "HELLO");
  // Scrolled away and back to the oldest records: the same picture again.
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(oldest));
  const double replayAt = host.Now() / 1000.0;
  Send({Mouse(InputCommand::Click, 50, 60 + 2 * 30 + 5)}, 600);

  // The right button closes it on the stage as it was.
  Send({Mouse(InputCommand::RightClick, 300, 200)});
  EXPECT_EQ(form.State.BacklogOpen, 0);
  EXPECT_EQ(form.StageSurface.pixels, before.pixels);
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(before));

  ASSERT_TRUE(host.FinishAudioOut());
  WavSound wav;
  std::string error;
  ASSERT_TRUE(ReadWavFile(wavPath, &wav, &error)) << error;
  EXPECT_LT(ToneLevel(wav, replayAt - 1.0, replayAt, kVoiceHz), 0.01);        // silent before the click
  EXPECT_GT(ToneLevel(wav, replayAt, replayAt + 0.3, kVoiceHz), 0.05);         // the voice again
  CheckGolden();
}

TEST_F(BacklogPlayTest, PageReviewStepsBackTwoPagesAndClosesOnTheSameStage) {
  host.Run(300);
  PlayToTheLastPage();
  const Surface before = form.StageSurface;
  const Surface shownBefore = host.WindowImage();
  form.Settings.WHEEL_MODE = 0;
  Send({Wheel(1)});
  ASSERT_EQ(form.State.ScreenMode, Screen::PageReview);
  Frame("review_one_back");
  Send({Wheel(1)});
  EXPECT_EQ(form.Review.Depth, 3);
  Frame("review_two_back");
  // Page eight stands on BG01, page seven on BG02: the review shows each page's own scene.
  EXPECT_EQ(At(form.SceneSurface, 10, 10).b, uint8_t(10 + 1));
  Send({Wheel(-1)});
  Send({Wheel(-1)}, 1000);
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  EXPECT_EQ(form.StageSurface.pixels, before.pixels);
  EXPECT_EQ(host.WindowImage().pixels, shownBefore.pixels);
  CheckGolden();
}

// A sprite comes after the second page, at a place the script chose, and the script sleeps until
// a click: the newest kept page has neither, yet closing the review brings back the stage as it was.
class ReviewAfterASpriteTest : public BacklogPlayTest {
 protected:
  std::string MainScript() const override {
    return "!S028=1\n*bg BG01\nOne.\\\nTwo.\\\n!S080=300\n*spr SP01\n*sleep 0\nThree.\\\n";
  }
};

TEST_F(ReviewAfterASpriteTest, ClosingTheReviewKeepsASpriteShownSinceTheLastPage) {
  for (int click = 0; click < 5 && form.State.SleepCount != -1; ++click) {
    for (int t = 0; t < 3000 && form.State.WaitState == 0 && form.State.SleepCount != -1; t += 20) host.Run(20);
    if (form.State.SleepCount != -1) Send({Mouse(InputCommand::Click, 300, 200)}, 50);
  }
  ASSERT_EQ(form.State.SleepCount, -1);
  host.Run(500);
  ASSERT_EQ(form.Stage.SpriteSetText, "SP01");
  const Surface before = form.StageSurface;
  // The sprite (200 wide) stands centred on x 300 across the stage's middle row.
  auto spriteColumns = [](const Surface& s) {
    std::vector<int> columns;
    for (int x = 0; x < 800; ++x) {
      const Pixel p = At(s, x, 300);
      if (std::abs(p.b - 20) <= 1 && std::abs(p.g - 30) <= 1 && std::abs(p.r - 240) <= 1) columns.push_back(x);
    }
    return columns;
  };
  const std::vector<int> shown = spriteColumns(before);
  ASSERT_EQ(shown.size(), 200u);
  ASSERT_EQ(shown.front(), 200);
  form.Settings.WHEEL_MODE = 0;
  Send({Wheel(1)});
  ASSERT_EQ(form.State.ScreenMode, Screen::PageReview);
  EXPECT_EQ(form.Stage.SpriteSetText, "");  // the kept page has no sprite
  Send({Wheel(-1)}, 1000);
  ASSERT_EQ(form.State.ScreenMode, Screen::Play);
  EXPECT_EQ(form.Stage.SpriteSetText, "SP01");  // what a save writes
  EXPECT_EQ(form.Banks.S(80), 300);
  EXPECT_EQ(spriteColumns(form.StageSurface), shown);
  EXPECT_EQ(form.StageSurface.pixels, before.pixels);
}

TEST_F(BacklogPlayTest, ThePanicPictureCoversTheGameUntilAClick) {
  host.Run(300);
  PlayToTheLastPage();
  Surface panic(800, 600);
  panic.Fill(200, 100, 50);
  ASSERT_TRUE(WriteBmp24((folder.path() / "panic.bmp").string(), panic));
  const Surface before = host.WindowImage();
  form.Settings.RC_MODE = 4;
  Send({Mouse(InputCommand::RightClick, 300, 200)});
  ASSERT_EQ(form.State.PanicShown, 1);
  EXPECT_EQ(host.WindowImage().pixels, panic.pixels);
  Send({Mouse(InputCommand::Click, 300, 200)});
  EXPECT_EQ(form.State.PanicShown, 0);
  EXPECT_EQ(form.State.WaitState, 1);  // the click only took the picture away
  EXPECT_EQ(host.WindowImage().pixels, before.pixels);
}

// The same game through the runner's command line: Backspace opens the backlog, the wheel scrolls
// it to the oldest records, a click on the replay button plays the voice again, and the WAV of
// --audio-out has it at the time of the click.
TEST_F(BacklogPlayTest, TheRunnersRecordingHearsAVoiceReplayedFromTheBacklog) {
  std::string input;
  for (int page = 1; page < 9; ++page) input += "wait 700\nclick 300 200\n";  // to page nine at 5600 ms
  input += "wait 700\nkey BackSpace\nwait 100\nwheel 1\nwait 100\nwheel 1\nwait 100\n";
  input += "move 50 125\nclick 50 125\n";  // row 2 ("@HELLO") at 6600 ms
  const std::filesystem::path inputFile = folder.path() / "input.txt", shot = folder.path() / "log.png",
                              dump = folder.path() / "state.json", heard = folder.path() / "runner.wav";
  std::ofstream(inputFile) << input;
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--headless", folder.path().string(), "--input", inputFile.string(), "--time-limit",
                                "7600", "--audio-out", heard.string(), "--shot-at", "6550:" + shot.string(),
                                "--dump-state", dump.string(), "--quiet"},
                               &cl, &error))
      << error;
  ASSERT_EQ(RunHeadless(cl, cl.gameDir), ExitCode::Ok);

  std::ifstream in(dump);
  const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(json.find("\"BacklogOpen\":1"), std::string::npos);
  EXPECT_NE(json.find("\"backlogOffset\":6"), std::string::npos);  // scrolled to the oldest records
  RgbaImage image;
  ASSERT_TRUE(ReadPng(shot.string(), image));
  Surface shown(image.width, image.height);
  for (int i = 0; i < image.width * image.height; ++i) {
    shown.pixels[i * 3] = image.pixels[i * 4 + 2], shown.pixels[i * 3 + 1] = image.pixels[i * 4 + 1];
    shown.pixels[i * 3 + 2] = image.pixels[i * 4];
  }
  // The runner's frame is the in-process one: both tests check the one golden line.
  Frame("backlog_oldest", shown);

  WavSound wav;
  ASSERT_TRUE(ReadWavFile(heard, &wav, &error)) << error;
  EXPECT_NEAR(double(wav.Samples.size() / 2) / wav.Rate, 7.6, 0.01);
  EXPECT_LT(ToneLevel(wav, 5.6, 6.6, kVoiceHz), 0.01);   // the first playing ended long before
  EXPECT_GT(ToneLevel(wav, 6.6, 6.9, kVoiceHz), 0.05);   // heard again from the click on
  CheckGolden();
}

}  // namespace
}  // namespace glomix::testing
