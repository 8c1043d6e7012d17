// The stage drawn through OpenGL shows the same picture as the frame it is given, scaled to the
// window. Runs where the desktop offers OpenGL on a graphics card, or any OpenGL with
// GLOMIX_OPENGL_PRESENT=1 (the suite runs it so under a virtual X display with Mesa); on the
// offscreen platform it is skipped.
#include "../test_paths.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLWidget>
#include <QTimer>
#include <filesystem>

#include "app/form1.h"
#include "platform/qt/gl_stage.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_host.h"

namespace glomix {
namespace {

TEST(GlPresent, TheScaledStageShowsTheFrame) {
  if (!OpenGlPresentAvailable()) GTEST_SKIP() << "no OpenGL on platform " << QGuiApplication::platformName().toStdString();
  const auto demo = std::filesystem::path(glomix::testing::GlomixBinary()).parent_path() / "games" / "demo";
  QtHost host;
  TForm1 form(host, demo);
  host.Attach(&form);
  form.FormCreate();
  host.Start();
  host.Window().resize(1600, 1300);
  QTimer::singleShot(3000, [] { QApplication::exit(0); });
  QApplication::exec();
  StageView* pb = host.Window().PB();
  ASSERT_TRUE(pb->DrawsWithOpenGl());
  auto* gl = pb->findChild<QOpenGLWidget*>();
  ASSERT_NE(gl, nullptr);
  pb->Flush();  // the last presents wait for a turn of the event loop, which has ended
  const QImage shown = gl->grabFramebuffer();
  const QRect area = pb->StageArea();
  const qreal ratio = shown.width() / static_cast<qreal>(pb->width());
  int checked = 0, close = 0;
  for (int y = 50; y < kStageHeight; y += 100) {
    for (int x = 50; x < kStageWidth; x += 100) {
      const QColor want = QColor(pb->Frame().pixel(x, y));
      const QPoint at = pb->FromStage(x, y);
      const QColor got = shown.pixelColor(static_cast<int>(at.x() * ratio), static_cast<int>(at.y() * ratio));
      ++checked;
      close += std::abs(want.red() - got.red()) < 24 && std::abs(want.green() - got.green()) < 24 &&
               std::abs(want.blue() - got.blue()) < 24;
    }
  }
  EXPECT_GE(close, checked * 9 / 10) << "of " << checked;
  EXPECT_EQ(shown.pixelColor(static_cast<int>((area.x() / 2) * ratio), 5), QColor(0, 0, 0));  // bars are black
  form.State.QuitRequested = 1;
  host.Window().close();
}

}  // namespace
}  // namespace glomix
