// The English demo (games/demo-en, a UTF-8 game) played headless to its end: through the menu and
// the click map to an ending and back to the title, every page read whole.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <sstream>

#include "app/form1.h"
#include "engine_harness.h"
#include "gmz_commands.h"
#include "lint.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/input_script.h"
#include "player/quick_buttons.h"
#include "text/glyph_renderer.h"
#include "scoped_environment.h"

namespace glomix {
namespace {

std::filesystem::path EnglishDemoFolder() { return testing::DemoFolder().parent_path() / "demo-en"; }

// The English demo started headless, its settings in a fresh configuration folder of its own.
class DemoEnglishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(EnglishDemoFolder() / "gz_data.gmz")) << EnglishDemoFolder();
    host.SetEchoMessages(false);
    host.Attach(&form);
    form.FormCreate();
    ASSERT_FALSE(form.GameDataMissing());
  }

  testing::TempFolder config;
  testing::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
  HeadlessHost host;
  TForm1 form{host, EnglishDemoFolder()};
};

TEST_F(DemoEnglishTest, PlaysThroughAnEndingBackToTheTitle) {
  EXPECT_EQ(form.Config.ENCODING, TextEncoding::Utf8);
  EXPECT_EQ(form.Config.WORD_WRAP, 1);
  EXPECT_EQ(form.Config.PROPORTIONAL, 1);

  std::string pages;  // every page as it waited for a click
  auto page = [&] { return PageTextUtf8(form.TextWindow, form.Banks.S(160) == 1, TextEncoding::Utf8); };
  bool atTitle = false;
  for (int step = 0; step < 3000 && !atTitle; ++step) {
    host.Run(100);
    if (!form.WaitingForPlayer()) continue;
    atTitle = form.Script.LoadedScriptName == "STITLE" && form.State.ChoiceKind == 1;
    std::ostringstream input;
    if (form.State.ChoiceKind == 1) {
      for (int i = 0; i < 20 && form.State.ClickGuard != 0; ++i) host.Run(50);
      const int y = form.Choice.PanelY + form.Config.SELECT_Y_PITCH / 2;  // the first row
      input << "move 400 " << y << "\nclick 400 " << y << "\n";
    } else if (form.State.ChoiceKind == 4) {
      input << "move 590 140\nclick 590 140\n";  // the window's panes
    } else {
      if (pages.size() < 100000) pages += page() + "----\n";
      // A line wrapped between words keeps its last space; the words are then joined again.
      for (size_t at; (at = pages.find(" \n")) != std::string::npos;) pages.erase(at + 1, 1);
      input << "click 5 5\n";
    }
    if (!atTitle) testing::SendInput(host, input.str());
  }
  ASSERT_TRUE(atTitle) << "stopped at: " << page();
  EXPECT_NE(pages.find("【Guide】\nText in any language: déjà vu, Привет!\n한국어: 안녕하세요, 반갑습니다.\n"
                       "中文：你好，很高兴见到你。\n"),
            std::string::npos)
      << pages;
  EXPECT_NE(pages.find("Hello. This is the room. Mike is here too."), std::string::npos) << pages;
  // Proportional lines break between words: joined at their spaces, they give the script's lines.
  EXPECT_NE(pages.find("\nThe stars we saw a moment ago fill the whole sky.\n"), std::string::npos) << pages;
  EXPECT_NE(pages.find("Ending 1: “Starry Night”\nThank you for playing. Back to the title."), std::string::npos)
      << pages;
  EXPECT_EQ(pages.find("\xEF\xBF\xBD"), std::string::npos);  // no U+FFFD: every character whole
  EXPECT_EQ(form.Choice.Count, 5);
  EXPECT_EQ(form.Choice.Text[2], "Afterword");
}

// The English demo's configuration fits its font: the speakers' names (and a name of the
// player's with descenders) stand whole on the name plate, shadow included, and the plate stays
// above the text window; the novel layout's lines stay clear of the quick-button and auto bars.
TEST_F(DemoEnglishTest, NamePlateAndNovelLinesFitTheFont) {
  const GameConfig& c = form.Config;

  // Names are drawn 6 rows down the plate; the lowest row their glyphs or shadows reach.
  form.Glyphs.SetPointSize(c.FONT_SIZE);  // no player setting in this fresh configuration folder
  int lowest = -1;
  for (char32_t letter : std::u32string(U"YuAoiGuidegitjpqy")) {
    form.Glyphs.PrepareCodepoint(letter);
    for (int row = 0; row < kGlyphShownRows; ++row) {
      for (int column = 0; column < kGlyphCellWidth; ++column) {
        const int at = row * kGlyphCellWidth + column;
        if (form.Glyphs.GlyphMask()[at] != 0 || form.Glyphs.ShadowMask()[at] != 0) lowest = std::max(lowest, 6 + row);
      }
    }
  }
  EXPECT_LT(lowest, c.NP_SZ_Y) << "descenders cut at the plate's lower edge";
  EXPECT_GE(form.TextWindow.NamePlatePicture.height / 2, c.NP_SZ_Y) << "the plate's picture is shorter than the plate";
  EXPECT_LE(c.NP_OFS_Y + c.NP_SZ_Y, c.TXW_OFS_Y) << "the plate runs into the text window";

  // The bars stand at the text window's top right, in the novel layout too.
  const int barsLeft = c.TXW_OFS_X + QuickButtons::kBarX;
  const int barsBottom = c.TXW_OFS_Y + QuickButtons::kBarY + QuickButtons::kBarHeight;
  const int linesRight = c.TX2_OFS_X + c.MOJI_MAX2_X * c.TX2_PITCH_X;
  for (int line = 0; line < c.MOJI_MAX2_Y; ++line) {
    const int top = c.TX2_OFS_Y + line * c.TX2_PITCH_Y, bottom = top + kGlyphShownRows + 1;  // the shadow's row
    EXPECT_TRUE(bottom <= c.TXW_OFS_Y || linesRight <= barsLeft || top >= barsBottom)
        << "novel line " << line + 1 << " runs under the quick-button bar";
  }
}

TEST_F(DemoEnglishTest, LintsClean) {
  std::ostringstream out, err;
  EXPECT_EQ(gmz::RunGmz({"lint", EnglishDemoFolder().string()}, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace glomix
