// Every test process keeps its settings files in a folder of its own, never in the user's.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

struct PrivateConfigFolder {
  PrivateConfigFolder() {
    folder = std::filesystem::temp_directory_path() / ("glomix-test-config-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~PrivateConfigFolder() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
} privateConfigFolder;

}  // namespace
