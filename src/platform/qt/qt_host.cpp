/*
 * Connects the engine's form (`form_`) to the Qt main window, which it owns and creates first. Two
 * timers drive the engine: a single-shot idle timer re-armed at the time each `AppIdle` pass
 * returns, and a repeating 55 ms timer that ticks `Timer1Timer` and polls the pads. Every call
 * into the engine goes through `Guard`, so one exception shows a box, ends the event loop and
 * turns all later calls into no-ops. Frames are copied into the stage view's frame and reported as
 * written rectangles, so only changed pixels reach the screen. Dialogs run modally, and
 * `modalDepth_` counts them so idle passes wait meanwhile.
 */
#include "platform/qt/qt_host.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <exception>

#include "app/form1.h"
#include "app/menus.h"
#include "platform/qt/forms/accessible_names.h"
#include "platform/qt/forms/name_dialog_form.h"
#include "platform/qt/forms/slot_name_dialog_form.h"
#include "platform/qt/forms/edit_log_form.h"
#include "platform/qt/forms/script_editor_form.h"
#include "platform/qt/forms/script_selector_form.h"
#include "platform/qt/forms/variable_editor_form.h"
#include "platform/qt/forms/settings_dialog_form.h"
#include "platform/qt/forms/save_dialog_form.h"
#include "platform/qt/gl_stage.h"
#include "platform/qt/main_window.h"
#include "platform/sdl_audio.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {
// Period of `timer1_`, about 18 ticks a second; it keeps running while dialogs are open.
constexpr int kTimerPeriodMs = 55;
}

// The clock starts here, so `Now` counts milliseconds from construction. The idle timer is
// single-shot and only `ArmIdle` restarts it, so timer-driven passes follow one another rather
// than piling up.
QtHost::QtHost() : window_(std::make_unique<MainWindow>(*this)) {
  clock_.start();
  idleTimer_.setSingleShot(true);
  idleTimer_.setTimerType(Qt::PreciseTimer);
  connect(&idleTimer_, &QTimer::timeout, this, [this] { IdlePass(); });
  timer1_.setTimerType(Qt::PreciseTimer);
  timer1_.setInterval(kTimerPeriodMs);
  connect(&timer1_, &QTimer::timeout, this, [this] {
    Guard([this] { form_->Timer1Timer(); });
    PollPads();
  });
}

QtHost::~QtHost() = default;

// Reads `form_->Menus` directly, so the form must exist before this runs. The menus are built
// before `SetClientSize` so the menu bar's height is counted, and OpenGL is chosen before `show`
// so the first paint already uses it.
void QtHost::Start() {
  window_->BuildMenus(form_->Menus);
  if (OpenGlPresentAvailable()) window_->PB()->UseOpenGl();
  window_->SetClientSize(kStageWidth, kStageHeight + 4);  // now that the menu bar is known
  window_->show();
  window_->activateWindow();
  window_->setFocus();
  timer1_.start();
  // A due time of now gives a zero delay: the first idle pass runs as soon as the event loop
  // starts.
  ArmIdle(Now());
}

// Without a form, or after a failure, the handler is not called at all.
void QtHost::Guard(const std::function<void()>& handler) {
  if (failed_ || !form_) return;
  try {
    handler();
  } catch (const std::exception& e) {
    // Set before the box opens: the box runs its own event loop, and timer or input events
    // arriving there find `failed_` and do nothing.
    failed_ = true;
    QMessageBox::critical(nullptr, "Glomix", QString::fromUtf8(e.what()));
    QApplication::exit(0);
  } catch (...) {
    failed_ = true;
    QMessageBox::critical(nullptr, "Glomix", QString());
    QApplication::exit(0);
  }
}

// The difference is taken in unsigned arithmetic and then read as signed, so it stays right across
// the 32-bit wrap of `Now`. For example, at = 5 and Now = 4294967290 gives 11 ms. A due time
// already past, such as at = 1000 with Now = 1040, gives -40 and so fires at once.
void QtHost::ArmIdle(uint32_t at) {
  const int32_t delay = static_cast<int32_t>(at - Now());
  idleTimer_.start(delay > 0 ? delay : 0);
}

// One idle pass. Passes never nest: one that arrives while a pass pumps messages inside a command
// or while a modal box is open waits for the next round, as an idle handler does.
void QtHost::IdlePass() {
  // Returning without re-arming ends the chain of idle passes for good.
  if (failed_) return;
  if (inIdle_ || modalDepth_ > 0) {
    // Tries again 20 ms later instead of dropping the pass.
    ArmIdle(Now() + 20);
    return;
  }
  inIdle_ = true;
  uint32_t due = Now();
  // `due` starts at now so that a thrown handler still leaves a sensible time; `failed_` then
  // stops the next pass at its first check.
  Guard([&] { due = form_->AppIdle(); });
  inIdle_ = false;
  // A hidden window breaks the chain; only `Start` arms it from outside.
  if (window_->isVisible()) ArmIdle(due);
}

// Once closed, every further close request is accepted at once.
bool QtHost::AcceptClose() {
  if (closed_) return true;
  bool allowed = false;
  Guard([&] { allowed = form_->FormCloseQuery(); });
  if (closed_) return true;  // a signal closed the game while the question was open
  // After a failure the close is accepted even though the engine could not answer; `FormDestroy`
  // then does nothing, because `Guard` skips it.
  if (allowed || failed_) {
    closed_ = true;
    // The timers stop before `FormDestroy`, so no tick or idle pass reaches a destroyed form.
    idleTimer_.stop();
    timer1_.stop();
    Guard([&] { form_->FormDestroy(); });
    return true;
  }
  return false;
}

void QtHost::CloseForSignal() {
  if (closed_) return;
  Guard([&] { form_->CloseForSignal(); });
  // Setting `closed_` lets an `AcceptClose` still waiting in its question return true when it
  // resumes.
  closed_ = true;
  idleTimer_.stop();
  timer1_.stop();
  Guard([&] { form_->FormDestroy(); });
  QApplication::exit(0);
}

// Milliseconds cut to 32 bits, wrapping after about 49.7 days; `ArmIdle` copes with the wrap.
uint32_t QtHost::Now() { return static_cast<uint32_t>(clock_.elapsed()); }

// What was presented shows before the thread waits (a pressed button's look, a transition's step).
void QtHost::Sleep(uint32_t ms) {
  // The thread blocks, so a flush queued on the event loop would not run before the wait ends.
  window_->PB()->Flush();
  QThread::msleep(ms);
}

void QtHost::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtHost::Present(const Surface& stage, const Rect& area) {
  QImage& frame = window_->PB()->Frame();
  // Clipped to the size common to both pictures. Both use three bytes per pixel, but their row
  // strides may differ, so the copy goes row by row.
  const Rect r = ClipRect(area, std::min(stage.width, frame.width()), std::min(stage.height, frame.height()));
  if (r.Empty()) return;
  for (int y = r.y; y < r.y + r.h; ++y) {
    std::memcpy(frame.scanLine(y) + r.x * 3, stage.Row(y) + r.x * 3, static_cast<size_t>(r.w) * 3);
  }
  // Only queues a flush; the screen changes when the event loop comes round or `Sleep` runs.
  window_->PB()->StageChanged(QRect(r.x, r.y, r.w, r.h));
}

void QtHost::CaptureWindow(Surface& out) {
  // Reads the frame rather than the picture on screen, so an unflushed present is included.
  const QImage& frame = window_->PB()->Frame();
  out.Resize(kStageWidth, kStageHeight);
  const int w = std::min(frame.width(), kStageWidth), h = std::min(frame.height(), kStageHeight);
  for (int y = 0; y < h; ++y) std::memcpy(out.Row(y), frame.constScanLine(y), static_cast<size_t>(w) * 3);
}

void QtHost::SetCaption(std::string_view sjis) {
  window_->setWindowTitle(QString::fromStdString(SjisToUtf8(sjis)));
}

void QtHost::SetCaptionUtf8(std::string_view utf8) { window_->setWindowTitle(QString::fromStdString(std::string(utf8))); }

void QtHost::SetClientSize(int width, int height) { window_->SetClientSize(width, height); }

void QtHost::RequestClose() { window_->close(); }

void QtHost::ShowToolStrip(bool shown) {
  // Raised first so the strip lies above the stage view, which shares its parent.
  if (shown) window_->Panel1()->raise();
  window_->Panel1()->setVisible(shown);
}

WindowControl QtHost::ControlUnderCursor() {
  QWidget* w = QApplication::widgetAt(QCursor::pos());
  if (!w) return WindowControl::None;
  // A button inside the strip counts as the strip itself.
  if (w == window_->Panel1() || window_->Panel1()->isAncestorOf(w)) return WindowControl::ToolStrip;
  if (w == window_->PB()) return WindowControl::Stage;
  return WindowControl::None;
}

void QtHost::MoveCursorToStage(int x, int y) {
  // `FromStage` gives the widget point at the centre of the stage pixel, so the cursor lands
  // inside it at any scale.
  QCursor::setPos(window_->PB()->mapToGlobal(window_->PB()->FromStage(x, y)));
}

int QtHost::ScreenWidth() {
  QScreen* screen = window_->screen();
  // With no screen known, a width of 1920 is assumed.
  return screen ? screen->geometry().width() : 1920;
}

void QtHost::CopyTextToClipboard(std::string_view utf8) {
  QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void QtHost::OpenExternal(const std::string& target) {
  const QString text = QString::fromStdString(target);
  // Text starting with '/' is taken as a local path; anything else is parsed strictly, and an
  // invalid URL is dropped silently.
  const QUrl url = text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text, QUrl::StrictMode);
  if (url.isValid()) QDesktopServices::openUrl(url);
}

int QtHost::CountAudioOutputs() { return CountSdlAudioOutputs(); }

std::unique_ptr<AudioDevice> QtHost::OpenAudio(AudioSource& source, uint32_t wantedRate) {
  return OpenSdlAudio(source, wantedRate);
}

// The dialogs that count as the game's own windows carry their form's name as object name.
ActiveWindow QtHost::ActiveWindowKind() {
  QWidget* active = QApplication::activeWindow();
  if (!active) return ActiveWindow::None;
  if (active == window_.get()) return ActiveWindow::Main;
  const QString name = active->objectName();
  // These object names are those of the save list and settings forms.
  if (name == QLatin1String("TForm9")) return ActiveWindow::SaveList;
  if (name == QLatin1String("TForm11")) return ActiveWindow::Settings;
  return ActiveWindow::Other;
}

// The dialogs run modally over the main window (centred on it while it is visible); idle passes
// wait meanwhile, the 55 ms timer goes on (music keeps streaming while the settings dialog is in
// front).
// A dialog opened from another (the edit log from the script editor, a folder question from it)
// belongs to that one and is centred over it, not over the main window.
QWidget* QtHost::DialogOwner() const {
  // Putting the active modal widget first makes a nested dialog belong to its opener. A hidden
  // main window yields no owner, so the dialog stands alone.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return window_->isVisible() ? window_.get() : nullptr;
}

template <class Form, class Dialog>
void QtHost::RunModal(Dialog& dialog) {
  Form form(dialog, DialogOwner());
  NameControlsForScreenReaders(form);
  // The count is raised around `exec` because `exec` runs a nested event loop in which idle passes
  // must wait.
  ++modalDepth_;
  form.exec();
  --modalDepth_;
}

void QtHost::ShowNameDialog(TForm2& dialog) { RunModal<NameDialogForm>(dialog); }
void QtHost::ShowSlotNameDialog(TForm6& dialog) { RunModal<SlotNameDialogForm>(dialog); }
void QtHost::ShowScriptSelector(TForm5& dialog) { RunModal<ScriptSelectorForm>(dialog); }
void QtHost::ShowScriptEditor(TForm3& dialog) { RunModal<ScriptEditorForm>(dialog); }
void QtHost::ShowSettingsDialog(TForm11& dialog) { RunModal<SettingsDialogForm>(dialog); }
void QtHost::ShowEditLog(TForm7& dialog) { RunModal<EditLogForm>(dialog); }

// The variable editor is no modal dialog: it stays beside the main window while the game runs.
void QtHost::ShowVariableEditor(TForm4& editor) {
  // Created once, parented to the main window, and reused; `ShowState` refreshes its contents on
  // every call.
  if (!variableEditor_) {
    // Shown beside the game rather than through the modal runner, so it is named here.
    variableEditor_ = new VariableEditorForm(editor, window_.get());
    NameControlsForScreenReaders(*variableEditor_);
  }
  variableEditor_->ShowState();
  variableEditor_->showMaximized();
  variableEditor_->raise();
  variableEditor_->activateWindow();
}

std::filesystem::path QtHost::ChooseFolder(std::string_view captionSjis, const std::filesystem::path& start) {
  ++modalDepth_;
  const QString chosen = QFileDialog::getExistingDirectory(
      DialogOwner(), QString::fromStdString(SjisToUtf8(captionSjis)),
      QString::fromStdString(start.string()));
  --modalDepth_;
  // A cancelled dialog gives an empty string, hence an empty path.
  return chosen.toStdString();
}

MessageResult QtHost::ShowMessage(std::string_view textSjis, std::string_view captionSjis,
                                  MessageIcon icon, MessageButtons buttons) {
  QMessageBox box(DialogOwner());
  box.setWindowTitle(QString::fromStdString(SjisToUtf8(captionSjis)));
  box.setText(QString::fromStdString(SjisToUtf8(textSjis)));
  switch (icon) {
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::None: break;
  }
  switch (buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
  }
  ++modalDepth_;
  const int answer = box.exec();
  --modalDepth_;
  switch (answer) {
    case QMessageBox::Cancel: return MessageResult::Cancel;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    // Ok and any answer not listed above become Ok.
    default: return MessageResult::Ok;
  }
}

void QtHost::ShowSaveDialog(TForm9& dialog) { RunModal<SaveDialogForm>(dialog); }

void QtHost::MenusChanged(const MenuModel& menus) { window_->SyncMenus(menus); }

QWidget* QtHost::OpenPopup() const { return popup_.data(); }

void QtHost::SayMenuItem(QAction* action) {
  // The '&' mnemonic markers are stripped so that speech does not read them.
  if (!action || action->text().isEmpty()) return;
  Guard([&] { form_->Say(action->text().remove('&').toStdString()); });
}

void QtHost::PollPads() {
  // Pads stay silent once the game has closed or failed.
  if (closed_ || failed_) return;
  for (const PadEvent& event : pads_.Poll()) DeliverPad(event);
}

void QtHost::DeliverPad(const PadEvent& event) {
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* popup = QApplication::activePopupWidget();
  if (modal || popup) {
    // While a dialog or menu is open, only presses count; each becomes a synthetic key. For
    // example, Up becomes Shift+Backtab in a dialog and Key_Up in a menu.
    if (!event.down) return;
    // A menu steps through its items; a dialog's focus steps through its controls.
    const bool menu = popup != nullptr;
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    switch (event.button) {
      case PadButton::Up: case PadButton::Left:
        key = menu ? Qt::Key_Up : Qt::Key_Backtab;
        if (!menu) modifiers = Qt::ShiftModifier;
        break;
      case PadButton::Down: case PadButton::Right: key = menu ? Qt::Key_Down : Qt::Key_Tab; break;
      case PadButton::A: key = menu ? Qt::Key_Return : Qt::Key_Space; break;
      case PadButton::Start: key = Qt::Key_Return; break;
      case PadButton::B: key = Qt::Key_Escape; break;
      default: return;
    }
    // The key goes to the menu, otherwise to the focused control, otherwise to the dialog itself.
    QWidget* target = popup ? popup : (QApplication::focusWidget() ? QApplication::focusWidget() : modal);
    QKeyEvent press(QEvent::KeyPress, key, modifiers), release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &press);
    // The press may close the menu or move focus; the release is sent only if the same widget
    // still holds that role.
    if (target == (popup ? QApplication::activePopupWidget() : QApplication::focusWidget())) {
      QApplication::sendEvent(target, &release);
    }
    return;
  }
  if (!window_->isActiveWindow()) return;  // a pad held while another program is in front
  Guard([&] {
    // L1 is reported both held and released; every other button only on press.
    if (event.button == PadButton::L1) event.down ? form_->PadHold(event.button) : form_->PadRelease(event.button);
    else if (event.down) form_->PadPress(event.button);
  });
}

void QtHost::ShowPopupMenu(const std::string& menu, int x, int y) {
  // Only one popup exists at a time.
  ClosePopupMenu();
  auto* popup = new QMenu(window_.get());
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setAttribute(Qt::WA_NoMouseReplay);  // a click that closes the menu does nothing else
  for (const MenuItem* item : form_->Menus.Children(menu)) {
    if (!item->visible) continue;
    QAction* a = popup->addAction(QString::fromStdString(item->caption));
    a->setEnabled(item->enabled);
    a->setObjectName(QString::fromStdString(item->name));
    const std::string name = item->name;
    connect(a, &QAction::triggered, this, [this, name] { Guard([&] { form_->ChooseMenuItem(name); }); });
  }
  connect(popup, &QMenu::hovered, this, &QtHost::SayMenuItem);
  // Reported on every hide, including a close without a choice.
  connect(popup, &QMenu::aboutToHide, this, [this] { Guard([&] { form_->RightClickMenuClosed(); }); });
  popup_ = popup;
  // `PopupMenu1` opens just below the 21-pixel tool strip; other menus open at the given stage
  // point.
  const QPoint at = menu == "PopupMenu1" ? window_->mapToGlobal(QPoint(4, 21))
                                         : window_->PB()->mapToGlobal(window_->PB()->FromStage(x, y));
  popup->popup(at);
}

void QtHost::ClosePopupMenu() {
  if (popup_) popup_->close();
}

bool QtHost::SetFullScreen(bool on) {
  // The flag tells `changeEvent` that this state change was asked for, so it does not report a
  // lost full screen.
  changingState_ = true;
  if (on) {
    window_->showFullScreen();
  } else {
    window_->showNormal();
    ShowToolStrip(false);
  }
  changingState_ = false;
  return true;
}

void QtHost::PlaceWindow(int left, int top) {
  const QPoint wanted(left, top);
  // A value of -1 in either coordinate, or a point on no screen, falls back to centring on the
  // window's screen or the primary one.
  if (left != -1 && top != -1 && QGuiApplication::screenAt(wanted)) {
    window_->move(wanted);
    return;
  }
  QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  window_->move(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
}

bool QtHost::WindowPosition(int* left, int* top) {
  // In full screen, the position kept is that of the normal window, so it can be restored later.
  const QPoint p = window_->isFullScreen() ? window_->normalGeometry().topLeft() : window_->pos();
  *left = p.x();
  *top = p.y();
  return true;
}

void QtHost::SetCursorShape(CursorShape shape) {
  switch (shape) {
    case CursorShape::PointingHand: window_->PB()->setCursor(Qt::PointingHandCursor); break;
    case CursorShape::Busy: window_->PB()->setCursor(Qt::WaitCursor); break;
    // Unsetting the cursor lets the stage fall back to the default arrow.
    case CursorShape::Arrow: window_->PB()->unsetCursor(); break;
  }
}

}  // namespace glomix
