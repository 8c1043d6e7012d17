// The window tests share one application object that lives as long as main.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <optional>

#include "../scoped_environment.h"
#include "../test_paths.h"

int main(int argc, char** argv) {
  // Without a display (CI, test discovery) the tests run on the offscreen platform.
  using glomix::testing::ScopedEnvironmentVariable;
  const bool noDisplay = !ScopedEnvironmentVariable::Get("QT_QPA_PLATFORM") && !ScopedEnvironmentVariable::Get("DISPLAY") &&
                         !ScopedEnvironmentVariable::Get("WAYLAND_DISPLAY");
  std::optional<ScopedEnvironmentVariable> offscreen;
  if (noDisplay) offscreen.emplace("QT_QPA_PLATFORM", "offscreen");
  // No test listens to the window's sound.
  ScopedEnvironmentVariable silent("SDL_AUDIODRIVER", "dummy");
  // Without a session's runtime folder Qt makes "runtime-USER" in the temporary folder and leaves
  // it there: the run gets one of its own, removed when it ends.
  std::filesystem::path runtime;
  std::optional<ScopedEnvironmentVariable> runtimeDir;
  if (!ScopedEnvironmentVariable::Get("XDG_RUNTIME_DIR")) {
    runtime = glomix::testing::MakeTempFolder("glomix-qt-runtime-");
    if (!runtime.empty()) runtimeDir.emplace("XDG_RUNTIME_DIR", runtime.string());
  }
  ::testing::InitGoogleTest(&argc, argv);
  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  std::error_code ec;
  if (!runtime.empty()) std::filesystem::remove_all(runtime, ec);
  return result;
}
