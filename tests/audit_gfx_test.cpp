// Faults of the drawing found by playing hostile and ordinary scripts: transparent parts of the
// window pictures, the name plate and the cached window image on redraws, strings ending in
// half-width kana, the sprite layout defaults, the second parts sheet, click-map labels and the
// word-wrapping option of the text layout.
#include <gtest/gtest.h>

#include <functional>

#include "app/form1.h"
#include "gfx/pixel_routines.h"
#include "platform/text_encoding.h"
#include "stage_test_util.h"
#include "text/glyph_renderer.h"
#include "text/message_window.h"

namespace glomix::testing {
namespace {

const char kConfig[] =
    "TITLE:Audit\nTXW_OFS_X:20\nTXW_OFS_Y:420\nTXW_SIZE_X:760\nTXW_SIZE_Y:170\nTXW_COLOR_R:0\n"
    "TXW_COLOR_G:0\nTXW_COLOR_B:64\nTXW_ALPHA:160\nTXW_ALPHA2:128\nFONT_NAME:ＭＳ ゴシック\nFONT_SIZE:22\n"
    "TX_OFS_X:10\nTX_OFS_Y:8\nTX_PITCH_X:12\nTX_PITCH_Y:36\nMOJI_MAX_X:56\nMOJI_MAX_Y:5\n"
    "TX2_OFS_X:60\nTX2_OFS_Y:40\nTX2_PITCH_X:12\nTX2_PITCH_Y:36\nMOJI_MAX2_X:56\nMOJI_MAX2_Y:14\n"
    "NP_OFS_X:30\nNP_OFS_Y:380\nNP_SZ_X:200\nNP_SZ_Y:40\nCLICK_WAIT_OFS_X:740\nCLICK_WAIT_OFS_Y:560\n"
    "CLICK_WAIT_SIZE_X:24\nCLICK_WAIT_SIZE_Y:24\nCLICK_WAIT_PAT:2\nCLICK_WAIT_TIMING:0\n"
    "SELECT_Y_POS:240\nSELECT_Y_PITCH:48\nSELECT_EXPAND:20\n";

// Line `n` of a page in UTF-8, a zero byte (an indent, say) shown as '_'.
std::string PageLine(const TextWindowState& page, int n) {
  const char* p = reinterpret_cast<const char*>(page.PageText.data() + n * kPageLineBytes);
  std::string s;
  for (int i = 0; i < kPageLineBytes; ++i) s.push_back(p[i] ? p[i] : '_');
  while (!s.empty() && s.back() == '_') s.pop_back();
  return SjisToUtf8(s);
}

constexpr int kTransparentColumns = 16;  // the window pictures' left edge lets the scene through

// A picture over its coverage: the first kTransparentColumns columns have image `edge` and
// coverage 0, the others image `inside` and coverage `alpha`.
Surface StackedWithClearEdge(int w, int h, uint8_t edge, uint8_t inside, uint8_t alpha) {
  Surface s(w, h * 2);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool clear = x < kTransparentColumns;
      std::memset(s.Row(y) + x * 3, clear ? edge : inside, 3);
      std::memset(s.Row(h + y) + x * 3, clear ? 0 : alpha, 3);
    }
  }
  return s;
}

// The engine with the player's settings adjustable before the window pictures are prepared.
class AuditForm : public TForm1 {
 public:
  using TForm1::TForm1;
  std::function<void(UserSettings&)> adjustSettings;
  void Update(int kind) { UpdateScreen(kind); }

 protected:
  void ReadUserSettings() override {
    TForm1::ReadUserSettings();
    if (adjustSettings) adjustSettings(Settings);
  }
};

class AuditTest : public ::testing::Test {
 protected:
  // Packs `_config` (kConfig plus `configExtra`), `main`, the other scripts and the pictures, and
  // starts the game.
  void Start(const std::string& mainUtf8, const std::string& configExtra = {}, Scripts scripts = {},
             Pictures pictures = {}) {
    scripts.insert(scripts.begin(), {{"_config", Utf8ToSjis(std::string(kConfig) + configExtra + "END\n")},
                                     {"main", Utf8ToSjis(mainUtf8)}});
    WriteScriptArchive(folder.path() / "gz_data.gmz", scripts);
    auto add = [&](const char* name, Surface s) {
      for (const auto& p : pictures) if (p.first == name) return;
      pictures.push_back({name, std::move(s)});
    };
    add("SYS_TW", StackedWithClearEdge(760, 170, 100, 60, 160));
    Surface tint(760, 170);
    for (int y = 0; y < 170; ++y) {
      for (int x = kTransparentColumns; x < 760; ++x) std::memset(tint.Row(y) + x * 3, 255, 3);
    }
    add("SYS_TW1", tint);
    add("SYS_NP", Solid(200, 80, 0, 0, 200));  // opaque plate: red image over white coverage
    for (int y = 40; y < 80; ++y) std::memset(pictures.back().second.Row(y), 255, 600);
    add("SYS_CLICKW", StackedWithClearEdge(48, 24, 90, 250, 255));
    add("SYS_GAIJI", Surface(24, 24));
    WritePictureArchive(folder.path() / "gz_gra.gmz", pictures);
    form = std::make_unique<AuditForm>(host, folder.path());
    form->adjustSettings = adjustSettings;
    host.SetEchoMessages(false);
    host.Attach(form.get());
    form->Random.Seed(1);
    form->RandomSeeded = true;
    form->FormCreate();
  }
  // Runs until the script waits for a click or a choice (at most `limit` ms).
  void RunToWait(uint32_t limit = 20000) {
    for (uint32_t t = 0; t < limit; t += 50) {
      host.Run(host.Now() + 50);
      if (form->State.WaitState != 0 || form->State.ChoiceKind != 0) return;
    }
  }
  void Send(std::vector<InputCommand> commands, uint32_t runMs) {
    host.SetInput(std::move(commands));
    host.Run(host.Now() + runMs);
  }
  static InputCommand At(InputCommand::Kind kind, int x, int y) {
    InputCommand c;
    c.kind = kind, c.a = x, c.b = y, c.hasPosition = true;
    return c;
  }
  void Move(int x, int y) { Send({At(InputCommand::Move, x, y)}, 60); }
  void Click(int x, int y) { Send({At(InputCommand::Move, x, y), At(InputCommand::Click, x, y)}, 400); }
  std::string Line(int n) const { return PageLine(form->TextWindow, n); }
  Pixel Stage(int x, int y) const { return glomix::testing::At(form->StageSurface, x, y); }
  Pixel Shown(int x, int y) const { return glomix::testing::At(host.WindowImage(), x, y); }
  int32_t& S(int n) { return form->Banks.S(n); }

  TempFolder folder;
  HeadlessHost host;
  std::unique_ptr<AuditForm> form;
  std::function<void(UserSettings&)> adjustSettings;
};

constexpr Pixel kGrey{128, 128, 128};  // the scene of "*bg S888"

// ---- Transparent parts of the window pictures keep the bytes under them.

TEST_F(AuditTest, TransparentPartsOfTheWindowPicturesKeepTheBytesUnderThem) {
  // The player's colour and opacity differ from the picture's, so both planes are blended in,
  // except where "sys_tw1" is clear.
  adjustSettings = [](UserSettings& s) {
    s.TXBG_B = 200;
    s.TXBG_A = 100;
  };
  Start("*bg S888\nあ\\\n");
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  host.Run(host.Now() + 200);  // the click-wait mark is shown
  const TextWindowState& w = form->TextWindow;
  for (int x : {0, 5, kTransparentColumns - 1}) {
    SCOPED_TRACE(x);
    // Recolouring: where the tint is clear the picture keeps its image byte (100, not 99).
    EXPECT_EQ(glomix::testing::At(w.WindowPicture, x, 10), (Pixel{100, 100, 100}));
    // The window image: the scene shows through exactly (128, not 127).
    EXPECT_EQ(Stage(20 + x, 430), kGrey);
    // The click-wait mark's clear columns show the stage under them exactly.
    if (x < 8) { EXPECT_EQ(Shown(740 + x, 565), Stage(740 + x, 565)); }
  }
  // Where the coverage is not clear the pictures still blend.
  EXPECT_NE(Stage(20 + 100, 430), kGrey);
  EXPECT_NE(Shown(740 + 20, 565), Stage(740 + 20, 565));
}

TEST(MaskBlendBytes, ATailShorterThanAGroupIsBlendedAsAGroup) {
  struct Case {
    int bytes;
    uint8_t tailMask;
    uint8_t expectedTail;
  };
  // Base 128, sprite 0: a clear tail stays 128; a tail with coverage blends every byte of it.
  for (Case c : {Case{16, 0, 128}, Case{13, 0, 128}, Case{13, 255, 0}, Case{5, 0, 128}}) {
    SCOPED_TRACE(c.bytes);
    std::vector<uint8_t> base(c.bytes, 128), sprite(c.bytes, 0), mask(c.bytes, 0), out(c.bytes + 1, 7);
    for (int i = c.bytes / 8 * 8; i < c.bytes; ++i) mask[i] = c.tailMask;
    MaskBlendBytes(base.data(), sprite.data(), mask.data(), out.data(), c.bytes);
    EXPECT_EQ(out[c.bytes - 1], c.expectedTail);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[c.bytes], 7);  // nothing written past the span
  }
}

// ---- Redrawing a page; the cached window image; half-width kana.

TEST_F(AuditTest, ARedrawShowsTheNamePlateEvenWithoutASpeaker) {
  Start("*bg S888\n名前のない頁。\\\n");
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  ASSERT_EQ(Line(0), "");
  EXPECT_EQ(Stage(30 + 5, 380 + 5), kGrey);  // the page was typed: no plate yet
  const Surface typed = form->StageSurface;
  form->Update(1);  // a stage change redraws the window and its page
  EXPECT_EQ(Stage(30 + 5, 380 + 5), (Pixel{0, 0, 199}));
  // The text comes out as it was typed.
  for (int y = 420; y < 600; ++y) {
    ASSERT_EQ(std::memcmp(typed.Row(y), form->StageSurface.Row(y), 2400), 0) << "row " << y;
  }
}

TEST_F(AuditTest, ModeAlwaysRebuildsTheWindowImage) {
  // The same layout again: nothing switches, but the window image is still taken afresh from the
  // scene at the next page.
  Start("*bg S888\n一頁目。\\\n*mode 0\n二頁目。\\\n三頁目。\\\n");
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  form->SceneSurface.Fill(0, 0, 0);  // the scene changed under a valid window image
  Click(400, 300);
  RunToWait();
  EXPECT_EQ(Line(1), "__二頁目。");
  Click(400, 300);
  RunToWait();
  EXPECT_EQ(Line(1), "__三頁目。");
  // A part of the window with partial coverage now blends over the black scene.
  const Pixel expected{uint8_t(60 * 160 >> 8), uint8_t(60 * 160 >> 8), uint8_t(60 * 160 >> 8)};
  EXPECT_EQ(Stage(20 + 300, 420 + 160), expected);
}

TEST(GlyphStrings, EveryCharacterOfAStringIsDrawnHalfWidthKanaToo) {
  GlyphRenderer renderer;
  ASSERT_TRUE(renderer.OpenFace("\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", false));
  renderer.SetPointSize(22);
  renderer.RebuildCache();
  // A wide pitch, so that a half-width glyph stays inside its own place.
  constexpr int kPitch = 24;
  // Which places (from 1: the pitch puts the first character one place right) get ink.
  auto inkedCells = [&](const std::string& text) {
    Surface s(kPitch * 8, 40);
    renderer.DrawTextLeft(text, 0, s, 1, 0, kPitch, kWhite);
    std::string cells;
    for (int cell = 1; cell <= 6; ++cell) {
      bool ink = false;
      for (int y = 0; y < 40 && !ink; ++y) {
        for (int x = cell * kPitch; x < cell * kPitch + kPitch && !ink; ++x) {
          ink = s.Row(y)[x * 3 + 1] > 100;  // green of colour 1 (0, 128, 0)
        }
      }
      cells.push_back(ink ? '#' : '.');
    }
    return cells;
  };
  struct Case {
    const char* text;
    const char* cells;
  };
  for (Case c : {Case{"\xB1", "#....."},            // ｱ alone, the last byte of the string
                 Case{"A\xB1", "##...."},           // after a letter
                 Case{"\xB1\xB2\xB3", "###..."},    // ｱｲｳ: each is one byte, none is swallowed
                 Case{"\x82\xA0\xB1", "###..."},    // あｱ
                 Case{"A\x82", "#....."}}) {        // a lone lead byte at the end is dropped
    EXPECT_EQ(inkedCells(c.text), c.cells) << c.text;
  }
}

// ---- The second parts sheet.

// A sheet twice the stage's width: its right half holds a highlight at (1000, 0)-(1100, 50).
Surface WideSheet() {
  Surface s = Solid(1600, 600, 10, 10, 10);
  for (int y = 0; y < 50; ++y) {
    for (int x = 1000; x < 1100; ++x) s.Row(y)[x * 3] = 0, s.Row(y)[x * 3 + 1] = 220, s.Row(y)[x * 3 + 2] = 240;
  }
  return s;
}

TEST_F(AuditTest, AClickMapHighlightComesFromAnywhereOnTheSecondPartsSheet) {
  // A "#" area: hovering it copies (1000, 0)-(1100, 50) of the sheet to (500, 400).
  Start("*bg S888\n*partsload PA,PB\n*clickmap MAP2\n{#窓\n窓\\\n}\n", {},
        {{"map", ":MAP2\n1\n#w,100,100,300,200,1000,0,1100,50,500,400\n:END\n"}},
        {{"PA", Solid(800, 600, 0, 0, 0)}, {"PB", WideSheet()}});
  RunToWait();
  ASSERT_EQ(form->State.ChoiceKind, 4);
  EXPECT_EQ(S(15), 1);
  EXPECT_EQ(form->TransitionWork.width, 1600);  // the sheet keeps its size
  Move(200, 150);
  ASSERT_EQ(form->Choice.Hovered, 1);
  EXPECT_EQ(Shown(550, 420), (Pixel{0, 220, 240}));
  // A transition afterwards still works on whole stage frames.
  form->Update(1);
  EXPECT_EQ(form->StageSurface.width, kStageWidth);
}

// ---- Click-map labels.

// Five areas: a "*" rectangle, a "#" rectangle, a colour area, a rectangle whose case is the
// timeout (it has no text, so no label) and a plain rectangle.
const char kLabelMap[] =
    ":MAP3\n5\n*door,100,100,300,200\n#win,400,100,600,200,0,0,10,10,0,0\n$F00,1\nt,700,500,790,590\n"
    "plain,400,300,600,400\n:END\n";
// The same map twice: the first time a case is clicked, the second time it times out.
const char kLabelScript[] =
    "*bg S888\n*clickmap MAP3\n{*扉\n扉\\\n{#窓\n窓\\\n{赤\n赤\\\n{@20\n時間切れ\\\n{普通\n普通\\\n}\n"
    "*clickmap MAP3\n{*扉\n扉\\\n{#窓\n窓\\\n{赤\n赤\\\n{@20\n時間切れ\\\n{普通\n普通\\\n}\n";

// A pixel of each label's dimmed plate, beside its text: the box is as wide as the text plus 32
// and centred in the area ((y2 - y1 - 24) / 2 below y1); a colour area has no rectangle, so its
// box is centred on the stage's corner.
struct LabelSpot {
  const char* what;
  int x, y;
};
constexpr LabelSpot kLabelSpots[] = {{"*扉", 173, 139}, {"#窓", 473, 139}, {"赤", 2, 2}, {"普通", 469, 339}};
constexpr Pixel kPlate{64, 64, 64};

TEST_F(AuditTest, EveryCaseTextOfAClickMapIsLabelled) {
  Start(kLabelScript, {}, {{"map", kLabelMap}});
  RunToWait();
  ASSERT_EQ(form->State.ChoiceKind, 4);
  for (const LabelSpot& spot : kLabelSpots) {
    EXPECT_EQ(Stage(spot.x, spot.y), kPlate) << spot.what;
    EXPECT_EQ(Shown(spot.x, spot.y), kPlate) << spot.what;
  }
  EXPECT_EQ(Stage(745, 545), kGrey);  // the timeout case has no text and no label
}

TEST_F(AuditTest, ClickMapLabelsLeaveWhenACaseIsTakenOrTheMapTimesOut) {
  Start(kLabelScript, {}, {{"map", kLabelMap}});
  auto expectLabels = [&](const Pixel& expected) {
    for (const LabelSpot& spot : kLabelSpots) {
      EXPECT_EQ(Stage(spot.x, spot.y), expected) << spot.what;
      EXPECT_EQ(Shown(spot.x, spot.y), expected) << spot.what;
    }
  };
  RunToWait();
  ASSERT_EQ(form->State.ChoiceKind, 4);
  Click(200, 150);
  RunToWait();
  EXPECT_EQ(form->State.ChoiceKind, 0);
  EXPECT_EQ(Line(1), "__扉");
  expectLabels(kGrey);
  Click(50, 300);  // on to the second map, which nobody answers (the mouse off every area)
  RunToWait();
  ASSERT_EQ(form->State.ChoiceKind, 4);
  expectLabels(kPlate);
  host.Run(host.Now() + 25000);  // 20 x 20 ticks of 55 ms
  RunToWait();
  EXPECT_EQ(form->State.ChoiceKind, 0);
  EXPECT_EQ(Line(1), "__時間切れ");
  expectLabels(kGrey);
}

// ---- Sprite layout defaults.

TEST_F(AuditTest, SpriteLayoutsHaveTheirDefaultPlacesAtStartUpAndAfterGameinit) {
  // Where the layouts stand: S080-S089 centre x, S090-S099 top y.
  constexpr int32_t kX[10] = {400, 250, 550, 200, 400, 600, 100, 300, 500, 700};
  auto expectDefaults = [&](const char* when) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(S(80 + i), kX[i]) << when << " S0" << 80 + i;
      EXPECT_EQ(S(90 + i), 0) << when << " S0" << 90 + i;
    }
  };
  Start("!S080=5;S081=6;S095=7\n*gameinit\n*bg S888\n*spr B0\nあ\\\n", {}, {},
        {{"B0", Solid(40, 60, 200, 0, 0)}, {"M0", Solid(40, 60, 255, 255, 255)}});
  expectDefaults("start-up");
  RunToWait();
  ASSERT_EQ(form->State.WaitState, 1);
  expectDefaults("gameinit");
  // The single sprite stands centred on x = 400 from the top.
  EXPECT_EQ(glomix::testing::At(form->SceneSurface, 380, 0).b, 199);
  EXPECT_EQ(glomix::testing::At(form->SceneSurface, 419, 59).b, 199);
  EXPECT_EQ(glomix::testing::At(form->SceneSurface, 379, 0), kGrey);
  EXPECT_EQ(glomix::testing::At(form->SceneSurface, 420, 0), kGrey);
}

// ---- Word wrapping.

// Lines of 20 bytes in both layouts; a wrapped adventure line begins after a two-byte indent.
const char kNarrowLines[] = "MOJI_MAX_X:20\nMOJI_MAX2_X:20\n";

// Each page of the script and the lines it must give (a zero byte shown as '_').
struct WrapCase {
  const char* text;
  std::vector<std::string> lines;
};

class WordWrapTest : public AuditTest {
 protected:
  void Play(const std::string& config, bool novel, const std::vector<WrapCase>& cases) {
    std::string script = "*bg S888\n";
    if (novel) script += "*mode 1\n";
    for (const WrapCase& c : cases) script += std::string(c.text) + "\\\n";
    Start(script, config);
    for (const WrapCase& c : cases) {
      SCOPED_TRACE(c.text);
      RunToWait();
      ASSERT_EQ(form->State.WaitState, 1);
      const int first = novel ? 0 : 1;
      for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(Line(first + int(i)), c.lines[i]) << i;
      EXPECT_EQ(Line(first + int(c.lines.size())), "");
      Click(400, 300);
    }
  }
};

TEST_F(WordWrapTest, WithoutTheOptionLinesBreakAtTheLength) {
  Play(kNarrowLines, false, {{"The quick brown fox jumps over the lazy dog.",
                              {"__The quick brown fo", "__x jumps over the l", "__azy dog."}}});
}

TEST_F(WordWrapTest, WordsMoveWholeToTheNextLine) {
  Play(std::string(kNarrowLines) + "WORD_WRAP:1\n", false,
       {{"The quick brown fox jumps over the lazy dog.",
         // The space that would begin a wrapped line is dropped.
         {"__The quick brown ", "__fox jumps over the", "__lazy dog."}},
        // Closing punctuation stays with its word.
        {"Hello there, my friend.", {"__Hello there, my ", "__friend."}},
        {"1234567890123456 ab.", {"__1234567890123456 ", "__ab."}},
        // A word longer than a whole line still breaks at the length, and nothing is lost.
        {"A Supercalifragilisticexpialidocious day",
         {"__A Supercalifragili", "__sticexpialidocious", "__day"}},
        // Full-width text keeps its own rules.
        {"あいうえおかきくけこさ", {"__あいうえおかきくけ", "__こさ"}}});
}

TEST_F(WordWrapTest, WordsMoveWholeInTheNovelLayoutToo) {
  Play(std::string(kNarrowLines) + "WORD_WRAP:1\n", true,
       {{"The quick brown fox jumps over the lazy dog.",
         {"The quick brown fox ", "jumps over the lazy ", "dog."}}});
}

TEST(DemoWordWrap, TheDemosEnglishLinesBreakBetweenWords) {
  TempFolder settings;
  ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", settings.path().string());
  const auto demo = DemoFolder();
  ASSERT_TRUE(std::filesystem::exists(demo / "gz_data.gmz")) << demo;
  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 form(host, demo);
  host.Attach(&form);
  form.FormCreate();
  // Click through the pages until the one about the mosaic.
  InputCommand click;
  click.kind = InputCommand::Click, click.a = 400, click.b = 300, click.hasPosition = true;
  bool found = false;
  for (int step = 0; step < 400 && !found; ++step) {
    host.Run(host.Now() + 100);
    found = PageLine(form.TextWindow, 1).find("Three figures") != std::string::npos &&
            form.State.WaitState == 1;
    if (!found && form.State.WaitState != 0) host.SetInput({click});
  }
  ASSERT_TRUE(found);
  // "after" would cross the margin, so it starts the second line whole.
  EXPECT_EQ(PageLine(form.TextWindow, 1), "__Three figures in the three-figure layout, ");
  EXPECT_EQ(PageLine(form.TextWindow, 2), "__after a mosaic and a slow cross-fade.");
}

}  // namespace
}  // namespace glomix::testing
