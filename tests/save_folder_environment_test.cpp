// Every test process keeps its saved games and system data in a folder of its own (and so do the
// programs it starts), so that no test sees the read marks or flags another one left behind in
// the demo game's folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PrivateSaveFolder : public ::testing::Environment {
 public:
  PrivateSaveFolder() {
    char pattern[] = "/tmp/glomix-saves-XXXXXX";
    if (::mkdtemp(pattern)) {
      path_ = pattern;
      ::setenv("GLOMIX_SAVE_DIR", pattern, 1);
    }
  }
  ~PrivateSaveFolder() override {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }

 private:
  std::filesystem::path path_;
};

// Registered before any test runs; gtest owns and deletes it at exit.
[[maybe_unused]] ::testing::Environment* const kPrivateSaveFolder =
    ::testing::AddGlobalTestEnvironment(new PrivateSaveFolder);

}  // namespace
