// Proportional text (`PROPORTIONAL:1`) wherever a page is shown: typed, redrawn after a load,
// looked back at in the page review and listed in the backlog. A UTF-8 game with accented Latin
// and a line whose last word is carried to the next line.
//
// Golden frames live in tests/golden/proportional_layout.txt as hashes. To rewrite them after a
// deliberate change run
//   GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='ProportionalLayout*'
// and add GLOMIX_GOLDEN_PNG_DIR=/some/folder to look at the frames.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "golden_frames.h"
#include "stage_test_util.h"
#include "text/text_shaper.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/proportional_layout.txt");

// Lines of 40 pitches of 12 pixels; the backlog's lines at 16 points. Both speakers' names are
// yellow, as the page review draws every name.
const char kConfig[] =
    "TITLE:Proportional\nENCODING:UTF-8\nTXW_OFS_X:20\nTXW_OFS_Y:420\nTXW_SIZE_X:760\nTXW_SIZE_Y:170\n"
    "TXW_COLOR_R:0\nTXW_COLOR_G:0\nTXW_COLOR_B:64\nTXW_ALPHA:160\nFONT_NAME:IPAPGothic\nFONT_SIZE:22\n"
    "TX_OFS_X:10\nTX_OFS_Y:8\nTX_PITCH_X:12\nTX_PITCH_Y:36\nMOJI_MAX_X:40\nMOJI_MAX_Y:4\n"
    "NP_OFS_X:30\nNP_OFS_Y:380\nNP_SZ_X:200\nNP_SZ_Y:40\nPROPORTIONAL:1\n"
    "LOG_WINDOW:40,60,700,560\nLOG_FONTSIZE:16\nLOG_PITCH:30\nLOG_LINES:8\n"
    "NAME:1,Zoë,GG0\nNAME:2,Léa,GG0\nEND\n";

const std::string kFirstLine = "À bientôt, Zoë ! Ça va très bien, Léa ?";  // "Léa ?" goes on a line of its own
const std::string kCarriedWord = "anticonstitutionnellement";

// Two pages. The first is typed in yellow (colour 4), as the page review draws every earlier page,
// so the review of it can be compared with it pixel for pixel.
const std::string kMain = "!S028=1\n*bg BG01\n>Zoë\n[col 4]" + kFirstLine +
                          "\nÉlodie répondit : « C'est " + kCarriedWord + " ! »\\\n>Léa\nNous verrons demain.\\\n";

class ProportionalLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteScriptArchive(folder.path() / "gz_data.gmz", {{"_config", kConfig}, {"main", kMain}});
    Surface background(800, 600);
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        uint8_t* p = background.Row(y) + x * 3;
        p[0] = uint8_t(90 + x / 8), p[1] = uint8_t(60 + y / 6), p[2] = uint8_t(40 + (x + y) / 16);
      }
    }
    WritePictureArchive(folder.path() / "gz_gra.gmz",
                        {{"BG01", background},
                         {"sys_tw", OpaqueStacked(760, 170, 96, 32, 16)},
                         {"sys_tw1", Solid(760, 170, 255, 255, 255)},
                         {"sys_np", OpaqueStacked(200, 40, 40, 40, 120)}});
    form.SaveDirOverride = saves.path();
    StartEngine(host, form);
    form.Banks.S(28) = 1;
    ASSERT_NE(form.Glyphs.FaceFamily().find("IPAPGothic"), std::string::npos) << form.Glyphs.FaceFamily();
  }
  void RunToWait() {
    for (int t = 0; t < 60000 && form.State.WaitState == 0; t += 20) host.Run(20);
    ASSERT_EQ(form.State.WaitState, 1);
  }
  void Send(std::vector<InputCommand> commands, uint32_t ms = 100) {
    host.SetInput(std::move(commands));
    host.Run(ms);
  }
  static InputCommand Wheel() {
    InputCommand c;
    c.kind = InputCommand::Wheel, c.a = 1;
    return c;
  }
  void NextPage() {
    form.ReleaseWait();
    host.Run(40);
    RunToWait();
  }
  std::string Line(int n) const {
    const char* p = reinterpret_cast<const char*>(form.TextWindow.PageText.data() + n * kPageLineBytes);
    std::string s;
    for (int i = 0; i < kPageLineBytes; ++i) s.push_back(p[i] ? p[i] : '_');
    while (!s.empty() && s.back() == '_') s.pop_back();
    return s;
  }
  void Frame(const std::string& name) { golden.Add(name, host.WindowImage()); }

  TempFolder settings, folder, saves;
  ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", settings.path().string()};
  HeadlessHost host;
  TForm1 form{host, folder.path()};
  GoldenFrames golden{kGoldenFile, "# name, FNV-1a 64 of the window's BGR bytes. Rewritten by the ProportionalLayout tests\n"
                                   "# with GLOMIX_UPDATE_GOLDEN=1.\n"};
};

// The typed page, the page after a save and a load (redrawn from its bytes), and the same page in
// the page review are one picture.
TEST_F(ProportionalLayoutTest, RedrawsAndTheReviewShowThePageAsItWasTyped) {
  RunToWait();
  EXPECT_EQ(Line(0), "Zoë");
  EXPECT_EQ(Line(1), "__À bientôt, Zoë ! Ça va très bien, ");
  EXPECT_EQ(Line(2), "__Léa ?");
  EXPECT_EQ(Line(3), "__Élodie répondit : « C'est ");
  EXPECT_EQ(Line(4), "__" + kCarriedWord + " ! »");  // a fourth line of text, one more than MOJI_MAX_Y
  const Surface typed = form.StageSurface;
  Frame("proportional_page");

  ASSERT_TRUE(form.SaveGame(1, true)) << form.SaveProblem();
  NextPage();
  ASSERT_TRUE(form.LoadGame(1, true)) << form.SaveProblem();
  host.Run(100);
  EXPECT_TRUE(form.StageSurface.pixels == typed.pixels) << "the page redrawn after a load differs from the typed one";

  NextPage();  // the second page waits; the review shows the first
  form.Settings.WHEEL_MODE = 0;
  Send({Wheel()});
  ASSERT_EQ(form.State.ScreenMode, Screen::PageReview);
  EXPECT_TRUE(form.StageSurface.pixels == typed.pixels) << "the page review differs from the typed page";
  Frame("proportional_review");
  golden.Check();
}

// The backlog lists each page line as one record; under PROPORTIONAL it stands at the face's
// advances at the backlog's size, so a row ends where the shaper measures it, not where as many
// half-width cells would end.
TEST_F(ProportionalLayoutTest, TheBacklogLaysEachLineOutByMeasuredWidths) {
  RunToWait();
  NextPage();
  form.Settings.WHEEL_MODE = 1;
  Send({Wheel()});
  ASSERT_EQ(form.State.BacklogOpen, 1);
  Frame("proportional_backlog");

  // Each page line is one record, ending where the line ended (row r at y 60 + 30 r).
  const char* records = form.Script.BacklogStore.data();
  const std::string kRecords[] = {"Zoë", "À bientôt, Zoë ! Ça va très bien, ", "Léa ?", "Élodie répondit : « C'est ",
                                  kCarriedWord + " ! »", "Léa", "Nous verrons demain."};
  for (int i = 0; i < static_cast<int>(std::size(kRecords)); ++i) EXPECT_STREQ(records + i * kBacklogRecordSize, kRecords[i].c_str()) << i;
  GlyphRenderer font;
  ASSERT_TRUE(font.OpenFace("IPAPGothic", false));
  font.SetPixelHeight(PixelHeightForPoints(16));
  TextShaper shaper(font);
  const Surface& shown = form.StageSurface;
  struct Row {
    int row;
    std::u32string text;
  } const kRows[] = {{1, U"À bientôt, Zoë ! Ça va très bien,"}, {4, U"anticonstitutionnellement ! »"}};
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.row);
    // The rightmost column whose pixels the row's text changed against the darkened scene beside it.
    int inkEnd = -1;
    for (int y = 60 + 30 * r.row; y < 60 + 30 * r.row + 24; ++y) {
      for (int x = 40; x < 700; ++x) {
        const Pixel p = At(shown, x, y);
        if (p.r > 200 && p.g > 200 && p.b > 200) inkEnd = std::max(inkEnd, x);
      }
    }
    const int measured = shaper.Measure(r.text);
    EXPECT_NEAR(inkEnd, 40 + measured, 4) << "cells would end at " << 40 + 11 * static_cast<int>(r.text.size());
  }
  golden.Check();
}

}  // namespace
}  // namespace glomix::testing
