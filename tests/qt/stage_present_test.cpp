// How the window shows the stage: OpenGL only on a graphics card (a software rasterizer costs far
// more than painting), and on either path a paint only where the picture changed, so a window
// waiting for a click costs next to nothing. The OpenGL cases run where the desktop offers OpenGL
// (the suite runs them under a virtual X display with Mesa); on the offscreen platform they skip.
#include "../test_paths.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QPaintEvent>
#include <QThread>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "gfx/surface.h"
#include "platform/qt/gl_stage.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_host.h"

namespace glomix {
namespace {

// A rectangle as x,y wxh, for comparisons whose failure should say where.
std::string Text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

TEST(PresentPath, OpenGlOnlyOnAGraphicsCardUnlessAsked) {
  using enum PresentRequest;
  struct Case {
    PresentRequest request;
    const char* renderer;
    bool openGl;
  };
  const Case cases[] = {
      {Auto, "llvmpipe (LLVM 15.0.6, 256 bits)", false},
      {Auto, "softpipe", false},
      {Auto, "Software Rasterizer", false},
      {Auto, "Mesa DRI swrast", false},
      {Auto, "lavapipe (LLVM 15.0.6, 256 bits)", false},
      {Auto, "Google SwiftShader", false},
      {Auto, "GDI Generic", false},
      {Auto, "Microsoft Basic Render Driver", false},
      {Auto, "", false},  // a driver that names nothing is not trusted with the stage
      {Auto, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
      // Mesa compiles shaders for Radeon cards with LLVM: the name alone is no sign of software.
      {Auto, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", true},
      {Auto, "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", true},
      {Auto, "virgl (Mesa Intel(R) Xe Graphics (TGL GT2))", true},  // a virtual machine on the host's card
      {Software, "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {OpenGl, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PresentWithOpenGl(c.request, c.renderer), c.openGl) << c.renderer;
  }
}

// Without a graphics device the window paints in software at once, without making an OpenGL
// context to ask (which costs about 100 ms before the first frame).
TEST(PresentPath, AGraphicsDeviceIsSeenByItsNodes) {
  struct Case {
    std::vector<const char*> nodes;  // files under the fake /dev; a trailing '/' makes a folder
    bool present;
  };
  const Case cases[] = {
      {{}, false},
      {{"dri/"}, false},  // the folder alone, no card in it
      {{"dri/card0"}, true},
      {{"dri/renderD128"}, true},
      {{"nvidia0"}, true},
      {{"dxg"}, true},
      {{"null", "fb0"}, false},
  };
  const std::filesystem::path dev = std::filesystem::temp_directory_path() / "glomix-present-dev-test";
  for (const Case& c : cases) {
    std::filesystem::remove_all(dev);
    std::filesystem::create_directories(dev);
    std::string names;
    for (const std::string node : c.nodes) {
      names += node + " ";
      if (node.back() == '/') {
        std::filesystem::create_directories(dev / node);
      } else {
        std::filesystem::create_directories((dev / node).parent_path());
        std::ofstream(dev / node).put('\n');
      }
    }
    EXPECT_EQ(GraphicsDevicePresent(dev), c.present) << names;
  }
  std::filesystem::remove_all(dev);
}

// Sets a variable for one scope and puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PresentPath, TheEnvironmentForcesEitherPath) {
  using enum PresentRequest;
  struct Case {
    const char* software;
    const char* openGl;
    PresentRequest want;
  };
  const Case cases[] = {
      {nullptr, nullptr, Auto}, {"1", nullptr, Software}, {"0", nullptr, Auto}, {"", nullptr, Auto},
      {nullptr, "1", OpenGl},   {nullptr, "0", Auto},     {"1", "1", Software},  // painting is the safe side
  };
  for (const Case& c : cases) {
    ScopedVariable software("GLOMIX_SOFTWARE_PRESENT", c.software);
    ScopedVariable openGl("GLOMIX_OPENGL_PRESENT", c.openGl);
    EXPECT_EQ(PresentRequestFromEnvironment(), c.want)
        << (c.software ? c.software : "unset") << " / " << (c.openGl ? c.openGl : "unset");
  }
}

// Counts the paints a widget receives and the area they cover.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  void Reset() {
    paints = 0;
    painted = QRegion();
  }
  int paints = 0;
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++paints;
      painted += static_cast<QPaintEvent*>(e)->region();
    }
    return false;
  }
};

void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
}

Surface Gradient() {
  Surface stage(kStageWidth, kStageHeight);
  for (int y = 0; y < kStageHeight; ++y) {
    for (int x = 0; x < kStageWidth; ++x) {
      uint8_t* p = stage.Row(y) + x * 3;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x + y);
    }
  }
  return stage;
}

void Paint(Surface& stage, const Rect& area, uint8_t shade) {
  for (int y = area.y; y < area.y + area.h; ++y) std::memset(stage.Row(y) + area.x * 3, shade, area.w * 3);
}

// The host shows an 800 x 600 stage unscaled; `paintsOn` is the widget whose paints show it.
struct PresentFixture {
  explicit PresentFixture(bool openGl) {
    if (openGl) host.Window().PB()->UseOpenGl();
    host.Window().SetClientSize(kStageWidth, kStageHeight + 4);
    host.Window().show();
    host.Present(stage, stage.Bounds());
    RunEventsFor(300);  // the first showing and its paints
    QWidget* pb = host.Window().PB();
    paintsOn = openGl ? static_cast<QWidget*>(pb->findChild<QOpenGLWidget*>()) : pb;
  }
  ~PresentFixture() { host.Window().hide(); }
  QtHost host;
  Surface stage = Gradient();
  QWidget* paintsOn = nullptr;
};

// A handler that erases and redraws the click mark, or presents the whole stage again, changes
// nothing on screen: no paint. A few new rows presented with the whole stage paint those rows.
void ExpectOnlyChangesPainted(bool openGl) {
  PresentFixture f(openGl);
  ASSERT_NE(f.paintsOn, nullptr);
  const QRect area = f.host.Window().PB()->StageArea();
  ASSERT_EQ(area.size(), QSize(kStageWidth, kStageHeight));
  PaintCounter counter(f.paintsOn);

  const Rect mark{740, 560, 24, 24};
  Surface erased = f.stage;
  Paint(erased, mark, 0);
  for (int tick = 0; tick < 5; ++tick) {
    f.host.Present(erased, mark);
    f.host.Present(f.stage, mark);
    f.host.Present(f.stage, f.stage.Bounds());
    RunEventsFor(20);
  }
  EXPECT_EQ(counter.paints, 0) << "the picture on screen did not change";

  struct Change {
    const char* what;
    Rect changed;
    Rect presented;
  };
  const Change changes[] = {
      {"four whole rows, presented with the whole stage", {0, 200, kStageWidth, 4}, f.stage.Bounds()},
      {"a patch, presented with the rows around it", {100, 300, 10, 2}, {0, 290, kStageWidth, 30}},
  };
  for (const Change& c : changes) {
    counter.Reset();
    Paint(f.stage, c.changed, 0x55);
    f.host.Present(f.stage, c.presented);
    RunEventsFor(50);
    EXPECT_EQ(counter.paints, 1) << c.what;
    if (!openGl) {  // the OpenGL stage draws the whole window and uploads the changed rows
      EXPECT_EQ(Text(counter.painted.boundingRect()),
                Text(QRect(c.changed.x, c.changed.y, c.changed.w, c.changed.h).translated(area.topLeft())))
          << c.what;
    }
  }

  // What was presented shows before the thread sleeps, without a return to the event loop.
  counter.Reset();
  Paint(f.stage, {0, 0, 8, 8}, 0x22);
  f.host.Present(f.stage, {0, 0, 8, 8});
  f.host.Sleep(0);
  EXPECT_EQ(counter.paints, 1) << "a sleep shows what is pending";
  RunEventsFor(50);
  EXPECT_EQ(counter.paints, 1) << "and it is not painted twice";
}

TEST(StagePresent, OnlyWhatChangedIsPainted) {
  ExpectOnlyChangesPainted(false);
}

TEST(GlPresent, OnlyWhatChangedIsPainted) {
  ScopedVariable forced("GLOMIX_OPENGL_PRESENT", "1");  // Mesa's llvmpipe under the virtual display
  if (!OpenGlPresentAvailable()) GTEST_SKIP() << "no OpenGL on platform " << QGuiApplication::platformName().toStdString();
  ExpectOnlyChangesPainted(true);
}

// Smooth scaling samples each widget pixel from the two stage pixels nearest its centre along each
// axis: every widget pixel that reads a changed stage pixel lies in the area repainted, at any scale.
TEST(StagePresent, TheRepaintedAreaCoversEveryPixelTheChangeReaches) {
  // Along one axis: the first and last widget pixel that read stage pixels from..to.
  const auto reached = [](int from, int to, int stageSize, int shownSize) {
    int first = shownSize, last = -1;
    for (int d = 0; d < shownSize; ++d) {
      const int nearest = static_cast<int>(std::floor((d + 0.5) * stageSize / shownSize - 0.5));
      if (nearest + 1 >= from && nearest <= to) {
        first = std::min(first, d);
        last = d;
      }
    }
    return std::pair{first, last};
  };
  const QSize shownSizes[] = {{1600, 1200}, {2880, 2160}, {1366, 1024}, {1024, 768}, {640, 480}};
  const QRect changes[] = {{740, 560, 24, 24}, {0, 200, kStageWidth, 4}, {100, 300, 1, 1}, {799, 599, 1, 1}};
  for (const QSize& size : shownSizes) {
    const QRect area(QPoint(7, 3), size);
    for (const QRect& change : changes) {
      const auto [left, right] = reached(change.left(), change.right(), kStageWidth, size.width());
      const auto [top, bottom] = reached(change.top(), change.bottom(), kStageHeight, size.height());
      const QRect reach = QRect(QPoint(left, top), QPoint(right, bottom)).translated(area.topLeft());
      const QRect repainted = WidgetAreaShowing(change, area);
      EXPECT_TRUE(repainted.contains(reach)) << Text(change) << " shown at "
                                             << Text(area) << " reaches "
                                             << Text(reach) << ", repainted "
                                             << Text(repainted);
    }
  }
}

// The demo's first page waiting for a click: only the click mark's frames are painted, each
// where the mark stands, and no more often than its picture changes (every second tick).
TEST(StagePresent, AWindowWaitingForAClickPaintsOnlyTheMarksFrames) {
  const auto demo = std::filesystem::path(glomix::testing::GlomixBinary()).parent_path() / "games" / "demo";
  const auto config = std::filesystem::temp_directory_path() / "glomix-qt-idle-config";
  ScopedVariable configHome("XDG_CONFIG_HOME", config.c_str());
  ScopedVariable audio("SDL_AUDIODRIVER", "dummy");
  QtHost host;
  TForm1 form(host, demo);
  host.Attach(&form);
  form.FormCreate();
  host.Start();
  QElapsedTimer clock;
  clock.start();
  while ((form.State.WaitState == 0 || form.State.StartPending) && clock.elapsed() < 20000) RunEventsFor(10);
  ASSERT_NE(form.State.WaitState, 0) << "the demo did not come to wait for a click";
  RunEventsFor(300);  // the page's last paints
  PaintCounter counter(host.Window().PB());
  const uint32_t ticksBefore = form.State.TickCounter;
  RunEventsFor(1500);
  const uint32_t ticks = form.State.TickCounter - ticksBefore;
  ASSERT_NE(form.State.WaitState, 0);
  EXPECT_LE(counter.paints, static_cast<int>(ticks) / 2 + 1) << "over " << ticks << " ticks";
  const QRect mark = QRect(form.TextWindow.MarkX, form.TextWindow.MarkY, std::max(form.Config.CLICK_WAIT_SIZE_X, 24),
                           std::max(form.Config.CLICK_WAIT_SIZE_Y, 24))
                         .translated(host.Window().PB()->StageArea().topLeft());
  EXPECT_TRUE(mark.contains(counter.painted.boundingRect()))
      << "painted " << Text(counter.painted.boundingRect());
  form.State.QuitRequested = 1;
  host.Window().close();
  std::filesystem::remove_all(config);
}

}  // namespace
}  // namespace glomix
