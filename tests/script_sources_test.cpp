// Which source the script editor opens and how: the file `gmz build` packs for the running
// script, read and packed in the game's encoding; never a file reached through a link out of the
// source folder; never a wait on a FIFO. Changing the folder asks as start-up does, and the
// scene preview composes the sprites as the stage does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "engine_harness.h"
#include "gmz_commands.h"
#include "platform/regular_file.h"
#include "platform/text_encoding.h"
#include "stage_test_util.h"
#include "tools/developer_settings.h"
#include "tools/script_editor.h"

namespace glomix {
namespace {
namespace fs = std::filesystem;
using testing::Pixel;
using testing::RecordingForm;
using testing::StartEngine;
using testing::TempFolder;

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

bool Told(const HeadlessHost& host, const std::string& text) {
  for (const auto& m : host.Messages())
    if (m.textUtf8.find(text) != std::string::npos) return true;
  return false;
}

// A game played in developer mode with `sources` as the authors' script folder.
class EditorSourcesTest : public ::testing::Test {
 protected:
  // The game is built by gmz from the source folder's manifest.
  void BuildAndStart(const std::string& input) {
    std::string error;
    ASSERT_TRUE(gmz::BuildGame(sources.path(), game.path(), &error)) << error;
    Start(input);
  }
  void Start(const std::string& input) {
    game.Touch("gz_gra.gmz");
    form.fakeScripts = false;
    form.DeveloperMode = true;
    form.SourceFolderOption = sources.path();
    testing::SendInput(host, input);
    StartEngine(host, form);
  }

  TempFolder config, game, sources, outside;
  testing::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
  HeadlessHost host;
  RecordingForm form{host, game.path()};
};

// An old copy of a source elsewhere in the folder sorts first, but the game plays the file the
// manifest packs: that one is edited, saved and packed.
TEST_F(EditorSourcesTest, TheFileGmzBuildPacksIsEditedNotAnOldCopyOfTheSameName) {
  Write(sources.path() / "game.manifest", "gz_data.gmz: _config.S\ngz_data.gmz: scripts/*.S\n");
  Write(sources.path() / "_config.S", "MAKER_REG:Maker\nGAME_ID:Game\n");
  Write(sources.path() / "old" / "main.S", "stale\\\n");
  Write(sources.path() / "scripts" / "main.S", "current\\\nnext\\\n");
  BuildAndStart("until-wait 1000\ndev edit 2 edited\\\ndev save\nclick\nuntil-wait 1000\n");
  host.Run(3000);
  EXPECT_EQ(form.typed, "currentedited");
  EXPECT_EQ(FileBytes(sources.path() / "old" / "main.S"), "stale\\\n");
  EXPECT_FALSE(fs::exists(sources.path() / "old" / "main.BK1"));
  EXPECT_EQ(FileBytes(sources.path() / "scripts" / "main.BK1"), "current\\\nnext\\\n");
  EXPECT_EQ(ReadSourceLines(sources.path() / "scripts" / "main.S", false)[1], "edited\\");
}

// A source the manifest names through a link out of the folder is not edited: nothing outside is
// rewritten, backed up or packed, and the author is told why.
TEST_F(EditorSourcesTest, ASourceBehindALinkOutOfTheFolderIsNeverWritten) {
  Write(sources.path() / "game.manifest", "gz_data.gmz: *.S\ngz_data.gmz: away/*.S\n");
  Write(sources.path() / "_config.S", "MAKER_REG:Maker\nGAME_ID:Game\n");
  Write(outside.path() / "main.S", "aaa\\\n");
  fs::create_directory_symlink(outside.path(), sources.path() / "away");
  BuildAndStart("until-wait 1000\ndev edit 1 bbb\\\ndev save\n");
  host.Run(2000);
  EXPECT_EQ(form.typed, "aaa");
  EXPECT_EQ(FileBytes(outside.path() / "main.S"), "aaa\\\n");
  EXPECT_FALSE(fs::exists(outside.path() / "main.BK1"));
  EXPECT_FALSE(fs::exists(game.path() / "gz_data2.gmz"));
  EXPECT_FALSE(form.ScriptEditor.IsOpen());
  EXPECT_TRUE(Told(host, "スクリプトフォルダの外")) << form.ScriptEditor.Problem();
}

// In a UTF-8 game a source that no manifest line names (here in a folder of its own) is still
// UTF-8: it reads without mojibake, and text Shift-JIS lacks is saved and plays.
TEST_F(EditorSourcesTest, ASourceNoManifestLineNamesIsReadAndSavedInTheGamesEncoding) {
  const std::string config = "MAKER_REG:Maker\nGAME_ID:Game\nENCODING:UTF-8\n";
  testing::WriteScriptArchive(game.path() / "gz_data.gmz", {{"_config", config}, {"main", "Привет\\\nдалее\\\n"}});
  Write(sources.path() / "game.manifest", "gz_data.gmz: *.S\n");
  Write(sources.path() / "_config.S", config);
  Write(sources.path() / "drafts" / "main.S", "Привет\\\nдалее\\\n");
  Start("until-wait 1000\ndev edit 2 안녕\\\ndev save\nclick\nuntil-wait 1000\n");
  ASSERT_TRUE(form.ScriptEditor.FormShow(form.Script.ReadPos)) << form.ScriptEditor.Problem();
  EXPECT_EQ(form.ScriptEditor.Memo1(), (std::vector<std::string>{"Привет\\", "далее\\"}));
  form.ScriptEditor.Button4Click();
  host.Run(3000);
  EXPECT_EQ(form.typed, "Привет안녕");
  EXPECT_EQ(FileBytes(sources.path() / "drafts" / "main.S").substr(0, 24), "Привет\\\r\n안녕\\\r\n");
}

// A FIFO where the manifest belongs: the editor opens at once (the manifest counts as missing),
// and a build says what is wrong instead of waiting for a writer. Should the wait happen, the
// test ends it by opening the FIFO itself, so that it fails instead of hanging.
TEST_F(EditorSourcesTest, AFifoInPlaceOfTheManifestIsRefusedWithoutWaiting) {
  testing::WriteScriptArchive(game.path() / "gz_data.gmz", {{"_config", "MAKER_REG:Maker\nGAME_ID:Game\n"}, {"main", "aaa\\\n"}});
  Write(sources.path() / "_config.S", "MAKER_REG:Maker\nGAME_ID:Game\n");
  Write(sources.path() / "main.S", "aaa\\\n");
  const fs::path fifo = sources.path() / "game.manifest";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Start("");
  host.Run(500);
  auto withinSeconds = [&](auto work) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return done.get();
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // wakes the reader: end of file
    ::close(writer);
    done.get();
    ADD_FAILURE() << "blocked on the FIFO";
    return false;
  };
  EXPECT_TRUE(withinSeconds([&] { return form.ScriptEditor.FormShow(form.Script.ReadPos); }));
  EXPECT_EQ(form.ScriptEditor.Memo1(), (std::vector<std::string>{"aaa\\"}));
  form.ScriptEditor.Button4Click();
  std::string error;
  EXPECT_FALSE(withinSeconds([&] { return gmz::BuildGame(sources.path(), outside.path(), &error); }));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(RegularFile, OnlyRegularFilesAreReadAndOpeningNeverWaits) {
  TempFolder folder;
  folder.Touch("file", "0123456789");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
  fs::create_symlink(folder.path() / "fifo", folder.path() / "link-to-fifo");
  fs::create_symlink(folder.path() / "file", folder.path() / "link-to-file");
  fs::create_directory(folder.path() / "folder");
  struct Case {
    const char* name;
    size_t max;
    bool read;
    const char* bytes;
  };
  for (const Case& c : {Case{"file", SIZE_MAX, true, "0123456789"}, Case{"file", 4, true, "0123"},
                        Case{"link-to-file", SIZE_MAX, true, "0123456789"}, Case{"fifo", SIZE_MAX, false, ""},
                        Case{"link-to-fifo", SIZE_MAX, false, ""}, Case{"folder", SIZE_MAX, false, ""},
                        Case{"missing", SIZE_MAX, false, ""}}) {
    std::string bytes = "left over", error;
    EXPECT_EQ(ReadRegularFile(folder.path() / c.name, &bytes, &error, c.max), c.read) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
    EXPECT_EQ(error.empty(), c.read) << c.name << ": " << error;
  }
  std::string bytes;
  EXPECT_FALSE(ReadRegularFile("/dev/null", &bytes));
}

// "閉じる" with another folder in the folder box: a folder without the configuration source is
// not taken silently; the author is asked for one, as at start-up.
TEST_F(EditorSourcesTest, ClosingWithAFolderWithoutConfigurationAsksForAnother) {
  testing::WriteScriptArchive(game.path() / "gz_data.gmz", {{"_config", "MAKER_REG:Maker\nGAME_ID:Game\n"}, {"main", "aaa\\\n"}});
  Write(sources.path() / "_config.S", "");
  Write(sources.path() / "main.S", "aaa\\\n");
  Write(outside.path() / "_CONFIG.S", "");
  Write(outside.path() / "main.S", "aaa\\\n");
  TempFolder empty;
  Start("");
  host.Run(500);
  TForm3& editor = form.ScriptEditor;
  ASSERT_TRUE(editor.FormShow(form.Script.ReadPos)) << editor.Problem();
  editor.Edit10 = empty.path().string();
  testing::SendInput(host, "answer folder " + outside.path().string() + "\n");
  editor.Button4Click();
  EXPECT_EQ(form.Sources.ScriptSourceFolder, outside.path());
  EXPECT_EQ(form.Sources.ScriptSourceNames, (std::vector<std::string>{"_CONFIG", "main"}));
  EXPECT_EQ(form.DeveloperStore.ReadString(kScriptFolderSetting, ""), outside.path().string());
  EXPECT_TRUE(editor.FormShow(form.Script.ReadPos)) << editor.Problem();
}

// Saved searches that were deleted leave no keys behind, not even empty ones.
TEST_F(EditorSourcesTest, DeletedSavedSearchesLeaveNoKeys) {
  testing::WriteScriptArchive(game.path() / "gz_data.gmz", {{"_config", "MAKER_REG:Maker\nGAME_ID:Game\n"}, {"main", "aaa\\\n"}});
  Write(sources.path() / "_config.S", "");
  Write(sources.path() / "main.S", "aaa\\\n");
  Start("");
  TForm3& editor = form.ScriptEditor;
  ASSERT_TRUE(editor.FormShow(form.Script.ReadPos)) << editor.Problem();
  for (const char* name : {"faces", "rooms", "skies"}) {
    editor.Edit9 = name;
    editor.Button1Click();
  }
  editor.Button4Click();
  ASSERT_TRUE(editor.FormShow(form.Script.ReadPos));
  editor.Button7Click(0);
  editor.Button7Click(0);
  editor.Button4Click();
  EXPECT_EQ(PictureSearch::FromLine(form.DeveloperStore.ReadString("DBG_FILTER00", "")).name, "skies");
  EXPECT_FALSE(form.DeveloperStore.ReadText("DBG_FILTER01"));
  const std::string file = FileBytes(form.DeveloperStore.File());
  EXPECT_EQ(file.find("DBG_FILTER01"), std::string::npos) << file;
  EXPECT_EQ(file.find("DBG_FILTER02"), std::string::npos) << file;
  ASSERT_TRUE(editor.FormShow(form.Script.ReadPos));
  EXPECT_EQ(editor.ListBox1(), (std::vector<std::string>{"skies"}));
}

// The preview of the placement fields is the scene the stage composes of that background and
// sprite set, sprites included; the game's own stage stays as it was.
TEST_F(EditorSourcesTest, ScenePreviewComposesTheSpritesAsTheStageDoes) {
  using testing::Solid;
  testing::WritePictureArchive(game.path() / "gz_gra.gmz",
                               {{"B01", Solid(800, 600, 200, 0, 0)}, {"B02", Solid(800, 600, 0, 200, 0)},
                                {"C01", Solid(200, 400, 0, 0, 255)}, {"M01", Solid(200, 400, 255, 255, 255)},
                                {"C02", Solid(200, 400, 0, 255, 255)}, {"M02", Solid(200, 400, 255, 255, 255)}});
  testing::WriteScriptArchive(game.path() / "gz_data.gmz",
                              {{"_config", "MAKER_REG:Maker\nGAME_ID:Game\n"}, {"main", "*bg B01\n*spr C01\naaa\\\n"}});
  Write(sources.path() / "_config.S", "");
  Write(sources.path() / "main.S", "*bg B01\n*spr C01\naaa\\\n");
  form.fakeScripts = false;
  form.DeveloperMode = true;
  form.SourceFolderOption = sources.path();
  StartEngine(host, form);
  host.Run(2000);
  ASSERT_EQ(form.Stage.SpriteSetText, "C01");
  const uint64_t stage = testing::HashSurface(form.SceneSurface);
  Surface expected(TForm3::kImage2Width, TForm3::kImage2Height);
  DrawScaled(form.SceneSurface, form.SceneSurface.Bounds(), expected, expected.Bounds());

  const size_t problems = form.Problems.size();
  TForm3& editor = form.ScriptEditor;
  ASSERT_TRUE(editor.FormShow(form.Script.ReadPos)) << editor.Problem();
  EXPECT_EQ(editor.Image2().pixels, expected.pixels);

  // Another background and figure in the fields: the preview follows, the game's stage does not.
  editor.Edit19 = "B02";
  editor.PlacementClick(TForm3::One);
  editor.Search.words[0] = "C02";
  editor.RadioButtonClick(0);
  ASSERT_EQ(editor.Results(), (std::vector<std::string>{"C02"}));
  editor.Image1MouseMove(5, 5);
  editor.Image1MouseDown(MouseButton::Left);
  const Pixel centre = testing::At(editor.Image2(), TForm3::kImage2Width / 2, TForm3::kImage2Height / 2);
  const Pixel corner = testing::At(editor.Image2(), 2, 2);
  EXPECT_EQ(corner, (Pixel{0, 200, 0}));
  EXPECT_TRUE(centre.b < 4 && centre.g > 250 && centre.r > 250) << centre;  // the figure, through its mask
  editor.Button4Click();
  EXPECT_EQ(testing::HashSurface(form.SceneSurface), stage);
  EXPECT_EQ(form.Stage.SpriteSetText, "C01");
  EXPECT_EQ(form.Stage.SpriteNames[0], "C01");
  EXPECT_EQ(form.Problems.size(), problems);
}

}  // namespace
}  // namespace glomix
