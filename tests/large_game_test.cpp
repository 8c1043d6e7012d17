// The generated large game, at a small scale: its sources build, lint finds nothing missing, the
// game starts and shows its first page, and one seed always gives the same files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/form1.h"
#include "engine_harness.h"
#include "gfx/picture.h"
#include "gmz_commands.h"
#include "large_game.h"
#include "lint.h"
#include "platform/headless/headless_host.h"

namespace glomix {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, which the
// emptiness check below reports as a failure.
std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Generates sources at percent 1 and builds them into a separate game folder. It then lints the
// built game and runs it headless until it first waits for a click.
TEST(LargeGameTest, SmallGameBuildsLintsCleanAndShowsItsFirstPage) {
  testing::TempFolder folder;
  const fs::path source = folder.path() / "src", game = folder.path() / "game";
  gmz::LargeGameSummary made;
  std::string error;
  ASSERT_TRUE(gmz::MakeLargeGame(source, {.percent = 1, .seed = 1}, &made, &error)) << error;
  EXPECT_GE(made.scripts, 3);
  EXPECT_GE(made.scriptLines, 600);
  EXPECT_GE(made.pictures, 50);
  ASSERT_TRUE(gmz::BuildGame(source, game, &error)) << error;

  std::vector<gmz::LintProblem> problems;
  ASSERT_TRUE(gmz::LintGame(game, &problems, &error)) << error;
  // Each lint problem becomes its own failure, so every problem is reported, not only the first.
  for (const gmz::LintProblem& problem : problems) ADD_FAILURE() << gmz::FormatLintProblem(problem);

  HeadlessHost host;
  TForm1 form(host, game);
  testing::StartEngine(host, form);
  ASSERT_FALSE(form.GameDataMissing());
  // Moves the headless clock on 50 ms at a time, for at most 200 steps (10000 ms). It stops as
  // soon as the engine waits for the player.
  for (int i = 0; i < 200 && form.State.WaitState == 0; ++i) host.Run(host.Now() + 50);
  EXPECT_EQ(form.State.WaitState, 1);  // the first page waits for its click
  EXPECT_EQ(form.Script.CurrentScriptName, "S001");
  EXPECT_GT(form.State.CharCount, 0);
  // The stage's background name must exist in the loaded archives, so the first page drew a real
  // picture.
  EXPECT_TRUE(PictureExists(form.Archives, form.Stage.BackgroundName)) << form.Stage.BackgroundName;
  EXPECT_TRUE(form.Problems.empty()) << ::testing::PrintToString(form.Problems);
}

TEST(LargeGameTest, OneSeedGivesTheSameFilesAndAnotherOtherOnes) {
  testing::TempFolder folder;
  std::string error;
  gmz::LargeGameSummary made;
  // Folders a and b both use seed 7 and c uses seed 8. The summary and error are reused across the
  // three runs.
  for (const auto& [name, seed] : {std::pair{"a", 7}, std::pair{"b", 7}, std::pair{"c", 8}})
    ASSERT_TRUE(gmz::MakeLargeGame(folder.path() / name, {.percent = 1, .seed = uint64_t(seed)}, &made, &error)) << error;
  // One sample file of each generated kind: script, background, figure, voice, music and manifest.
  for (const char* file : {"scripts/S002.S", "pictures/bg/BG0001.png", "pictures/figure/C0003.png",
                           "sounds/voice/V00005.wav", "sounds/music/M01.wav", "game.manifest"}) {
    const std::string a = FileText(folder.path() / "a" / file);
    EXPECT_FALSE(a.empty()) << file;
    EXPECT_EQ(a, FileText(folder.path() / "b" / file)) << file;
  }
  // Only the script and a background must differ under seed 8. Other files may coincide.
  EXPECT_NE(FileText(folder.path() / "a/scripts/S002.S"), FileText(folder.path() / "c/scripts/S002.S"));
  EXPECT_NE(FileText(folder.path() / "a/pictures/bg/BG0001.png"), FileText(folder.path() / "c/pictures/bg/BG0001.png"));
}

}  // namespace
}  // namespace glomix
