/*
 * Shows TForm5, the script selector, as a fixed-size modal window whose controls are placed at
 * fixed coordinates. Typing in the mask hands it to TForm5 and redraws the list at once. A timer
 * then polls TForm5 and redraws again when a pending filter completes. Changing the current row
 * only tells TForm5 the selection. Button1Click closes the window only once TForm5 says it has
 * closed, and BitBtn1Click always closes it.
 */
#include "platform/qt/forms/script_selector_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/forms/dialog_place.h"
#include "platform/text_encoding.h"
#include "tools/script_selector.h"

namespace glomix {

ScriptSelectorForm::ScriptSelectorForm(TForm5& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
  setObjectName("TForm5");
  setWindowTitle("ScriptSelector");
  setModal(true);
  setFixedSize(220, 418);
  auto* label1 = new QLabel("FileMask", this);
  label1->setObjectName("Label1");
  label1->move(16, 16);
  edit1_ = new QLineEdit(QString::fromStdString(SjisToUtf8(dialog_.Edit1())), this);
  edit1_->setObjectName("Edit1");
  edit1_->setGeometry(80, 8, 73, 20);
  listBox1_ = new QListWidget(this);
  listBox1_->setObjectName("ListBox1");
  label1->setBuddy(edit1_);  // screen readers name the mask field after its label
  listBox1_->setAccessibleName("Scripts");
  listBox1_->setGeometry(8, 40, 185, 313);
  auto* button1 = new QPushButton("Executre", this);
  button1->setObjectName("Button1");
  button1->setGeometry(8, 360, 97, 25);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("BitBtn1");
  close->setGeometry(112, 360, 75, 25);
  timer1_ = new QTimer(this);
  timer1_->setInterval(TForm5::kTimerIntervalMs);
  connect(edit1_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // A mask Shift-JIS cannot hold matches no name.
    std::string mask;
    if (!Utf8ToSjisExact(text.toStdString(), &mask)) mask.assign(1, '\x01');
    // The list is redrawn straight away; Timer1Timer redraws it again once TForm5's delayed filter
    // finishes.
    dialog_.Edit1Change(mask);
    ShowList();
  });
  // ShowList blocks the list's signals, so only the player's own row changes reach Select.
  connect(listBox1_, &QListWidget::currentRowChanged, this, [this](int row) { dialog_.Select(row); });
  connect(listBox1_, &QListWidget::itemDoubleClicked, this, &ScriptSelectorForm::Button1Click);
  connect(button1, &QPushButton::clicked, this, &ScriptSelectorForm::Button1Click);
  connect(close, &QPushButton::clicked, this, &ScriptSelectorForm::BitBtn1Click);
  connect(timer1_, &QTimer::timeout, this, &ScriptSelectorForm::Timer1Timer);
  ShowList();
  timer1_->start();
  // On the screen's centre, not over the main window.
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    move(CentredWithin(size(), screen->availableGeometry(), screen));
}

void ScriptSelectorForm::ShowList() {
  // Without the blocker, clear() and setCurrentRow would call Select with rows the player never
  // picked.
  const QSignalBlocker blocker(listBox1_);
  listBox1_->clear();
  for (const std::string& name : dialog_.ListBox1()) listBox1_->addItem(QString::fromStdString(SjisToUtf8(name)));
  listBox1_->setCurrentRow(dialog_.ItemIndex());
}

void ScriptSelectorForm::Timer1Timer() {
  // Ticks with no filter pending do nothing, and the list is redrawn only on the tick that
  // completes the filter.
  if (!dialog_.FilterPending()) return;
  dialog_.Timer1Timer();
  if (!dialog_.FilterPending()) ShowList();
}

void ScriptSelectorForm::Button1Click() {
  dialog_.Button1Click();
  // If TForm5 stays open, for instance with nothing chosen, the window stays too.
  if (!dialog_.IsOpen()) accept();
}

void ScriptSelectorForm::BitBtn1Click() {
  dialog_.BitBtn1Click();
  QDialog::reject();
}

void ScriptSelectorForm::closeEvent(QCloseEvent* event) {
  // The border close always tells TForm5 and always closes.
  dialog_.FormClose();
  event->accept();
  QDialog::closeEvent(event);
}

}  // namespace glomix
