#pragma once
// The main window: the paint box `PB` showing the 800 x 600 stage scaled to the window with its
// aspect ratio kept, and the hidden tool strip `Panel1` of full-screen mode. Events go to the
// host, which hands them to the engine in stage pixels.
#include <QImage>
#include <QWidget>
#include <map>
#include <string>

class QAction;
class QCheckBox;
class QMenu;
class QMenuBar;
class QPushButton;

namespace glomix {

class GlStage;
class MenuModel;
class QtHost;

class StageView : public QWidget {
  Q_OBJECT
 public:
  explicit StageView(QtHost& host, QWidget* parent = nullptr);
  // The newest frame the engine presented (the picture on screen may lag it until Flush).
  QImage& Frame() { return frame_; }
  // Where the stage lies inside the widget, and the mapping of points both ways.
  QRect StageArea() const;
  QPoint ToStage(const QPointF& widgetPoint) const;
  QPoint FromStage(int x, int y) const;
  // The engine wrote `stageRect` of Frame(). What it changed is shown at the next Flush, which runs
  // when the event loop comes round (or the host sleeps): a handler that erases and redraws the
  // same picture, or presents the whole stage for a few new rows, costs no paint or only those rows.
  void StageChanged(const QRect& stageRect);
  // Shows the part of the frame that differs from the picture on screen; nothing when none does.
  void Flush();
  // Draws through OpenGL from now on (the desktop offers it); false when it cannot.
  bool UseOpenGl();
  bool DrawsWithOpenGl() const { return gl_ != nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void RepaintStageRect(const QRect& stageRect);

  QtHost& host_;
  QImage frame_;
  QImage shown_;     // the picture on screen: what paints and the OpenGL stage draw from
  QRect written_;    // where the engine wrote since the last flush (stage pixels)
  bool flushQueued_ = false;
  GlStage* gl_ = nullptr;
};

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(QtHost& host);
  StageView* PB() { return pb_; }
  QWidget* Panel1() { return panel1_; }
  QMenuBar* MainMenu1() { return menuBar_; }
  QWidget* DeveloperArea() { return devArea_; }
  void SetClientSize(int width, int height);
  // Builds the menu bar, the tool strip's buttons and the developer controls from the engine's
  // menus; SyncMenus then follows their enabled and visible states.
  void BuildMenus(const MenuModel& menus);
  void SyncMenus(const MenuModel& menus);
  // The action or button of a menu item by its name (nullptr when none).
  QAction* MenuAction(const std::string& name) const;
  QPushButton* ToolButton(const std::string& name) const;

 protected:
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab is a game key

 private:
  QtHost& host_;
  StageView* pb_;
  QWidget* panel1_;
  QMenuBar* menuBar_;
  QWidget* devArea_;
  std::map<std::string, QAction*> actions_;       // menu bar items
  std::map<std::string, QPushButton*> buttons_;  // tool strip and developer buttons
  QCheckBox* checkBox3_ = nullptr;                // the developer area's "編集有効"
  int wheelRemainder_ = 0;
};

// The widget pixels that show `stageRect` of the stage when it is drawn into `stageArea`
// (smoothly scaled when the sizes differ).
QRect WidgetAreaShowing(const QRect& stageRect, const QRect& stageArea);

// Virtual-key code of a Qt key; 0 when the engine has no use for it.
int VirtualKeyOf(int qtKey);

}  // namespace glomix
