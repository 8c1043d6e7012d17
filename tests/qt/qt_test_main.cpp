// The window tests share one application object that lives as long as main.
#include <gtest/gtest.h>

#include <QApplication>
#include <optional>

#include "../scoped_environment.h"

int main(int argc, char** argv) {
  // Without a display (CI, test discovery) the tests run on the offscreen platform.
  using glomix::testing::ScopedEnvironmentVariable;
  const bool noDisplay = !ScopedEnvironmentVariable::Get("QT_QPA_PLATFORM") && !ScopedEnvironmentVariable::Get("DISPLAY") &&
                         !ScopedEnvironmentVariable::Get("WAYLAND_DISPLAY");
  std::optional<ScopedEnvironmentVariable> offscreen;
  if (noDisplay) offscreen.emplace("QT_QPA_PLATFORM", "offscreen");
  // No test listens to the window's sound.
  ScopedEnvironmentVariable silent("SDL_AUDIODRIVER", "dummy");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
