// The message window and the choices on the headless host: pages in both layouts with a name plate,
// wrapping with the line-start rule, the click-wait mark, a `select` with a hidden case and its
// hover, a `clickmap` with a rectangle and a colour area, `switch`, and the text export.
//
// Golden frames live in tests/golden/text_window.txt as hashes. To rewrite them after a deliberate
// change run
//   GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='TextWindow*'
// and add GLOMIX_GOLDEN_PNG_DIR=/some/folder to look at the frames.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "archive_writer.h"
#include "engine_harness.h"
#include "golden_frames.h"
#include "gfx/picture_encoder.h"
#include "gfx/png_file.h"
#include "platform/text_encoding.h"
#include "player/save_data.h"
#include "script/choices.h"
#include "text/message_window.h"
#include "text/text_shaper.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/text_window.txt");

uint64_t Fnv(const Surface& s) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : s.pixels) h = (h ^ b) * 1099511628211ull;
  return h;
}

Surface Filled(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  Surface s(w, h);
  s.Fill(b, g, r);
  return s;
}

// A picture over its coverage: `image` on top, coverage `alpha` below (rounded corners cut out).
Surface Stacked(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t alpha) {
  Surface s(w, h * 2);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      const bool border = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      p[0] = border ? 255 : b, p[1] = border ? 255 : g, p[2] = border ? 255 : r;
      const bool corner = (x < 4 || x >= w - 4) && (y < 4 || y >= h - 4);
      std::memset(s.Row(h + y) + x * 3, corner ? 0 : (border ? 255 : alpha), 3);
    }
  }
  return s;
}

const char kConfig[] =
    "TITLE:Text\nTXW_OFS_X:20\nTXW_OFS_Y:420\nTXW_SIZE_X:760\nTXW_SIZE_Y:170\nTXW_COLOR_R:0\n"
    "TXW_COLOR_G:0\nTXW_COLOR_B:64\nTXW_ALPHA:160\nTXW_ALPHA2:128\nFONT_NAME:ＭＳ ゴシック\nFONT_SIZE:22\n"
    "TX_OFS_X:10\nTX_OFS_Y:8\nTX_PITCH_X:12\nTX_PITCH_Y:36\nMOJI_MAX_X:56\nMOJI_MAX_Y:5\n"
    "TX2_OFS_X:60\nTX2_OFS_Y:40\nTX2_PITCH_X:12\nTX2_PITCH_Y:36\nMOJI_MAX2_X:56\nMOJI_MAX2_Y:14\n"
    "NP_OFS_X:30\nNP_OFS_Y:380\nNP_SZ_X:200\nNP_SZ_Y:40\nCLICK_WAIT_OFS_X:740\nCLICK_WAIT_OFS_Y:560\n"
    "CLICK_WAIT_SIZE_X:24\nCLICK_WAIT_SIZE_Y:24\nCLICK_WAIT_PAT:4\nCLICK_WAIT_TIMING:0\n"
    "SELECT_Y_POS:240\nSELECT_Y_PITCH:48\nSELECT_EXPAND:20\n"
    "NAME:1,アオイ,8CG\nNAME:2,ユウ,GG0\nEND\n";

class TextWindowTest : public ::testing::Test {
 protected:
  // Packs the game: the configuration, `main` and the "map" table; the system pictures and a
  // background; then starts it.
  // A UTF-8 game (`utf8Game`) keeps the configuration, with `configLines` before its END, and the
  // script as they are written.
  void Start(const std::string& mainUtf8, bool utf8Game = false, const std::string& configLines = "") {
    std::string config = kConfig;
    config.insert(config.rfind("END\n"), configLines);
    auto stored = [&](const std::string& text) { return utf8Game ? text : Utf8ToSjis(text); };
    WriteScriptArchive(folder.path() / "gz_data.gmz",
                       {{"_config", stored(config)},
                        {"main", stored(mainUtf8)},
                        {"map", Utf8ToSjis(":MAP1\n2\n*door,100,100,300,200\n$F00,1\n:END\n")}});
    Surface background(800, 600);
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        uint8_t* p = background.Row(y) + x * 3;
        p[0] = uint8_t(90 + x / 8), p[1] = uint8_t(60 + y / 6), p[2] = uint8_t(40 + (x + y) / 16);
      }
    }
    Surface strip(24 * 4, 48);
    for (int f = 0; f < 4; ++f) {
      for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
          const bool in = std::abs(x - 12) + std::abs(y - 6 - f * 3) < 6;
          uint8_t* p = strip.Row(y) + (f * 24 + x) * 3;
          p[0] = 80, p[1] = 220, p[2] = 255;
          std::memset(strip.Row(24 + y) + (f * 24 + x) * 3, in ? 255 : 0, 3);
        }
      }
    }
    std::vector<gmz::ArchiveEntry> entries;
    auto add = [&](const char* name, const Surface& s) {
      entries.push_back({name, EncodeCompressedPicture(s)});
    };
    add("BG01", background);
    add("SYS_TW", Stacked(760, 170, 96, 32, 16, 160));
    add("SYS_TW1", Filled(760, 170, 255, 255, 255));
    add("SYS_NP", Stacked(200, 40, 40, 40, 120, 200));
    add("SYS_CLICKW", strip);
    add("SYS_SW", Stacked(400, 48, 120, 60, 40, 220));
    add("SYS_SW2", Stacked(400, 48, 40, 120, 220, 230));
    add("SYS_SWW", Stacked(560, 40, 120, 60, 40, 220));
    add("SYS_SWW2", Stacked(560, 40, 40, 120, 220, 230));
    Surface gaiji(24, 24);
    add("SYS_GAIJI", gaiji);
    gmz::Bytes bytes;
    std::string error;
    ASSERT_TRUE(gmz::BuildArchiveBytes(ArchiveLayout::B, entries, &bytes, &error)) << error;
    ASSERT_TRUE(gmz::WriteFileAtomically(folder.path() / "gz_gra.gmz", bytes, &error)) << error;

    form = std::make_unique<TForm1>(host, folder.path());
    host.SetEchoMessages(false);
    host.Attach(form.get());
    form->Random.Seed(1);
    form->RandomSeeded = true;
    form->FormCreate();
    form->Banks.S(28) = 1;
  }
  // Runs until the script waits for a click or a choice (at most `limit` ms).
  void RunToWait(uint32_t limit = 20000) {
    for (uint32_t t = 0; t < limit; t += 50) {
      host.Run(host.Now() + 50);
      if (form->State.WaitState != 0 || form->State.ChoiceKind != 0) return;
    }
  }
  void Click(int x, int y) {
    InputCommand move, click;
    move.kind = InputCommand::Move, move.a = x, move.b = y, move.hasPosition = true;
    click.kind = InputCommand::Click, click.a = x, click.b = y, click.hasPosition = true;
    host.SetInput({move, click});
    host.Run(host.Now() + 400);
  }
  void Move(int x, int y) {
    InputCommand move;
    move.kind = InputCommand::Move, move.a = x, move.b = y, move.hasPosition = true;
    host.SetInput({move});
    host.Run(host.Now() + 60);
  }
  std::string PageUtf8() const { return PageTextUtf8(form->TextWindow, form->Banks.S(160) == 1); }
  std::string Line(int n) const {
    const char* p = reinterpret_cast<const char*>(form->TextWindow.PageText.data() + n * kPageLineBytes);
    std::string s;
    for (int i = 0; i < kPageLineBytes; ++i) s.push_back(p[i] ? p[i] : '_');
    while (!s.empty() && s.back() == '_') s.pop_back();
    return GameTextToUtf8(form->Config.ENCODING, s);
  }
  // Notes the window under `name` for the golden file.
  void Frame(const std::string& name) { golden.Add(name, host.WindowImage()); }
  void CheckGolden() { golden.Check(); }

  TempFolder folder;
  HeadlessHost host;
  std::unique_ptr<TForm1> form;
  GoldenFrames golden{kGoldenFile, "# name, FNV-1a 64 of the window's BGR bytes. Rewritten by the TextWindow tests with\n"
                                   "# GLOMIX_UPDATE_GOLDEN=1.\n"};
};

TEST_F(TextWindowTest, AdventurePageWithNamePlateAndClickMark) {
  Start("*bg BG01\n>アオイ\n「あいうえお、漢字とASCII text 123。[col 2]赤[col 0]い字も」\n"
        "二行目の文章です。\\\n");
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  EXPECT_EQ(Line(0), "アオイ");
  EXPECT_EQ(Line(1), "「あいうえお、漢字とASCII text 123。赤い字も」");  // not indented
  EXPECT_EQ(Line(2), "__二行目の文章です。");                          // indented one place
  // The colour index of each character is kept for redraws: the red character has index 2.
  const int red = 1 * kPageLineBytes + static_cast<int>(Utf8ToSjis("「あいうえお、漢字とASCII text 123。").size());
  EXPECT_EQ(form->TextWindow.PageColors[red], 2);
  EXPECT_EQ(form->TextWindow.PageColors[red + 2], 0);
  // The speaker's colour (8, C, G: red 128, green 192, blue 255) is the default colour meanwhile.
  EXPECT_EQ(static_cast<uint32_t>(form->Banks.S(37)), 0xFFC080u);
  // The stage never holds the mark; the window shows it at its place.
  Surface stageMark(24, 24), shownMark(24, 24);
  for (int y = 0; y < 24; ++y) {
    std::memcpy(stageMark.Row(y), form->StageSurface.Row(560 + y) + 740 * 3, 72);
    std::memcpy(shownMark.Row(y), host.WindowImage().Row(560 + y) + 740 * 3, 72);
  }
  EXPECT_NE(stageMark.pixels, shownMark.pixels);
  Frame("adventure_page");
  // A later mark frame differs; after the click the page is cleared and the plate gone.
  host.Run(host.Now() + 55);
  Frame("click_mark_next");
  Click(400, 300);
  EXPECT_EQ(form->TextWindow.PageEmpty, 1);
  CheckGolden();
}

TEST_F(TextWindowTest, NovelPage) {
  Start("*bg BG01\n*mode 1\n>ユウ\n漢字とかなとASCIIの混じった頁です。\n二行目。\\\n");
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  EXPECT_EQ(Line(0), "ユウ");  // the name is typed as text, on a line of its own
  EXPECT_EQ(Line(1), "漢字とかなとASCIIの混じった頁です。");  // no indent in this layout
  EXPECT_EQ(Line(2), "二行目。");
  Frame("novel_page");
  CheckGolden();
}

TEST_F(TextWindowTest, WrapHangsNoBreakCharactersAndIndents) {
  // After the indent 27 full-width characters fill the 56-byte line; two "。" hang past it and
  // the next character wraps to an indented line. A full-width space that would begin a wrapped
  // line is dropped.
  std::string full;
  for (int i = 0; i < 27; ++i) full += "あ";
  Start("*bg BG01\n" + full + "。。う\n" + full + "。。　か\\\n");
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  EXPECT_EQ(Line(1), "__" + full + "。。");
  EXPECT_EQ(Line(2), "__う");
  EXPECT_EQ(Line(3), "__" + full + "。。");
  EXPECT_EQ(Line(4), "__か");
  Frame("wrapped_lines");
  CheckGolden();
}

TEST_F(TextWindowTest, SelectHidesAFalseCaseHighlightsAndBranches) {
  Start("*bg BG01\n選んでください。\n*select\n{一つ目の道\n道一\\\n{(V001=1)隠れた道\n隠れ\\\n"
        "{三つ目の道\n道三\\\n}\n終わり\\\n");
  RunToWait();
  ASSERT_EQ(form->State.ChoiceKind, 1);
  EXPECT_EQ(form->Choice.Count, 2);
  EXPECT_EQ(SjisToUtf8(form->Choice.Text[2]), "三つ目の道");
  Frame("select_menu");
  // Row 2 under the mouse: only the rows are redrawn, row 2 from the highlight.
  const int x = 400, y = form->Choice.PanelY + 48 + 24;
  Move(x, y);
  EXPECT_EQ(form->Choice.Hovered, 2);
  Frame("select_hover");
  Click(x, y);
  host.Run(host.Now() + 1500);
  RunToWait();
  EXPECT_EQ(form->State.ChoiceKind, 0);
  EXPECT_EQ(Line(1), "__道三");
  CheckGolden();
}

TEST_F(TextWindowTest, SelectPresetAndKeyboardCursorPoint) {
  Start("*select 2\n{一\n道一\\\n{二\n道二\\\n}\n");
  RunToWait();
  EXPECT_EQ(form->State.ChoiceKind, 0);
  EXPECT_EQ(Line(1), "__道二");
}

TEST_F(TextWindowTest, ClickmapRectangleAndColourArea) {
  Start("*bg BG01\n*clickmap MAP1\n{*door\n扉\\\n{赤\n赤い所\\\n}\n");
  // The parts picture: the door highlight inside the rectangle and a red colour area.
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = form->PartsSheet.Row(y) + x * 3;
      const bool door = x >= 100 && x < 300 && y >= 100 && y < 200;
      const bool red = x >= 500 && x < 600 && y >= 300 && y < 400;
      p[0] = door ? 200 : 0, p[1] = door ? 230 : 0, p[2] = door ? 90 : (red ? 0xF3 : 0);
    }
  }
  RunToWait();
  ASSERT_EQ(form->State.ChoiceKind, 4);
  ASSERT_EQ(form->Choice.Count, 2);
  Move(200, 150);
  EXPECT_EQ(form->Choice.Hovered, 1);
  Frame("clickmap_rectangle");
  EXPECT_EQ(host.Cursor(), Host::CursorShape::Arrow);
  Move(550, 350);
  EXPECT_EQ(form->Choice.Hovered, 2);
  EXPECT_EQ(host.Cursor(), Host::CursorShape::PointingHand);  // a colour area points
  Move(50, 50);
  EXPECT_EQ(form->Choice.Hovered, 0);
  EXPECT_EQ(host.Cursor(), Host::CursorShape::Arrow);
  Move(550, 350);
  Click(550, 350);
  RunToWait();
  EXPECT_EQ(form->State.ChoiceKind, 0);
  EXPECT_EQ(host.Cursor(), Host::CursorShape::Arrow);  // the map is gone, so is the hand
  EXPECT_EQ(Line(1), "__赤い所");
  CheckGolden();
}

TEST_F(TextWindowTest, ClickmapMissingFromTheTableLetsPlayGoOn) {
  Start("*clickmap NOSUCH\n{a\nA\\\n}\n後\\\n");
  RunToWait();
  EXPECT_EQ(form->State.ChoiceKind, 0);
  EXPECT_EQ(Line(1), "__後");
}

TEST_F(TextWindowTest, SwitchWithAndWithoutName) {
  Start("!V001=2\n*switch\n{(V001=1)\n一\\\n{(V001=2)\n二\\\n{\n既定\\\n}\n"
        "*switch b\n{:b(V001=5)\n五\\\n}:b\n*switch\n{(V001=9)\n九\\\n}\n最後\\\n");
  RunToWait();
  EXPECT_EQ(Line(1), "__二");
  Click(400, 300);
  RunToWait();
  EXPECT_EQ(Line(1), "__最後");  // nothing true and no default: after the closing braces
}

TEST_F(TextWindowTest, ExportsEachFinishedPageAsUtf8) {
  Start(">アオイ\nこんにちは。\\\n次の頁。\\\n");
  form->TextWindow.ExportEnabled = 1;
  RunToWait();
  Click(400, 300);
  RunToWait();
  EXPECT_EQ(form->TextWindow.LastExportedPage, "【アオイ】\nこんにちは。\n");
}

// ---- A game whose text is UTF-8.

constexpr const char* kUtf8Config = "ENCODING:UTF-8\nNAME:3,Zoë,GG0\n";

// Accented Latin, Russian, Korean and Chinese lines. Latin and Cyrillic letters take one place
// whatever their bytes, Hangul and Han characters two; the speaker's plate and the page's lines
// hold the UTF-8 bytes, and the export gives them back. Korean and Chinese the game's face lacks
// are drawn from the installed faces that have them. The face (IPAPGothic) has proportional Latin. With PROPORTIONAL the Latin and Cyrillic
// lines stand at the face's advances while Hangul and Han keep their cells.
class Utf8PageTest : public TextWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Utf8PageTest, TypesWholeCharactersInEveryScript) {
  const bool proportional = GetParam();
  Start("*bg BG01\n>Zoë\nÀ bientôt, Zoë ! Ça va très bien.\nПривет, как дела?\n"
        "안녕하세요, 반갑습니다.\n你好，很高兴见到你。\\\n",
        true, std::string(kUtf8Config) + "FONT_NAME:IPAPGothic\n" + (proportional ? "PROPORTIONAL:1\n" : ""));
  form->TextWindow.ExportEnabled = 1;
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  EXPECT_EQ(Line(0), "Zoë");
  EXPECT_EQ(Line(1), "__À bientôt, Zoë ! Ça va très bien.");
  EXPECT_EQ(Line(2), "__Привет, как дела?");
  EXPECT_EQ(Line(3), "__안녕하세요, 반갑습니다.");
  EXPECT_EQ(Line(4), "__你好，很高兴见到你。");
  EXPECT_EQ(form->Config.PROPORTIONAL, proportional ? 1 : 0);
  Frame(proportional ? "utf8_page_proportional" : "utf8_page");
  // The backlog holds the speaker and the lines whole.
  const char* records = form->Script.BacklogStore.data();
  EXPECT_STREQ(records, "Zoë");
  EXPECT_STREQ(records + kBacklogRecordSize * 2, "Привет, как дела?");
  Click(400, 300);
  EXPECT_EQ(form->TextWindow.LastExportedPage,
            "【Zoë】\nÀ bientôt, Zoë ! Ça va très bien.\nПривет, как дела?\n안녕하세요, 반갑습니다.\n"
            "你好，很高兴见到你。\n");
  CheckGolden();
}

INSTANTIATE_TEST_SUITE_P(TextWindow, Utf8PageTest, ::testing::Bool());

// Where each line's characters end tells how many places they took: a character of two to four
// bytes takes one place or two, never its byte count; a malformed byte takes one place and is kept
// (and exported, and drawn) as U+FFFD, never dropped.
TEST_F(TextWindowTest, Utf8PlacesCountCharactersNotBytes) {
  struct Case {
    std::string text;
    int places;
    std::string exported;
  } const kCases[] = {
      {"éèê", 3, "éèê"},
      {"Жж", 2, "Жж"},
      {"한글", 4, "한글"},
      {"a\xF0\x9F\x98\x80" "b", 4, "a😀b"},
      {"a\xFF" "b\xC3", 4, "a\uFFFDb\uFFFD"},  // a lead byte cut off at the line's end too
  };
  std::string script = "*bg BG01\n*mode 1\n";
  for (const Case& c : kCases) script += c.text + "\n";
  Start(script + "\\\n", true, kUtf8Config);
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  std::string exported;
  for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.exported);
    exported += c.exported + "\n";
    EXPECT_EQ(PageByteOfColumn(TextEncoding::Utf8, form->TextWindow.PageText.data() + i * kPageLineBytes, c.places),
              static_cast<int>(c.text.size()));
  }
  EXPECT_EQ(PageTextUtf8(form->TextWindow, true, TextEncoding::Utf8), exported);
}

// Word wrap in a UTF-8 game: a line ending in a word too long for what is left of it carries the
// whole word to the next line, accented letters counted as one place each, and the space before it
// is not typed at the new line's start; a word longer than a line still breaks.
TEST_F(TextWindowTest, Utf8WordWrapCarriesTheLongLastWord) {
  // 46 places of text, a space, then a word of 15 places with its full stop: they do not fit 56.
  const std::string head = "Ils étaient là, près de la fenêtre, à regarder";
  const std::string longWord(60, 'w');
  ASSERT_EQ(CountChars(TextEncoding::Utf8, head), 46u);
  Start("*bg BG01\n*mode 1\n" + head + " extraordinaire.\nAn " + longWord + "\\\n", true,
        std::string(kUtf8Config) + "WORD_WRAP:1\n");
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  EXPECT_EQ(Line(0), head + " ");
  EXPECT_EQ(Line(1), "extraordinaire.");
  EXPECT_EQ(Line(2), "An " + longWord.substr(0, 53));
  EXPECT_EQ(Line(3), longWord.substr(53));
  Frame("utf8_word_wrap");
  CheckGolden();
}

// Lines of 56 Cyrillic and Greek places take more than 100 bytes. Every character stays on the
// page, in the exported text, in a saved game (whose comment is changed afterwards) and in the
// kept page, and the page drawn again after loading the game is the page as it was typed.
TEST_F(TextWindowTest, Utf8LinesOfMoreThanAHundredBytesKeepEveryCharacter) {
  const std::string russian = "Широкая электрификация южных губерний даст мощный толчок";  // 106 bytes
  const std::string greek = "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία, ταχίστη αλώπηξ βαφής.";  // 104 bytes
  ASSERT_EQ(CountChars(TextEncoding::Utf8, russian), 56u);
  ASSERT_EQ(CountChars(TextEncoding::Utf8, greek), 56u);
  Start("*bg BG01\n*mode 1\n" + russian + "\n" + greek + "\\\nКонец.\\\n", true, kUtf8Config);
  form->TextWindow.ExportEnabled = 1;
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  EXPECT_EQ(Line(0), russian);
  EXPECT_EQ(Line(1), greek);
  const Surface typed = form->StageSurface;
  const auto page = form->TextWindow.PageText;
  const auto kept = form->Saves.Pages.Text;

  ASSERT_TRUE(form->SaveGame(1, true)) << form->SaveProblem();
  ASSERT_TRUE(form->WriteComment(1, "long lines"));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(SaveFolder::ReadFile(form->Saves.Folder.SlotPath(1), kLongestSlotFile, &bytes));
  auto saved = std::make_unique<SlotContents>();
  std::string error;
  ASSERT_TRUE(DecodeSlot(bytes, saved.get(), &error)) << error;
  EXPECT_EQ(saved->Comment, "long lines");
  EXPECT_TRUE(saved->PageText == page);
  EXPECT_TRUE(saved->Snapshots.Text == kept);

  Click(400, 300);
  EXPECT_EQ(form->TextWindow.LastExportedPage, russian + "\n" + greek + "\n");
  RunToWait();
  ASSERT_EQ(Line(0), "Конец.");
  ASSERT_TRUE(form->LoadGame(1, true)) << form->SaveProblem();
  EXPECT_EQ(Line(0), russian);
  EXPECT_EQ(Line(1), greek);
  EXPECT_TRUE(form->Saves.Pages.Text == kept);
  EXPECT_TRUE(form->StageSurface.pixels == typed.pixels);
}

// Word wrap over lines of more than 100 bytes: each line holds the whole words that fit its 56
// places, however many bytes they take.
TEST_F(TextWindowTest, Utf8WordWrapFillsLinesOfMoreThanAHundredBytes) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } const kCases[] = {
      {"Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства, и тогда "
       "каждый житель далёкой деревни увидит свет в своём окне.",
       {"Широкая электрификация южных губерний даст мощный толчок", "подъёму сельского хозяйства, и тогда каждый житель ",
        "далёкой деревни увидит свет в своём окне."}},
      {"Ξεσκεπάζω την ψυχοφθόρα βδελυγμία, ταχίστη αλώπηξ βαφής ψημένη γη, δρασκελίζει υπέρ νωθρού κυνός "
       "και συνεχίζει τον δρόμο της.",
       {"Ξεσκεπάζω την ψυχοφθόρα βδελυγμία, ταχίστη αλώπηξ βαφής ", "ψημένη γη, δρασκελίζει υπέρ νωθρού κυνός και συνεχίζει ",
        "τον δρόμο της."}},
  };
  std::string script = "*bg BG01\n*mode 1\n";
  for (const Case& c : kCases) script += c.text + "\\\n";
  Start(script, true, std::string(kUtf8Config) + "WORD_WRAP:1\n");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    RunToWait();
    ASSERT_EQ(form->State.WaitState, 1);
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(Line(static_cast<int>(i)), c.lines[i]) << i;
    EXPECT_EQ(Line(static_cast<int>(c.lines.size())), "");
    Click(400, 300);
  }
}

// Greek in a UTF-8 game takes one place a letter. The game's Japanese face has Greek only as
// full-width forms (the IPA faces' are slanted), a whole em wide on a place of half that: the
// letters come from the upright face proportional text takes them from, so the page, the backlog
// (which draws with the page's font) and a proportional game show the same letters.
TEST_F(TextWindowTest, Utf8GreekComesFromTheFaceProportionalTextTakesItFrom) {
  const std::u32string greek = U"Η εντολή chmod αλλάζει τα δικαιώματα πρόσβασης.";
  std::string line;
  for (char32_t c : greek) line += EncodeUtf8(c);
  Start("*bg BG01\n*mode 1\n" + line + "\\\n", true, std::string(kUtf8Config) + "FONT_NAME:IPAPGothic\n");
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  EXPECT_EQ(Line(0), line);
  Frame("utf8_page_greek");
  GlyphRenderer proportional;
  ASSERT_TRUE(proportional.OpenFace("IPAPGothic", false));
  proportional.SetPointSize(22);
  proportional.SetLetterFaces(GlyphRenderer::LetterFaces::Proportional);
  for (char32_t c : greek) {
    if (c < 0x370) continue;
    SCOPED_TRACE(EncodeUtf8(c));
    uint32_t glyph = 0;
    EXPECT_GT(form->Glyphs.FaceFor(c, &glyph), 0) << "drawn from the game's face";
    form->Glyphs.PrepareCodepoint(c);
    proportional.PrepareCodepoint(c);
    EXPECT_EQ(form->Glyphs.GlyphMask(), proportional.GlyphMask());
  }
  CheckGolden();
}

// Without FONT_NAME the game's face (IPAGothic) draws every Latin letter half an em wide. Under
// PROPORTIONAL its letters come from its proportional sibling (IPAPGothic), so "iiii" stands far
// narrower than "WWWW" on the page.
TEST_F(TextWindowTest, ProportionalTextWithTheDefaultFaceHasLettersOfTheirOwnWidths) {
  Start("*bg BG01\n*mode 1\niiii\nWWWW\\\n", false, "FONT_NAME:\nPROPORTIONAL:1\n");
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  ASSERT_EQ(form->Glyphs.FaceFamily(), "IPAGothic");
  // The columns between the first and the last white pixel of a novel line (from y 40, every 36).
  auto inkSpan = [&](int line) {
    int first = -1, last = -1;
    for (int y = 40 + 36 * line; y < 40 + 36 * line + 30; ++y) {
      for (int x = 0; x < 800; ++x) {
        const uint8_t* p = form->StageSurface.Row(y) + x * 3;
        if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
        first = first < 0 ? x : std::min(first, x);
        last = std::max(last, x);
      }
    }
    return last - first + 1;
  };
  const int narrow = inkSpan(0), wide = inkSpan(1);
  EXPECT_GT(wide, 3 * narrow) << "iiii " << narrow << " pixels, WWWW " << wide;
  TextShaper shaper(form->Glyphs);
  EXPECT_GT(shaper.Measure(U"WWWW"), 3 * shaper.Measure(U"iiii"));
}

TEST_F(TextWindowTest, ProportionalTextBreaksBetweenMeasuredWordsAndTheMarkFollowsTheLine) {
  // A face with proportional, kerned Latin letters. Each page line must hold what the shaper fits
  // on a line of 56 pitches of 12 pixels, whole words only, and the click-wait mark of the novel
  // layout stands right after the last line's measured end.
  const std::string text =
      "AVATAR Typography: WWWW iiii, the quick brown fox jumps over the lazy dog while "
      "Wolfgang waves. Tomorrow, Valerie and Yves travel to Vienna; LAVA TV.";
  Start("*bg BG01\n*mode 1\n" + text + "\\\n", false, "FONT_NAME:IPAPGothic\nPROPORTIONAL:1\n");
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  ASSERT_NE(form->Glyphs.FaceFamily().find("IPAPGothic"), std::string::npos) << form->Glyphs.FaceFamily();
  TextShaper shaper(form->Glyphs);
  shaper.SetCellWidth(24);
  std::u32string rest(text.begin(), text.end());
  std::vector<std::string> expected;
  while (!rest.empty()) {
    const size_t fits = shaper.FitOnLine(rest, 56 * 12);
    expected.emplace_back(rest.begin(), rest.begin() + fits);
    rest.erase(0, fits);
  }
  ASSERT_GE(expected.size(), 2u);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Line(static_cast<int>(i)), expected[i]) << i;
  host.Run(host.Now() + 60);  // the mark animates while the page waits
  ASSERT_EQ(form->TextWindow.MarkDrawn, 1);
  const std::u32string last(expected.back().begin(), expected.back().end());
  EXPECT_EQ(form->TextWindow.MarkX, 60 + shaper.Measure(last));
  EXPECT_EQ(form->TextWindow.MarkY, 40 + static_cast<int>(expected.size() - 1) * 36);
}

}  // namespace
}  // namespace glomix::testing
