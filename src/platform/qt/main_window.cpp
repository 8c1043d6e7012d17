#include "platform/qt/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QPushButton>
#include <QWheelEvent>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/form1.h"
#include "app/menus.h"
#include "platform/qt/gl_stage.h"
#include "platform/qt/qt_host.h"
#include "platform/startup_trace.h"
#include "platform/text_encoding.h"

namespace glomix {

namespace {

// A black stage picture on memory the system hands out zeroed: neither written nor even touched
// until drawn on (QImage::fill goes pixel by pixel for three-byte pixels, a cost the first frame
// waited for).
QImage BlackStageImage() {
  const qsizetype rowBytes = (kStageWidth * 3 + 3) & ~3;  // QImage rows start on four bytes
  void* pixels = std::calloc(static_cast<size_t>(rowBytes) * kStageHeight, 1);
  if (!pixels) throw std::bad_alloc();
  return QImage(static_cast<uchar*>(pixels), kStageWidth, kStageHeight, rowBytes, QImage::Format_BGR888,
                [](void* p) { std::free(p); }, pixels);
}

}  // namespace

StageView::StageView(QtHost& host, QWidget* parent)
    : QWidget(parent), host_(host), frame_(BlackStageImage()), shown_(BlackStageImage()) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(kStageWidth / 4, kStageHeight / 4);
}

QRect StageView::StageArea() const {
  const int w = width(), h = height();
  // The largest 4:3 area that fits, centred; black bars fill the rest.
  int dw = w, dh = w * kStageHeight / kStageWidth;
  if (dh > h) {
    dh = h;
    dw = h * kStageWidth / kStageHeight;
  }
  return QRect((w - dw) / 2, (h - dh) / 2, dw, dh);
}

QPoint StageView::ToStage(const QPointF& p) const {
  const QRect a = StageArea();
  if (a.width() <= 0 || a.height() <= 0) return {0, 0};
  int x = static_cast<int>((p.x() - a.x()) * kStageWidth / a.width());
  int y = static_cast<int>((p.y() - a.y()) * kStageHeight / a.height());
  return {std::clamp(x, 0, kStageWidth - 1), std::clamp(y, 0, kStageHeight - 1)};
}

QPoint StageView::FromStage(int x, int y) const {
  const QRect a = StageArea();
  return {a.x() + (2 * x + 1) * a.width() / (2 * kStageWidth),
          a.y() + (2 * y + 1) * a.height() / (2 * kStageHeight)};
}

bool StageView::UseOpenGl() {
  if (gl_) return true;
  gl_ = new GlStage(shown_, this);
  gl_->setGeometry(rect());
  gl_->SetStageArea(StageArea());
  gl_->show();
  return true;
}

void StageView::resizeEvent(QResizeEvent*) {
  if (!gl_) return;
  gl_->setGeometry(rect());
  gl_->SetStageArea(StageArea());
}

namespace {

// The smallest rectangle inside `area` where `a` and `b` (BGR pictures of one size) differ; empty
// when they agree there.
QRect DifferingArea(const QImage& a, const QImage& b, const QRect& area) {
  constexpr int kBytesPerPixel = 3;
  int top = -1, bottom = -1, left = area.right() + 1, right = area.left() - 1;
  const size_t start = static_cast<size_t>(area.x()) * kBytesPerPixel;
  const size_t span = static_cast<size_t>(area.width()) * kBytesPerPixel;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const uchar* rowA = a.constScanLine(y) + start;
    const uchar* rowB = b.constScanLine(y) + start;
    if (std::memcmp(rowA, rowB, span) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    size_t first = 0, last = span - 1;
    while (rowA[first] == rowB[first]) ++first;  // the rows differ, so both scans stop
    while (rowA[last] == rowB[last]) --last;
    left = std::min(left, area.x() + static_cast<int>(first) / kBytesPerPixel);
    right = std::max(right, area.x() + static_cast<int>(last) / kBytesPerPixel);
  }
  if (top < 0) return {};
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

void StageView::StageChanged(const QRect& stageRect) {
  written_ |= stageRect;
  if (flushQueued_) return;
  flushQueued_ = true;
  QMetaObject::invokeMethod(this, &StageView::Flush, Qt::QueuedConnection);
}

void StageView::Flush() {
  flushQueued_ = false;
  const QRect written = written_ & frame_.rect();
  written_ = QRect();
  const QRect changed = DifferingArea(frame_, shown_, written);
  if (changed.isEmpty()) return;
  const size_t start = static_cast<size_t>(changed.x()) * 3, span = static_cast<size_t>(changed.width()) * 3;
  for (int y = changed.top(); y <= changed.bottom(); ++y) {
    std::memcpy(shown_.scanLine(y) + start, frame_.constScanLine(y) + start, span);
  }
  RepaintStageRect(changed);
  // For start-up timing by scripts/measure*.sh: one line when the first frame reaches the window.
  static bool firstFrameTraced = false;
  if (!firstFrameTraced) {
    firstFrameTraced = true;
    TraceStartupStep("first frame");
  }
}

void StageView::RepaintStageRect(const QRect& r) {
  if (gl_ && gl_->Failed()) {  // no usable shader: back to painting in software
    delete gl_;
    gl_ = nullptr;
  }
  if (gl_) {
    gl_->MarkRows(r.y(), r.y() + r.height() - 1);
    gl_->SetStageArea(StageArea());
    gl_->repaint();
    return;
  }
  repaint(WidgetAreaShowing(r, StageArea()));
}

QRect WidgetAreaShowing(const QRect& stageRect, const QRect& stageArea) {
  if (stageArea.size() == QSize(kStageWidth, kStageHeight)) return stageRect.translated(stageArea.topLeft());
  // Scaled, the filter blends each stage pixel with its neighbours: the pixels one further on
  // each side show a little of the change too, however large the scale.
  const QRect grown = stageRect.adjusted(-1, -1, 1, 1);
  const auto scaled = [](int at, int size, int stageSize, bool roundUp) {
    const int64_t product = int64_t{at} * size;
    return static_cast<int>(roundUp ? (product + stageSize - 1) / stageSize : product / stageSize);
  };
  const int left = scaled(grown.left(), stageArea.width(), kStageWidth, false);
  const int top = scaled(grown.top(), stageArea.height(), kStageHeight, false);
  const int right = scaled(grown.right() + 1, stageArea.width(), kStageWidth, true);
  const int bottom = scaled(grown.bottom() + 1, stageArea.height(), kStageHeight, true);
  return QRect(stageArea.x() + left, stageArea.y() + top, right - left, bottom - top) & stageArea;
}

void StageView::paintEvent(QPaintEvent* event) {
  if (gl_) return;  // the OpenGL stage covers the whole view
  QPainter painter(this);
  const QRect a = StageArea();
  // Black only in the bars beside the stage: the stage's own pixels are drawn once.
  for (const QRect& bar : QRegion(event->rect()) - QRegion(a)) painter.fillRect(bar, Qt::black);
  if (a.size() == shown_.size()) {
    painter.drawImage(a.topLeft(), shown_);
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(a, shown_);
  }
}

static MouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return MouseButton::Right;
  if (b == Qt::MiddleButton) return MouseButton::Middle;
  return MouseButton::Left;
}

void StageView::mousePressEvent(QMouseEvent* e) {
  const QPoint p = ToStage(e->position());
  const MouseButton b = ButtonOf(e->button());
  host_.Guard([&] { host_.Form()->PBMouseDown(b, p.x(), p.y()); });
}

void StageView::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void StageView::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = ToStage(e->position());
  const MouseButton b = ButtonOf(e->button());
  host_.Guard([&] { host_.Form()->PBMouseUp(b, p.x(), p.y()); });
}

void StageView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = ToStage(e->position());
  host_.Guard([&] { host_.Form()->PBMouseMove(p.x(), p.y()); });
}

MainWindow::MainWindow(QtHost& host) : host_(host) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  menuBar_ = new QMenuBar(this);
  menuBar_->setNativeMenuBar(false);  // the game's menus belong to its window
  layout->setMenuBar(menuBar_);
  pb_ = new StageView(host, this);
  layout->addWidget(pb_, 1);
  // The developer controls below the stage; shown only in developer mode.
  devArea_ = new QWidget(this);
  devArea_->setAutoFillBackground(true);  // the window's colour over the stage (a style sheet costs a
                                          // style of its own, built at start-up)
  auto* dev = new QHBoxLayout(devArea_);
  dev->setContentsMargins(4, 2, 4, 2);
  devArea_->hide();
  layout->addWidget(devArea_);

  // The tool strip shown at the top edge in full-screen mode.
  panel1_ = new QWidget(this);
  panel1_->setAutoFillBackground(true);
  panel1_->setGeometry(0, 0, 801, 21);
  auto* strip = new QHBoxLayout(panel1_);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(0);
  panel1_->hide();
  SetClientSize(kStageWidth, kStageHeight + 4);
}

void MainWindow::SetClientSize(int width, int height) {
  // The stage's area: the menu bar and the developer controls come on top of it.
  int extra = menuBar_->isVisibleTo(this) ? menuBar_->sizeHint().height() : 0;
  if (devArea_->isVisibleTo(this)) extra += devArea_->sizeHint().height();
  resize(width, height + extra);
}

void MainWindow::BuildMenus(const MenuModel& menus) {
  auto choose = [this](const std::string& name) {
    return [this, name] { host_.Guard([&] { host_.Form()->ChooseMenuItem(name); }); };
  };
  menuBar_->clear();
  actions_.clear();
  connect(menuBar_, &QMenuBar::hovered, &host_, &QtHost::SayMenuItem, Qt::UniqueConnection);
  for (const MenuItem* top : menus.Children("MainMenu1")) {
    const QString caption = QString::fromStdString(top->caption);
    if (top->submenu) {
      QMenu* sub = menuBar_->addMenu(caption);
      connect(sub, &QMenu::hovered, &host_, &QtHost::SayMenuItem);
      actions_[top->name] = sub->menuAction();
      for (const MenuItem* item : menus.Children(top->name)) {
        QAction* a = sub->addAction(QString::fromStdString(item->caption));
        connect(a, &QAction::triggered, this, choose(item->name));
        actions_[item->name] = a;
      }
    } else {
      QAction* a = menuBar_->addAction(caption);
      connect(a, &QAction::triggered, this, choose(top->name));
      actions_[top->name] = a;
    }
  }
  for (auto [parent, area] : {std::pair<const char*, QWidget*>{"Panel1", panel1_}, {"DevArea", devArea_}}) {
    auto* row = static_cast<QHBoxLayout*>(area->layout());
    for (const MenuItem* item : menus.Children(parent)) {
      const QString caption = QString::fromStdString(item->caption);
      QPushButton* button;
      if (item->name == "CheckBox3") {
        // The engine keeps the tick: a click asks it to toggle, SyncMenus shows the result.
        checkBox3_ = new QCheckBox(caption, area);
        checkBox3_->setObjectName("CheckBox3");
        checkBox3_->setFocusPolicy(Qt::NoFocus);
        connect(checkBox3_, &QCheckBox::clicked, this, choose(item->name));
        row->addWidget(checkBox3_);
        continue;
      }
      button = new QPushButton(caption, area);
      button->setFocusPolicy(Qt::NoFocus);
      connect(button, &QPushButton::clicked, this, choose(item->name));
      row->addWidget(button);
      buttons_[item->name] = button;
    }
    row->addStretch();
  }
  SyncMenus(menus);
}

void MainWindow::SyncMenus(const MenuModel& menus) {
  bool anyTop = false;
  for (const MenuItem& item : menus.Items()) {
    if (QAction* a = MenuAction(item.name)) {
      a->setEnabled(item.enabled);
      a->setVisible(item.visible);
      anyTop = anyTop || (item.parent == "MainMenu1" && item.visible);
    } else if (QPushButton* b = ToolButton(item.name)) {
      b->setEnabled(item.enabled);
      b->setVisible(item.visible);
    }
  }
  menuBar_->setVisible(anyTop);
  if (checkBox3_) {
    const QSignalBlocker blocker(checkBox3_);
    checkBox3_->setChecked(menus.Find("CheckBox3")->checked);
    checkBox3_->setVisible(menus.Find("CheckBox3")->visible);
  }
  bool devShown = false;
  for (const MenuItem* item : menus.Children("DevArea")) devShown = devShown || item->visible;
  devArea_->setVisible(devShown);
}

QAction* MainWindow::MenuAction(const std::string& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

QPushButton* MainWindow::ToolButton(const std::string& name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second;
}

int VirtualKeyOf(int k) {
  switch (k) {
    case Qt::Key_Backspace: return Key::BackSpace;
    case Qt::Key_Tab: case Qt::Key_Backtab: return Key::Tab;
    case Qt::Key_Return: case Qt::Key_Enter: return Key::Return;
    case Qt::Key_Shift: return Key::Shift;
    case Qt::Key_Control: return Key::Control;
    case Qt::Key_Escape: return Key::Escape;
    case Qt::Key_Space: return Key::Space;
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Down: return Key::Down;
    default: break;
  }
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return Key::F1 + (k - Qt::Key_F1);
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
  return 0;
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
  // Alt+Enter switches between the window and full screen, as desktop games do.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::AltModifier)) {
    if (!e->isAutoRepeat()) host_.Guard([&] { host_.Form()->ToggleFullScreen(); });
    return;
  }
  const int key = VirtualKeyOf(e->key());
  // Held Shift and Ctrl toggle auto and skip once, not again for every repeat.
  if (e->isAutoRepeat() && (key == Key::Shift || key == Key::Control)) return;
  QByteArray text = e->text().toLatin1();
  char ch = text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80 ? text[0] : 0;
  if (key == Key::Return) ch = '\r';
  host_.Guard([&] {
    if (key) host_.Form()->FormKeyDown(key);
    if (ch) host_.Form()->FormKeyPress(ch);
  });
}

void MainWindow::keyReleaseEvent(QKeyEvent* e) {
  if (e->isAutoRepeat()) return;
  const int key = VirtualKeyOf(e->key());
  if (key) host_.Guard([&] { host_.Form()->FormKeyUp(key); });
}

void MainWindow::wheelEvent(QWheelEvent* e) {
  // Whole notches of 120; finer steps of smooth wheels add up until they make one.
  wheelRemainder_ += e->angleDelta().y();
  const int notches = wheelRemainder_ / 120;
  wheelRemainder_ -= notches * 120;
  e->accept();
  if (notches != 0) host_.Guard([&] { host_.Form()->FormMouseWheel(notches); });
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (host_.AcceptClose()) e->accept();
  else e->ignore();
}

void MainWindow::showEvent(QShowEvent*) {
  host_.Guard([&] { host_.Form()->PBPaint(); });
}

void MainWindow::resizeEvent(QResizeEvent*) { panel1_->setGeometry(0, 0, std::max(801, width()), 21); }

// The desktop (a window manager key, another program) may take the window out of full screen.
void MainWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || host_.ChangingWindowState()) return;
  if (!(windowState() & Qt::WindowFullScreen) && host_.Form() && host_.Form()->State.FullScreenOn) {
    host_.Guard([&] { host_.Form()->FullScreenLost(); });
  }
}

}  // namespace glomix
