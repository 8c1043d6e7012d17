// Plays the packed demo game headless to its last line, answering every click wait and choosing
// each case of its menu and click map in turn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "app/form1.h"
#include "app/state_dump.h"
#include "engine_harness.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/input_script.h"

namespace glomix {
namespace {

std::filesystem::path DemoFolder() {
  return std::filesystem::path(GLOMIX_BINARY).parent_path() / "games" / "demo";
}

struct Route {
  int menuRow;         // 1 or 2: the shown menu row to click
  int mapX, mapY;      // where to click on the click map
  const char* menuLine;
  const char* mapLine;
  const char* closingLine;
  int v001, v002;
};

class DemoPlayTest : public ::testing::TestWithParam<Route> {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    ASSERT_TRUE(std::filesystem::exists(DemoFolder() / "gz_data.gmz")) << DemoFolder();
    host_.SetEchoMessages(false);
    form_ = std::make_unique<TForm1>(host_, DemoFolder());
    host_.Attach(form_.get());
    form_->FormCreate();
    ASSERT_FALSE(form_->GameDataMissing());
  }
  void TearDown() override {
    form_.reset();
    unsetenv("XDG_CONFIG_HOME");
  }

  void Send(const std::string& input) {
    std::string error;
    auto commands = ParseInputScript(input, &error);
    ASSERT_TRUE(commands) << error;
    host_.SetInput(std::move(*commands));
  }

  std::string Page() const { return PageTextUtf8(form_->TextWindow, form_->Banks.S(160) == 1); }

  // Clicks through the game until the ending line waits for a click; false when it never does.
  bool PlayToTheEnd(const Route& route) {
    for (int step = 0; step < 2000; ++step) {
      host_.Run(100);
      if (Page().find("おしまい。") != std::string::npos && form_->WaitingForPlayer()) return true;
      if (!form_->WaitingForPlayer()) continue;
      const ChoiceState& c = form_->Choice;
      std::ostringstream input;
      if (form_->State.ChoiceKind == 1) {
        menuShown_ = true;
        shownCases_ = c.Count;
        const int pitch = form_->Config.SELECT_Y_PITCH;
        const int y = c.PanelY + (route.menuRow - 1) * pitch + pitch / 2;
        input << "move 400 " << y << "\nclick 400 " << y << "\n";
      } else if (form_->State.ChoiceKind == 4) {
        mapShown_ = true;
        input << "move " << route.mapX << ' ' << route.mapY << "\nclick " << route.mapX << ' ' << route.mapY << "\n";
      } else {
        input << "click 5 5\n";
      }
      Send(input.str());
    }
    return false;
  }

  testing::TempFolder config_;
  HeadlessHost host_;
  std::unique_ptr<TForm1> form_;
  bool menuShown_ = false, mapShown_ = false;
  int shownCases_ = 0;
};

TEST_P(DemoPlayTest, ReachesTheEndingThroughEachCase) {
  const Route& route = GetParam();
  ASSERT_TRUE(PlayToTheEnd(route)) << "stopped at: " << Page();
  EXPECT_TRUE(menuShown_);
  EXPECT_EQ(shownCases_, 2);  // the third case's condition is false
  EXPECT_TRUE(mapShown_);
  EXPECT_TRUE(form_->TextWindow.LastExportedPage.empty());  // the text export is off by default
  EXPECT_EQ(form_->Banks.V(1), route.v001);
  EXPECT_EQ(form_->Banks.V(2), route.v002);
  EXPECT_EQ(form_->Script.CallDepth, 0);  // the second script returned
  EXPECT_EQ(Page(), std::string("【アオイ】\n") + route.closingLine + "\nおしまい。\n");
  const std::string dump = DumpStateJson(*form_);
  EXPECT_NE(dump.find(route.menuLine), std::string::npos);
  EXPECT_NE(dump.find(route.mapLine), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, DemoPlayTest,
    ::testing::Values(Route{1, 590, 140, "窓を開けました。風が入ってきます。", "窓の外に星が見えます。", "窓を閉めました。", 1, 2},
                      Route{2, 200, 200, "このまま話そう。", "壁に小さな傷がある。", "話はまだ続きます。", 2, 1}));

// The headless text export: each finished page, as UTF-8, then a blank line; the file grows.
TEST(DemoTextExportTest, HeadlessRunAppendsEachFinishedPage) {
  testing::TempFolder folder;
  const auto input = folder.path() / "in.txt", exported = folder.path() / "pages.txt";
  std::ofstream(input) << "until-wait 30000\nclick 5 5\nuntil-wait 30000\nclick 5 5\nuntil-wait 30000\n";
  std::ofstream(exported) << "earlier\n";
  const std::string command = "XDG_CONFIG_HOME=" + folder.path().string() + " " + GLOMIX_BINARY +
                              " --headless " + DemoFolder().string() + " --quiet --time-limit 120000 --input " +
                              input.string() + " --export-text " + exported.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(exported, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "earlier\n"
            "【Guide】\nWelcome to the Glomix demo.\nClick, press Return or turn the wheel to go on.\n\n"
            "【Guide】\nEverything here was drawn and played by code:\nthe pictures, the music, this voice.\n"
            "Listen to the voice to its end, then the chime:\n\n");
}

TEST(DemoTextExportTest, TheFlagTakesAFileOnlyWhenHeadless) {
  struct Case {
    std::vector<std::string> args;
    bool ok, exportText;
    std::string file, gameDir;
  };
  const Case cases[] = {
      {{"game", "--export-text"}, true, true, "", "game"},
      {{"--export-text", "game"}, true, true, "", "game"},  // a window run: the next word is the game
      {{"--headless", "game", "--export-text", "out.txt"}, true, true, "out.txt", "game"},
      {{"--export-text", "out.txt", "--headless", "game"}, true, true, "out.txt", "game"},
      {{"--headless", "game", "--export-text"}, false, false, "", ""},
      {{"--headless", "game"}, true, false, "", "game"},
  };
  for (const Case& c : cases) {
    CommandLine cl;
    std::string error;
    ASSERT_EQ(ParseCommandLine(c.args, &cl, &error), c.ok) << c.args.front() << ": " << error;
    if (!c.ok) continue;
    EXPECT_EQ(cl.exportText, c.exportText);
    EXPECT_EQ(cl.exportTextFile, c.file);
    EXPECT_EQ(cl.gameDir, c.gameDir);
  }
}

}  // namespace
}  // namespace glomix
