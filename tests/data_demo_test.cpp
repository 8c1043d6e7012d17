// The demo game that the build packs with gmz: it starts, and its title becomes the caption.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <set>

#include "app/form1.h"
#include "engine_harness.h"
#include "gfx/picture.h"
#include "gfx/png_file.h"
#include "platform/headless/headless_host.h"
#include "process_runner.h"

namespace glomix {
namespace {

using testing::DemoFolder;

TEST(DemoGameTest, StartsWithItsTitleAsCaption) {
  testing::TempFolder config;
  testing::ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", config.path().string());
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
}

// The map's icons (72 by 72) and its action marker (20 by 20) are packed with their mask beside
// them, once: a round icon whose corners the mask leaves out and whose centre it keeps.
TEST(DemoGameTest, TheMapsPicturesCarryOneMaskBesideThem) {
  testing::TempFolder config;
  testing::ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", config.path().string());
  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 form(host, DemoFolder());
  host.Attach(&form);
  form.FormCreate();
  struct Case {
    const char* name;
    int size;
  };
  for (const Case& c : {Case{"mpi11", 72}, Case{"mpi12", 72}, Case{"mpi21", 72}, Case{"mpi32", 72}, Case{"map_act", 20}}) {
    SCOPED_TRACE(c.name);
    Surface picture;
    ASSERT_TRUE(LoadPicture(form.Archives, c.name, picture));
    EXPECT_EQ(picture.width, 2 * c.size);
    EXPECT_EQ(picture.height, c.size);
    const uint8_t* corner = picture.Row(0) + c.size * 3;
    const uint8_t* centre = picture.Row(c.size / 2) + (c.size + c.size / 2) * 3;
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
    EXPECT_EQ(centre[0] + centre[1] + centre[2], 3 * 255);
  }
}

// The program itself on the packed demo, headless: it ends well after its minute, waiting on the
// first page it typed, with that page drawn.
TEST(DemoGameTest, RunsHeadless) {
  testing::TempFolder folder;
  const std::string dump = (folder.path() / "s.json").string(), shot = (folder.path() / "end.png").string();
  testing::ChildProcess child;
  testing::StartProcess(&child, {glomix::testing::GlomixBinary(), "--headless", DemoFolder().string(), "--quiet", "--dump-state", dump,
                                 "--shot", shot},
                        {{"SDL_AUDIODRIVER", "dummy"}}, (folder.path() / "run").string());
  ASSERT_EQ(child.Wait(120000), 0) << child.Err();
  const std::string json = testing::ChildProcess::Slurp(dump);
  for (const char* key : {"\"CurrentScriptName\":\"main\"", "\"WaitState\":1", "\"ScriptRunning\":1",
                          "Welcome to the Glomix demo.\\nClick, press Return"}) {
    EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json.substr(0, 3000);
  }
  RgbaImage image;
  ASSERT_TRUE(ReadPng(shot, image));
  ASSERT_EQ(image.width, 800);
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 3 < image.pixels.size() && colours.size() < 100; i += 4 * 97) {
    colours.insert(image.pixels[i] | image.pixels[i + 1] << 8 | image.pixels[i + 2] << 16);
  }
  EXPECT_GE(colours.size(), 100u);  // a picture with text on it, not an empty stage
}

}  // namespace
}  // namespace glomix
