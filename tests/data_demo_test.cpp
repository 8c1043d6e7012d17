// The demo game that the build packs with gmz: it starts, and its title becomes the caption.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/form1.h"
#include "engine_harness.h"
#include "platform/headless/headless_host.h"

namespace glomix {
namespace {

using testing::DemoFolder;

TEST(DemoGameTest, StartsWithItsTitleAsCaption) {
  testing::TempFolder config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  ASSERT_TRUE(std::filesystem::exists(DemoFolder() / "gz_data.gmz")) << DemoFolder();
  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 form(host, DemoFolder());
  host.Attach(&form);
  form.FormCreate();
  EXPECT_FALSE(form.GameDataMissing());
  EXPECT_EQ(form.Config.TITLE, "Glomix Demo");
  EXPECT_EQ(host.Caption(), form.Config.TITLE);
  EXPECT_TRUE(form.ConfigProblems.empty());
  EXPECT_EQ(form.Config.NAME[2].Color, 0x00FFFFu);
  EXPECT_EQ(form.Settings.PlayerName, form.Config.DEFAULT_NAME);
  EXPECT_GE(form.Archives.Gra[0].FindEntry("bg01"), 0);
  EXPECT_GE(form.Archives.Gra[0].FindEntry("M01A"), 0);  // the sprite's mask
  EXPECT_GE(form.Archives.Bgm.FindEntry("M01"), 0);
  EXPECT_GE(form.Archives.Ogg[0].FindEntry("V0001"), 0);
  EXPECT_GE(form.Archives.Se[0].FindEntry("SE01"), 0);
  unsetenv("XDG_CONFIG_HOME");
}

TEST(DemoGameTest, RunsHeadless) {
  testing::TempFolder folder;
  const std::string dump = (folder.path() / "s.json").string();
  const std::string command = "XDG_CONFIG_HOME=" + folder.path().string() + " " + GLOMIX_BINARY +
                              " --headless " + DemoFolder().string() + " --quiet --dump-state " + dump;
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(dump));
}

}  // namespace
}  // namespace glomix
