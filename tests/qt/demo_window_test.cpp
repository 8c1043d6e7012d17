// The demo in the real window (offscreen) reaches its menu, takes a choice and reaches its click
// map with the same pictures as the headless runner: both hosts show the same game.
#include "../test_paths.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <filesystem>

#include "app/form1.h"
#include "gfx/png_file.h"
#include "platform/headless/headless_host.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_host.h"

namespace glomix {
namespace {

std::filesystem::path DemoFolder() {
  return std::filesystem::path(glomix::testing::GlomixBinary()).parent_path() / "games" / "demo";
}

// Pixels whose channels differ by more than a little (scaling and timing never differ more).
int DifferentPixels(const Surface& a, const QImage& b) {
  int different = 0;
  for (int y = 0; y < kStageHeight; ++y) {
    const uint8_t* p = a.Row(y);
    const uint8_t* q = b.constScanLine(y);
    for (int x = 0; x < kStageWidth * 3; x += 3) {
      if (std::abs(p[x] - q[x]) > 8 || std::abs(p[x + 1] - q[x + 1]) > 8 || std::abs(p[x + 2] - q[x + 2]) > 8) {
        ++different;
      }
    }
  }
  return different;
}

TEST(DemoWindow, SkipsThroughAChoiceShowingWhatTheHeadlessRunnerShows) {
  ASSERT_TRUE(std::filesystem::exists(DemoFolder() / "gz_data.gmz")) << DemoFolder();

  // Headless: hold Control from the first pass until the menu is shown.
  HeadlessHost headless;
  headless.SetEchoMessages(false);
  TForm1 reference(headless, DemoFolder());
  headless.Attach(&reference);
  reference.FormCreate();
  headless.Run(20);
  reference.FormKeyDown(Key::Control);
  for (int i = 0; i < 600 && reference.State.ChoiceKind != 1; ++i) headless.Run(100);
  ASSERT_EQ(reference.State.ChoiceKind, 1);

  // The window, in real time.
  QtHost host;
  TForm1 form(host, DemoFolder());
  host.Attach(&form);
  form.FormCreate();
  host.Start();
  QElapsedTimer clock;
  clock.start();
  while (form.State.StartPending && clock.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  form.FormKeyDown(Key::Control);
  while (form.State.ChoiceKind != 1 && clock.elapsed() < 90000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  ASSERT_EQ(form.State.ChoiceKind, 1) << "the window did not reach the menu";
  const int different = DifferentPixels(headless.WindowImage(), host.Window().PB()->Frame());
  if (const char* dir = std::getenv("GLOMIX_GOLDEN_PNG_DIR")) {
    WritePng(std::string(dir) + "/demo_menu_headless.png", headless.WindowImage());
    host.Window().PB()->Frame().save(QString::fromUtf8(dir) + "/demo_menu_window.png");
  }
  EXPECT_LT(different, kStageWidth * kStageHeight / 100) << different << " pixels differ";

  // Both take the first menu row and skip on to the click map of the called script.
  const int row = reference.Choice.PanelY + reference.Config.SELECT_Y_PITCH / 2;
  for (TForm1* f : {&reference, &form}) {
    f->PBMouseMove(400, row);
    f->PBMouseDown(MouseButton::Left, 400, row);
    f->PBMouseUp(MouseButton::Left, 400, row);
  }
  for (int i = 0; i < 600 && reference.State.ChoiceKind != 4; ++i) headless.Run(100);
  ASSERT_EQ(reference.State.ChoiceKind, 4);
  while (form.State.ChoiceKind != 4 && clock.elapsed() < 90000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  ASSERT_EQ(form.State.ChoiceKind, 4) << "the window did not reach the click map";
  const int differentAtMap = DifferentPixels(headless.WindowImage(), host.Window().PB()->Frame());
  EXPECT_LT(differentAtMap, kStageWidth * kStageHeight / 100) << differentAtMap << " pixels differ";

  form.FormKeyUp(Key::Control);
  host.Window().hide();
}

}  // namespace
}  // namespace glomix
