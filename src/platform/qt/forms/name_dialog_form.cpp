/*
 * Shows TForm2's name prompt as a modal Qt dialog that stays on top and has no close button in its
 * title bar. The two edits show TForm2's names in UTF-8. OK writes both names back, runs TForm2's
 * check and accepts only once TForm2 has closed. Default lets TForm2 refill the names.
 */
#include "platform/qt/forms/name_dialog_form.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "player/name_dialog.h"
#include "platform/text_encoding.h"

namespace glomix {

NameDialogForm::NameDialogForm(TForm2& dialog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      dialog_(dialog) {
  setObjectName("TForm2");
  setWindowTitle(QString::fromStdString(SjisToUtf8(kNameDialogCaption)));
  setModal(true);
  auto* grid = new QGridLayout(this);
  auto* text1 = new QLabel(QString::fromUtf8("主人公の名前を入力してください。"), this);
  text1->setObjectName("StaticText1");
  auto* text2 = new QLabel(QString::fromUtf8("（全角６文字以内）"), this);
  text2->setObjectName("StaticText2");
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit2_ = new QLineEdit(this);
  edit2_->setObjectName("Edit2");
  auto* label1 = new QLabel(QString::fromUtf8("名前"), this);
  label1->setObjectName("Label1");
  // The screen-reader naming takes an edit's accessible name from its buddy label.
  label1->setBuddy(edit1_);
  auto* label2 = new QLabel(QString::fromUtf8("名前２"), this);
  label2->setObjectName("Label2");
  label2->setBuddy(edit2_);
  auto* button2 = new QPushButton(QString::fromUtf8("デフォルト"), this);
  button2->setObjectName("Button2");
  // Not auto-default, so Return goes to OK rather than to Default.
  button2->setAutoDefault(false);
  auto* button1 = new QPushButton(QString::fromUtf8("ＯＫ"), this);
  button1->setObjectName("Button1");
  button1->setDefault(true);
  grid->addWidget(text1, 0, 0, 1, 3);
  grid->addWidget(text2, 1, 0, 1, 3);
  grid->addWidget(label1, 2, 0);
  grid->addWidget(edit1_, 2, 1);
  grid->addWidget(button2, 2, 2);
  grid->addWidget(label2, 3, 0);
  grid->addWidget(edit2_, 3, 1);
  grid->addWidget(button1, 3, 2);
  connect(button1, &QPushButton::clicked, this, &NameDialogForm::Button1Click);
  connect(button2, &QPushButton::clicked, this, &NameDialogForm::Button2Click);
  ShowEdits();
}

void NameDialogForm::ShowEdits() {
  edit1_->setText(QString::fromStdString(dialog_.EditUtf8(1)));
  edit2_->setText(QString::fromStdString(dialog_.EditUtf8(2)));
}

void NameDialogForm::Button1Click() {
  // Text that Shift-JIS cannot hold is refused with a message before the names are checked.
  if (!dialog_.SetEditUtf8(1, edit1_->text().toStdString())) return;
  // When the second name is refused, TForm2 keeps the first name already stored and the check does
  // not run.
  if (!dialog_.SetEditUtf8(2, edit2_->text().toStdString())) return;
  dialog_.Button1Click();
  // Shows whatever TForm2 holds after its check, which may differ from what was typed.
  ShowEdits();
  if (!dialog_.IsOpen()) accept();
}

void NameDialogForm::Button2Click() {
  dialog_.Button2Click();
  // Default changes TForm2's names, so the edits are refilled from it.
  ShowEdits();
}

void NameDialogForm::closeEvent(QCloseEvent* event) {
  // Closing from the window system is refused while TForm2 is still open.
  if (dialog_.IsOpen()) event->ignore();
  else QDialog::closeEvent(event);
}

}  // namespace glomix
