// The text backlog over the darkened scene: scrolling by the buttons (with the held-button
// repeat), the thumb and the wheel, voice replay from a record, closing back to the same stage;
// and the panic picture.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "app/form1.h"
#include "data/game_config.h"
#include "stage_test_util.h"

namespace glomix {
namespace {

using testing::Pictures;
using testing::Solid;

struct BacklogForm : TForm1 {
  using TForm1::TForm1;
  using TForm1::BacklogClick;
  using TForm1::BacklogMove;
  using TForm1::BacklogRelease;
  using TForm1::BacklogScroll;
  using TForm1::BacklogScrollRepeat;
  using TForm1::CloseBacklog;
  using TForm1::HidePanic;
  using TForm1::OpenBacklog;
  using TForm1::ShowPanic;
  std::vector<std::string> voices;
  void PlayVoice(const std::string& name) override { voices.push_back(name); }
};

class BacklogScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteScriptArchive(folder.path() / "gz_data.gmz", {{"main", "*sleep 1\n"}});
    testing::WritePictureArchive(folder.path() / "gz_gra.gmz",
                                 {{"sys_bl_bar", testing::OpaqueSideBySide(20, 400, 90, 90, 90)},
                                  {"sys_bl_cur", testing::OpaqueSideBySide(20, 40, 0, 0, 250)},
                                  {"sys_bl_VR1", testing::OpaqueStacked(30, 20, 0, 250, 0)},
                                  {"sys_bl_VR2", testing::OpaqueStacked(30, 20, 250, 0, 0)},
                                  {"sys_bl_up1", testing::OpaqueSideBySide(20, 20, 0, 200, 200)},
                                  {"sys_bl_up2", testing::OpaqueSideBySide(20, 20, 200, 200, 0)},
                                  {"sys_bl_down1", testing::OpaqueSideBySide(20, 20, 0, 200, 200)},
                                  {"sys_bl_down2", testing::OpaqueSideBySide(20, 20, 200, 200, 0)}});
    testing::StartEngine(host, form);
    Config& c = form.Config;
    c.LOG_BAR = {740, 100, 760, 500};
    c.LOG_BAR_INSIDE = {0, 20, 20, 380};  // a track of 360, thumb 40: travel 320
    c.LOG_BAR_UP = {740, 100, 760, 120};
    c.LOG_BAR_DOWN = {740, 480, 760, 500};
    c.LOG_WINDOW = {40, 60, 700, 560};
    c.LOG_FONTSIZE = 16;
    c.LOG_PITCH = 30;
    c.LOG_LINES = 10;
    form.Banks.S(28) = 1;
    form.SceneSurface.Fill(200, 200, 200);
    form.StageSurface.Fill(10, 20, 30);
  }
  using Config = GameConfig;
  // Fills the line store with `count` records "line N", a voice record at every `voiceAt`.
  void Records(int count, int voiceAt = 0) {
    auto& s = form.Script;
    s.BacklogStore.fill(0);
    for (int n = 0; n < count; ++n) {
      const std::string text = voiceAt && n % voiceAt == 0 ? "@V" + std::to_string(n) : "line " + std::to_string(n);
      std::memcpy(s.BacklogStore.data() + n * kBacklogRecordSize, text.data(), text.size());
    }
    s.BacklogCount = count;
  }

  testing::TempFolder folder;
  HeadlessHost host;
  BacklogForm form{host, folder.path()};
};

TEST_F(BacklogScreenTest, TheThumbRunsTheWholeTrackOverTheWholeList) {
  Records(150);
  form.OpenBacklog();
  ASSERT_EQ(form.State.BacklogOpen, 1);
  EXPECT_EQ(form.Backlog.ThumbY(), 100 + 20 + 320);  // the newest lines: the thumb at the bottom
  form.BacklogScroll(+1);
  EXPECT_EQ(form.Backlog.Offset(), 4);
  EXPECT_EQ(form.Backlog.ThumbY(), 100 + 20 + 320 - 4 * 320 / 140);
  // Dragging the thumb to the top of its track shows the oldest lines.
  form.BacklogClick(745, 125);
  form.BacklogMove(745, 50);
  EXPECT_EQ(form.Backlog.Offset(), 140);
  EXPECT_EQ(form.Backlog.ThumbY(), 120);
  form.BacklogRelease(745, 50);
  form.BacklogScroll(+1);
  EXPECT_EQ(form.Backlog.Offset(), 140);  // no further than the oldest
  form.BacklogScroll(-1);
  EXPECT_EQ(form.Backlog.Offset(), 136);
}

TEST_F(BacklogScreenTest, AHeldButtonRepeatsAfterTwelvePassesThenEveryFive) {
  Records(150);
  form.OpenBacklog();
  form.BacklogClick(750, 110);  // the up button
  EXPECT_EQ(form.Backlog.Offset(), 2);
  std::vector<int> offsets;
  for (int pass = 1; pass <= 22; ++pass) {
    form.BacklogScrollRepeat();
    offsets.push_back(form.Backlog.Offset());
  }
  EXPECT_EQ(offsets[10], 2);  // pass 11
  EXPECT_EQ(offsets[11], 4);  // pass 12: the first repeat
  EXPECT_EQ(offsets[15], 4);
  EXPECT_EQ(offsets[16], 6);  // then every 5 passes
  EXPECT_EQ(offsets[21], 8);
  form.BacklogRelease(750, 110);
  form.BacklogScrollRepeat();
  EXPECT_EQ(form.Backlog.Offset(), 8);
}

TEST_F(BacklogScreenTest, VoicedRowsReplayTheirVoiceButNotInTheTopRow) {
  Records(10, 3);  // voices at records 0, 3, 6, 9
  form.OpenBacklog();
  EXPECT_EQ(form.Backlog.RowVoice(0), "");  // a voice record at the top shows nothing
  EXPECT_EQ(form.Backlog.RowVoice(3), "V3");
  form.BacklogClick(45, 60 + 3 * 30 + 5);
  form.BacklogClick(45, 60 + 1 * 30 + 5);  // a row of text: nothing
  form.State.SkipActive = 1;
  form.BacklogClick(45, 60 + 6 * 30 + 5);  // nothing while skipping
  EXPECT_EQ(form.voices, std::vector<std::string>{"V3"});
}

TEST_F(BacklogScreenTest, ClosingPutsTheStageBackAndAMissingLayoutNeverDividesByZero) {
  Records(150);
  const std::vector<uint8_t> before = form.StageSurface.pixels;
  form.OpenBacklog();
  EXPECT_NE(form.StageSurface.pixels, before);
  EXPECT_EQ(form.State.MenuLock, 1);
  form.CloseBacklog();
  EXPECT_EQ(form.StageSurface.pixels, before);
  EXPECT_EQ(host.WindowImage().pixels, before);
  EXPECT_EQ(form.State.BacklogOpen, 0);
  EXPECT_EQ(form.State.MenuLock, 0);

  // No LOG_ keys at all, and a thumb taller than its track: the list opens, nothing divides by 0.
  form.Config.LOG_BAR_INSIDE = {0, 0, 0, 0};
  form.Config.LOG_PITCH = 0;
  form.OpenBacklog();
  form.BacklogClick(740, 100);
  form.BacklogMove(740, 300);
  form.BacklogClick(45, 100);
  form.CloseBacklog();
  EXPECT_EQ(form.StageSurface.pixels, before);

  form.Banks.S(28) = 0;  // the game forbids the backlog
  form.OpenBacklog();
  EXPECT_EQ(form.State.BacklogOpen, 0);
}

// LOG_ keys at the ends of the integer range, read as a game's configuration would give them:
// the list opens, scrolls and closes on the stage it covered.
TEST_F(BacklogScreenTest, ExtremeLayoutValuesOpenScrollAndClose) {
  for (const char* line : {"LOG_BAR:2147483647,-2147483648,2147483647,2147483647",
                           "LOG_BAR_INSIDE:-2147483648,2147483647,-2147483648,2147483647",
                           "LOG_BAR_UP:-2147483648,-2147483648,2147483647,2147483647",
                           "LOG_WINDOW:2147483647,2147483647,2147483647,2147483647",
                           "LOG_LINES:-2147483648", "LOG_PITCH:2147483647", "LOG_FONTSIZE:2147483647"}) {
    ApplyConfigLine(line, &form.Config, nullptr);
  }
  Records(150, 7);
  const std::vector<uint8_t> before = form.StageSurface.pixels;
  form.OpenBacklog();
  ASSERT_EQ(form.State.BacklogOpen, 1);
  for (auto [x, y] : {std::pair{0, 0}, {799, 599}, {400, 300}}) {
    form.BacklogMove(x, y);
    form.BacklogClick(x, y);
    form.BacklogMove(x, y + 1);
    form.BacklogRelease(x, y + 1);
  }
  form.BacklogScroll(1);
  form.BacklogScroll(-1);
  form.CloseBacklog();
  EXPECT_EQ(form.State.BacklogOpen, 0);
  EXPECT_EQ(form.StageSurface.pixels, before);
}

TEST_F(BacklogScreenTest, ThePanicPictureCoversTheGameUntilAClick) {
  const std::vector<uint8_t> before = form.StageSurface.pixels;
  form.ShowPanic();  // no panic.bmp: a black stage
  EXPECT_EQ(form.State.PanicShown, 1);
  EXPECT_EQ(form.State.Busy, 1);
  EXPECT_EQ(testing::At(host.WindowImage(), 400, 300), (testing::Pixel{0, 0, 0}));
  form.PBMouseDown(MouseButton::Left, 10, 10);  // any click
  EXPECT_EQ(form.State.PanicShown, 0);
  EXPECT_EQ(form.State.Busy, 0);
  EXPECT_EQ(form.StageSurface.pixels, before);

  // A 24-bit BMP beside the game, smaller than the stage: shown at the top left, black beyond.
  Surface picture = Solid(100, 50, 0, 0, 255);
  std::vector<uint8_t> bmp(54 + 100 * 3 * 50);
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) bmp[at + i] = uint8_t(v >> (8 * i)); };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(2, uint32_t(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 100);
  put32(22, 50);
  bmp[26] = 1, bmp[28] = 24;
  std::memcpy(bmp.data() + 54, picture.pixels.data(), picture.pixels.size());
  std::ofstream(folder.path() / "panic.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
  form.ShowPanic();
  EXPECT_EQ(testing::At(host.WindowImage(), 50, 25), (testing::Pixel{0, 0, 255}));
  EXPECT_EQ(testing::At(host.WindowImage(), 150, 25), (testing::Pixel{0, 0, 0}));
  form.HidePanic();
  EXPECT_EQ(host.WindowImage().pixels, before);
}

}  // namespace
}  // namespace glomix

namespace glomix {
namespace {

// Pages are kept as they end: their text, the stage, the layout and their voices; a page waiting
// at a line wait is kept provisionally and its end takes its place.
TEST(PageHistory, PagesAreKeptAsTheyEndAndALineWaitIsProvisional) {
  testing::TempFolder folder;
  HeadlessHost host;
  testing::RecordingForm form{host, folder.path()};
  testing::WriteScriptArchive(folder.path() / "gz_data.gmz",
                              {{"main", "*bg BG01\n*cv V1\n\x88\xEA\\\n\x93\xF1\n=\n\x91\xB1\\\n\x8E\x4F\\\n"}});  // 一 二 続 三
  folder.Touch("gz_gra.gmz");
  form.fakeScripts = false;
  testing::StartEngine(host, form);
  const PageSnapshots& pages = form.Saves.Pages;
  auto clickAndRun = [&] {
    form.ClickAtLastMouse(MouseButton::Left);
    host.Run(host.Now() + 500);
  };
  host.Run(500);
  ASSERT_EQ(form.State.WaitState, 1);  // the first page ended
  EXPECT_EQ(pages.Count, 1);
  EXPECT_EQ(form.Banks.S(39), 0);
  EXPECT_STREQ(pages.StageText.data(), "BG01,");
  EXPECT_STREQ(pages.VoiceNames.data(), "V1 ");
  EXPECT_TRUE(form.Script.PageVoiceNames.empty());
  EXPECT_NE(std::string(reinterpret_cast<const char*>(pages.Text.data()), kPageTextBytes).find("\x88\xEA"), std::string::npos);

  clickAndRun();
  ASSERT_EQ(form.State.WaitState, 2);  // the line wait: kept where the next page will stand
  EXPECT_EQ(pages.Count, 1);
  EXPECT_EQ(form.Banks.S(39), 1);
  const std::string provisional(reinterpret_cast<const char*>(pages.Text.data()) + kPageTextBytes, kPageTextBytes);
  EXPECT_NE(provisional.find("\x93\xF1"), std::string::npos);
  EXPECT_EQ(provisional.find("\x91\xB1"), std::string::npos);

  clickAndRun();
  ASSERT_EQ(form.State.WaitState, 1);  // the page's end replaces it
  EXPECT_EQ(pages.Count, 2);
  EXPECT_EQ(form.Banks.S(39), 0);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(pages.Text.data()) + kPageTextBytes, kPageTextBytes).find("\x91\xB1"), std::string::npos);
  EXPECT_STREQ(pages.VoiceNames.data() + kSnapshotVoiceNamesSize, "");
}

}  // namespace
}  // namespace glomix
