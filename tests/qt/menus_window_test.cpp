// The window's menus, full screen and the yes/no panel on Qt's offscreen platform, with the demo.
#include "../test_paths.h"
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/form1.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_host.h"

namespace glomix {
namespace {

// Inherits TForm1's constructors and makes RefreshMenus public, so the tests can recompute the
// menu states right after writing the banks or State themselves.
struct WindowForm : TForm1 {
  using TForm1::TForm1;
  using TForm1::RefreshMenus;
};

// Runs Qt's event loop for about ms milliseconds. The exit is queued on a single-shot timer before
// exec is entered, because exec blocks until something calls exit.
void RunEventsFor(int ms) {
  QTimer::singleShot(ms, [] { QApplication::exit(0); });
  QApplication::exec();
}

class MenusWindowTest : public ::testing::Test {
 protected:
  // The form is attached to the host before FormCreate, and Start is followed by 300 ms of events,
  // so the window is shown and the demo has begun before any test looks at it. SetUp stops early
  // when the demo's data file is not beside the built binary.
  void SetUp() override {
    const auto demo = std::filesystem::path(glomix::testing::GlomixBinary()).parent_path() / "games" / "demo";
    ASSERT_TRUE(std::filesystem::exists(demo / "gz_data.gmz")) << demo;
    form_ = std::make_unique<WindowForm>(host_, demo);
    host_.Attach(form_.get());
    form_->FormCreate();
    host_.Start();
    RunEventsFor(300);
  }
  void TearDown() override {
    form_->State.QuitRequested = 1;  // no quit question
    host_.Window().close();
    form_.reset();
  }
  // Sends a move, a press and a release to the stage widget at stage point (x, y), converted to
  // widget coordinates by FromStage. sendEvent delivers each event synchronously, so the form has
  // reacted by the time this returns.
  void ClickStage(Qt::MouseButton button, int x, int y) {
    StageView* pb = host_.Window().PB();
    const QPointF at = pb->FromStage(x, y);
    QMouseEvent move(QEvent::MouseMove, at, pb->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pb, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, pb->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(pb, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, pb->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pb, &release);
  }
  // Looks the name up among menu actions first, then among tool-strip buttons. A name found in
  // neither reads as disabled.
  bool Enabled(const char* name) {
    QAction* a = host_.Window().MenuAction(name);
    if (a) return a->isEnabled();
    QPushButton* b = host_.Window().ToolButton(name);
    return b && b->isEnabled();
  }

  QtHost host_;
  std::unique_ptr<WindowForm> form_;
};

TEST_F(MenusWindowTest, TheMenuBarHoldsTheItemsAndFollowsTheRules) {
  MainWindow& w = host_.Window();
  ASSERT_TRUE(w.MainMenu1()->isVisible());
  for (const char* name : {"N12", "N14", "N15", "N20", "N21", "N26", "SpeedButton3"}) {
    // Passes when the name exists as either a menu action or a tool button.
    EXPECT_NE(w.MenuAction(name) != nullptr || w.ToolButton(name) != nullptr, false) << name;
  }
  EXPECT_FALSE(w.MenuAction("N22")->isVisible());  // the hidden "制御" menu
  EXPECT_FALSE(w.DeveloperArea()->isVisible());     // no developer mode

  struct Case {
    int s000, s028;
    bool save, load;
  };
  // Per the table, save is on only when S(0) is 0 and S(28) is 1, and load is on unless S(0) is 2.
  // For example, {1, 1} gives save off and load on.
  for (const Case& c : {Case{0, 1, true, true}, Case{1, 1, false, true}, Case{2, 1, false, false},
                        Case{0, 0, false, true}}) {
    form_->Banks.S(0) = c.s000;
    form_->Banks.S(28) = c.s028;
    form_->RefreshMenus();
    EXPECT_EQ(Enabled("N21"), c.save) << c.s000 << " " << c.s028;
    EXPECT_EQ(Enabled("SpeedButton3"), c.save);
    EXPECT_EQ(Enabled("N20"), c.load);
    EXPECT_EQ(Enabled("SpeedButton4"), c.load);
  }
  // MenuLock disables items that the banks alone would allow. Clearing it and refreshing turns
  // them back on.
  form_->State.MenuLock = 1;
  form_->RefreshMenus();
  EXPECT_FALSE(Enabled("N12"));
  EXPECT_FALSE(Enabled("N20"));
  EXPECT_FALSE(Enabled("SpeedButton1"));
  form_->State.MenuLock = 0;
  form_->RefreshMenus();
  EXPECT_TRUE(Enabled("N12"));
}

TEST_F(MenusWindowTest, FullScreenGoesOnAndOffAndPutsTheWindowBack) {
  MainWindow& w = host_.Window();
  // The geometry is read back after events, so the later comparison uses what the window actually
  // took rather than the requested numbers.
  w.setGeometry(120, 90, 900, 700);
  RunEventsFor(50);
  const QRect before = w.geometry();
  form_->ToggleFullScreen();
  RunEventsFor(50);
  EXPECT_TRUE(w.isFullScreen());
  EXPECT_EQ(form_->State.FullScreenOn, 1);
  EXPECT_EQ(form_->Settings.SMode, 1);
  EXPECT_FALSE(w.MainMenu1()->isVisible());  // every item of the bar is hidden in full screen
  form_->PBMouseMove(400, 10);               // the tool strip slides in at the top edge
  EXPECT_TRUE(w.Panel1()->isVisible());
  form_->ToggleFullScreen();
  RunEventsFor(50);
  EXPECT_FALSE(w.isFullScreen());
  EXPECT_EQ(form_->State.FullScreenOn, 0);
  EXPECT_EQ(form_->Settings.SMode, 0);
  EXPECT_EQ(w.geometry(), before);
  EXPECT_TRUE(w.MainMenu1()->isVisible());
  EXPECT_FALSE(w.Panel1()->isVisible());

  // The tool strip's "Window モード" button leaves full screen too.
  form_->ToggleFullScreen();
  RunEventsFor(50);
  ASSERT_TRUE(w.isFullScreen());
  w.ToolButton("SpeedButton5")->click();
  RunEventsFor(50);
  EXPECT_FALSE(w.isFullScreen());
  EXPECT_EQ(form_->Settings.SMode, 0);

  // The desktop taking the window out of full screen is noticed and remembered.
  form_->ToggleFullScreen();
  RunEventsFor(50);
  ASSERT_EQ(form_->State.FullScreenOn, 1);
  // showNormal stands in for the desktop leaving full screen. The form must notice the change and
  // reset FullScreenOn, SMode and the stored setting to 0.
  w.showNormal();
  RunEventsFor(50);
  EXPECT_EQ(form_->State.FullScreenOn, 0);
  EXPECT_EQ(form_->Settings.SMode, 0);
  EXPECT_EQ(form_->UserStore.ReadInteger("SMode", -1), 0);
  EXPECT_TRUE(w.MainMenu1()->isVisible());
}

TEST_F(MenusWindowTest, ThePanelAnswersTheMouseAndTheRightClickMenuOpensEveryTime) {
  // Polls in 50 ms steps, at most 100 times (about five seconds), until the demo waits for the
  // player. Only then is N15 triggered.
  for (int i = 0; i < 100 && !form_->WaitingForPlayer(); ++i) RunEventsFor(50);
  ASSERT_TRUE(form_->WaitingForPlayer());
  host_.Window().MenuAction("N15")->trigger();
  ASSERT_TRUE(form_->Confirm.IsOpen());
  ClickStage(Qt::LeftButton, 420, 205);  // "いいえ"
  EXPECT_FALSE(form_->Confirm.IsOpen());
  // Answering no to the question must leave the title script unloaded.
  EXPECT_NE(form_->Script.LoadedScriptName, "STITLE");

  // Right clicks open the menu each time; closing it any way clears the flag.
  for (int round = 0; round < 2; ++round) {
    ClickStage(Qt::RightButton, 300, 300);
    ASSERT_NE(host_.OpenPopup(), nullptr) << round;
    EXPECT_EQ(form_->State.PopupOpen, 1);
    host_.OpenPopup()->close();
    RunEventsFor(20);
    EXPECT_EQ(form_->State.PopupOpen, 0);
  }
  // An item of the menu acts and closes it: "タイトルへ戻る", then "はい".
  ClickStage(Qt::RightButton, 300, 300);
  ASSERT_NE(host_.OpenPopup(), nullptr);
  // Treats the open popup as a QMenu and finds the item by its object name.
  auto* popup = static_cast<QMenu*>(host_.OpenPopup());
  QAction* toTitle = popup->findChild<QAction*>("N17");
  ASSERT_NE(toTitle, nullptr);
  toTitle->trigger();
  popup->close();
  RunEventsFor(20);
  ASSERT_TRUE(form_->Confirm.IsOpen());
  // The same row as the "いいえ" click, 100 pixels further left.
  ClickStage(Qt::LeftButton, 320, 205);  // "はい"
  EXPECT_FALSE(form_->Confirm.IsOpen());
  EXPECT_EQ(form_->Script.LoadedScriptName, "STITLE");
}

}  // namespace
}  // namespace glomix
