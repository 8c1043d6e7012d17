/*
 * Shows TForm7 as a fixed-size Qt dialog and keeps the two in step. Each check box and the note
 * edit pass their change to TForm7 and then redraw the memo from TForm7's lines, while the
 * author's edits to the memo are copied back line by line. The buttons and the window's close hand
 * over to TForm7's Button1Click or Button2Click. The dialog closes only when TForm7 reports that
 * it is no longer open.
 */
#include "platform/qt/forms/edit_log_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "tools/edit_log.h"

namespace glomix {

EditLogForm::EditLogForm(TForm7& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
  static_assert(TForm7::kCategoryCount == 6);
  setObjectName("TForm7");
  setWindowTitle(QString::fromUtf8("保存"));
  setModal(true);
  setFixedSize(481, 240);
  auto* group = new QGroupBox(QString::fromUtf8("今回の編集内容"), this);
  group->setObjectName("GroupBox1");
  group->setGeometry(8, 8, 97, 161);
  for (int k = 0; k < TForm7::kCategoryCount; ++k) {
    QCheckBox* box = checkBoxes_[k] = new QCheckBox(QString::fromUtf8(TForm7::CategoryCaption(k)), group);
    box->setObjectName(QString("CheckBox%1").arg(k + 1));
    box->setGeometry(8, 16 + 24 * k, 85, 17);
    // Starts from TForm7's current choices, so the boxes match its state before any toggle.
    box->setChecked(dialog_.CheckBox(k));
    connect(box, &QCheckBox::toggled, this, [this, k](bool checked) {
      dialog_.SetCheckBox(k, checked);
      ShowMemo();
    });
  }
  memo1_ = new QPlainTextEdit(this);
  memo1_->setObjectName("Memo1");
  memo1_->setAccessibleName(QString::fromUtf8("編集履歴"));  // no label beside them to be named after
  memo1_->setGeometry(112, 8, 361, 193);
  memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The author may edit the history block; what the memo shows is what is written.
  connect(memo1_, &QPlainTextEdit::textChanged, this, [this] {
    std::vector<std::string> lines;
    // Qt's split keeps empty parts, so an empty memo becomes one empty line, and a trailing
    // newline adds an empty last line.
    for (const QString& line : memo1_->toPlainText().split('\n')) lines.push_back(line.toStdString());
    dialog_.SetMemo1(std::move(lines));
  });
  edit1_ = new QLineEdit(QString::fromStdString(dialog_.Edit1()), this);
  edit1_->setObjectName("Edit1");
  edit1_->setAccessibleName(QString::fromUtf8("メモ"));
  edit1_->setGeometry(112, 208, 361, 20);
  // textEdited fires only on the author's typing, not when the text is set from code.
  connect(edit1_, &QLineEdit::textEdited, this, [this](const QString& text) {
    dialog_.Edit1Change(text.toStdString());
    ShowMemo();
  });
  auto* button1 = new QPushButton(QString::fromUtf8("保存"), this);
  button1->setObjectName("Button1");
  button1->setGeometry(8, 208, 97, 25);
  auto* button2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
  button2->setObjectName("Button2");
  button2->setGeometry(8, 176, 97, 25);
  connect(button1, &QPushButton::clicked, this, &EditLogForm::Button1Click);
  connect(button2, &QPushButton::clicked, this, &EditLogForm::Button2Click);
  ShowMemo();
}

void EditLogForm::ShowMemo() {
  QStringList lines;
  for (const std::string& line : dialog_.Memo1()) lines << QString::fromStdString(line);
  // Blocks textChanged while the memo is refilled, so the refill is not copied back into TForm7 as
  // if the author had edited it.
  const QSignalBlocker blocker(memo1_);
  memo1_->setPlainText(lines.join('\n'));
}

// A refused save (text the source's encoding cannot hold, a source that cannot be written) keeps
// the dialog open with the reason shown; a source saved without its edit log closes it.
void EditLogForm::Button1Click() {
  std::string problem;
  if (!dialog_.Button1Click(&problem)) {
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(problem));
  }
  if (!dialog_.IsOpen()) accept();
}

void EditLogForm::Button2Click() {
  dialog_.Button2Click();
  // Calls QDialog::reject directly, because the reject override would run Button2Click again.
  QDialog::reject();
}

void EditLogForm::closeEvent(QCloseEvent* event) {
  // Tells TForm7 the dialog was cancelled before the window goes.
  dialog_.Button2Click();
  event->accept();
  QDialog::closeEvent(event);
}

}  // namespace glomix
