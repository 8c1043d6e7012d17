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
#include "scoped_environment.h"

namespace glomix {
namespace {

std::filesystem::path EnglishDemoFolder() { return testing::DemoFolder().parent_path() / "demo-en"; }

TEST(DemoEnglishTest, PlaysThroughAnEndingBackToTheTitle) {
  ASSERT_TRUE(std::filesystem::exists(EnglishDemoFolder() / "gz_data.gmz")) << EnglishDemoFolder();
  testing::TempFolder config;
  testing::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 form(host, EnglishDemoFolder());
  host.Attach(&form);
  form.FormCreate();
  ASSERT_FALSE(form.GameDataMissing());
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

TEST(DemoEnglishTest, LintsClean) {
  std::ostringstream out, err;
  EXPECT_EQ(gmz::RunGmz({"lint", EnglishDemoFolder().string()}, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace glomix
