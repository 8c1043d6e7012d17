// The environment a test sees: a variable it changes comes back as it was, and every test starts
// with empty save, settings and data folders of its own, outside the home folder.
#include "scoped_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine_harness.h"

namespace glomix::testing {
namespace {

TEST(ScopedEnvironmentVariableTest, GivesBackTheOldValueOrItsAbsence) {
  const std::string name = "GLOMIX_SCOPED_ENVIRONMENT_PROBE";
  ASSERT_FALSE(ScopedEnvironmentVariable::Get(name));
  {
    ScopedEnvironmentVariable outer(name, "outer");
    EXPECT_EQ(ScopedEnvironmentVariable::Get(name), "outer");
    {
      ScopedEnvironmentVariable removed(name, std::nullopt);
      EXPECT_FALSE(ScopedEnvironmentVariable::Get(name));
      {
        ScopedEnvironmentVariable inner(name, "");
        EXPECT_EQ(ScopedEnvironmentVariable::Get(name), "");  // set, though empty
      }
      EXPECT_FALSE(ScopedEnvironmentVariable::Get(name));
    }
    EXPECT_EQ(ScopedEnvironmentVariable::Get(name), "outer");
  }
  EXPECT_FALSE(ScopedEnvironmentVariable::Get(name));
}

// Two tests that each leave a file behind in every folder: whichever runs second still starts
// empty, in folders the first did not have.
class PrivateFoldersTest : public ::testing::TestWithParam<int> {
 protected:
  static std::set<std::string>& FoldersSeen() {
    static std::set<std::string> seen;
    return seen;
  }
};

TEST_P(PrivateFoldersTest, EveryTestStartsWithEmptyFoldersOfItsOwn) {
  const auto home = ScopedEnvironmentVariable::Get("HOME").value_or("/nonexistent-home");
  for (const char* variable : {"GLOMIX_SAVE_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    SCOPED_TRACE(variable);
    const auto folder = ScopedEnvironmentVariable::Get(variable);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    EXPECT_TRUE(std::filesystem::is_empty(*folder));
    EXPECT_NE(folder->rfind(home + "/", 0), 0u) << *folder;
    EXPECT_TRUE(FoldersSeen().insert(*folder).second) << *folder << " served another test before";
    std::ofstream(std::filesystem::path(*folder) / "left-behind") << GetParam();
  }
}

INSTANTIATE_TEST_SUITE_P(Twice, PrivateFoldersTest, ::testing::Values(1, 2));

// A test's scratch folders go where TMPDIR says, as every other program's temporary files do.
TEST(TemporaryFoldersTest, AreMadeWhereTmpdirSays) {
  TempFolder tmpdir;
  ScopedEnvironmentVariable redirected("TMPDIR", tmpdir.path().string());
  TempFolder inside;
  EXPECT_EQ(inside.path().parent_path(), tmpdir.path());
  EXPECT_TRUE(std::filesystem::is_directory(inside.path()));
}

}  // namespace
}  // namespace glomix::testing
