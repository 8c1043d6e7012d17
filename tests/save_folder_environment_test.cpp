// Every test keeps its saved games, system data and settings in folders of its own, made fresh
// when it starts and removed when it ends, so that no test sees the read marks, flags or settings
// another one left behind, and none writes into the folders of the person running them. Code that
// runs outside a test (a suite's shared set-up) gets folders of the process's own.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include <stdlib.h>

#include "scoped_environment.h"
#include "test_paths.h"

namespace glomix::testing {
namespace {

// A fresh folder in the temporary folder with "save", "config" and "data" in it, each named by the
// variable that points there while the folder lives.
class PrivateFolders {
 public:
  PrivateFolders() {
    root_ = MakeTempFolder("glomix-test-home-");
    if (root_.empty()) return;
    const std::array<std::pair<const char*, const char*>, 3> kinds = {
        {{"GLOMIX_SAVE_DIR", "save"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}}};
    for (const auto& [variable, folder] : kinds) {
      std::error_code ec;
      std::filesystem::create_directory(root_ / folder, ec);
      variables_.push_back(std::make_unique<ScopedEnvironmentVariable>(variable, (root_ / folder).string()));
    }
  }
  ~PrivateFolders() {
    while (!variables_.empty()) variables_.pop_back();  // back to what was set before
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;

 private:
  std::filesystem::path root_;
  std::vector<std::unique_ptr<ScopedEnvironmentVariable>> variables_;
};

class PrivateFoldersForEveryTest : public ::testing::EmptyTestEventListener {
  void OnTestProgramStart(const ::testing::UnitTest&) override { process_ = std::make_unique<PrivateFolders>(); }
  void OnTestStart(const ::testing::TestInfo&) override { test_ = std::make_unique<PrivateFolders>(); }
  void OnTestEnd(const ::testing::TestInfo&) override { test_.reset(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { process_.reset(); }

  std::unique_ptr<PrivateFolders> process_, test_;
};

// Registered before any test runs; gtest owns and deletes it at exit.
[[maybe_unused]] ::testing::TestEventListener* const kPrivateFolders = [] {
  auto* listener = new PrivateFoldersForEveryTest;
  ::testing::UnitTest::GetInstance()->listeners().Append(listener);
  return listener;
}();

}  // namespace
}  // namespace glomix::testing
