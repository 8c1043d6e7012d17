// The windowed host on Qt's offscreen platform: the stage is shown scaled with its aspect kept,
// the mouse maps back to stage pixels, the quit question closes the window, and missing data
// closes it by itself.
#include "../test_paths.h"
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/form1.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_host.h"

namespace glomix {
namespace {

class TempGame {
 public:
  explicit TempGame(bool withData) {
    path = glomix::testing::MakeTempFolder("glomix-qt-");
    if (withData) {
      std::ofstream(path / "gz_data.gmz", std::ios::binary).write("\0\0\0\0", 4);  // a script archive without entries
      std::ofstream(path / "gz_gra.gmz");
    }
  }
  ~TempGame() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

// Answers every message box that opens with `button`, and counts them.
struct BoxAnswerer {
  explicit BoxAnswerer(QMessageBox::StandardButton b) : button(b) {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text().toStdString());
        box->button(button)->click();
      }
    });
    timer.start();
  }
  QMessageBox::StandardButton button;
  QTimer timer;
  std::vector<std::string> texts;
};

void RunEventsFor(int ms) {
  QTimer::singleShot(ms, [] { QApplication::exit(0); });
  QApplication::exec();
}

// Qt's runtime files go to the session's folder or to one of the test run's own, never to a
// "runtime-USER" folder it would make in the temporary folder and leave there.
TEST(MainWindow, QtsRuntimeFolderIsNotLeftInTheTemporaryFolder) {
  const std::filesystem::path runtime =
      QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
  EXPECT_NE(runtime.filename().string().rfind("runtime-", 0), 0u) << runtime;
}

TEST(MainWindow, ShowsABlackStageScaledWithItsAspectKept) {
  TempGame game(true);
  QtHost host;
  TForm1 form(host, game.path);
  host.Attach(&form);
  form.FormCreate();
  host.Start();
  RunEventsFor(200);
  EXPECT_EQ(form.State.StartPending, 0);  // the first idle pass started the game
  EXPECT_GT(form.State.PassCounter, 3u);
  EXPECT_EQ(host.Window().PB()->Frame().pixel(400, 300), qRgb(0, 0, 0));

  StageView* pb = host.Window().PB();
  pb->resize(1000, 600);  // wider than 4:3: bars left and right
  EXPECT_EQ(pb->StageArea(), QRect(100, 0, 800, 600));
  EXPECT_EQ(pb->ToStage(QPointF(100, 0)), QPoint(0, 0));
  EXPECT_EQ(pb->ToStage(QPointF(50, 10)), QPoint(0, 10));  // clamped into the stage
  pb->resize(1600, 1500);  // taller: bars top and bottom, twice the size
  EXPECT_EQ(pb->StageArea(), QRect(0, 150, 1600, 1200));
  EXPECT_EQ(pb->ToStage(QPointF(801, 751)), QPoint(400, 300));
  EXPECT_EQ(pb->ToStage(pb->FromStage(123, 456)), QPoint(123, 456));

  // Cancel keeps the game; OK closes the window.
  {
    BoxAnswerer cancel(QMessageBox::Cancel);
    host.Window().close();
    EXPECT_TRUE(host.Window().isVisible());
    ASSERT_EQ(cancel.texts.size(), 1u);
    EXPECT_EQ(cancel.texts[0], "ゲームを終了しますか？");
  }
  {
    BoxAnswerer ok(QMessageBox::Ok);
    host.Window().close();
    EXPECT_FALSE(host.Window().isVisible());
    EXPECT_EQ(form.State.EffectInterrupt, 1);
  }
}

TEST(MainWindow, MissingGameDataIsReportedAndTheWindowClosesItself) {
  TempGame game(false);
  QtHost host;
  TForm1 form(host, game.path);
  host.Attach(&form);
  BoxAnswerer ok(QMessageBox::Ok);
  form.FormCreate();
  EXPECT_EQ(ok.texts.size(), 2u);  // the script archive and the picture archive
  host.Start();
  RunEventsFor(300);
  EXPECT_FALSE(host.Window().isVisible());
  EXPECT_EQ(ok.texts.size(), 2u);  // no quit question
  EXPECT_EQ(form.State.PassCounter, 1u);
}

}  // namespace
}  // namespace glomix
