/*
 * Builds the slot-name dialog over TForm6 and hands its buttons back to it. The edit starts from
 * TForm6's text. OK writes the edited text into TForm6, calls TForm6's OK handler and accepts;
 * Cancel calls TForm6's cancel handler and rejects. The window is centred on its parent each time
 * it is shown.
 */
#include "platform/qt/forms/slot_name_dialog_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "extras/slot_name_dialog.h"
#include "platform/qt/forms/dialog_place.h"
#include "platform/text_encoding.h"

namespace glomix {

SlotNameDialogForm::SlotNameDialogForm(TForm6& dialog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), dialog_(dialog) {
  setObjectName("TForm6");
  setWindowTitle(QString::fromStdString(SjisToUtf8(kSlotNameDialogCaption)));
  setModal(true);
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel(QString::fromStdString(SjisToUtf8(kSlotNameDialogText)), this);
  label->setObjectName("Label1");
  edit1_ = new QLineEdit(QString::fromStdString(dialog_.EditUtf8()), this);
  edit1_->setObjectName("Edit1");
  label->setBuddy(edit1_);  // screen readers name the field after the question above it
  edit1_->setMaxLength(kSlotNameEditMaxLength);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("BitBtn1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("BitBtn2");
  // Only OK is a default button, so Enter typed in the edit presses OK.
  cancel->setAutoDefault(false);
  grid->addWidget(label, 0, 0, 1, 2);
  grid->addWidget(edit1_, 1, 0, 1, 2);
  grid->addWidget(ok, 2, 0);
  grid->addWidget(cancel, 2, 1);
  connect(ok, &QPushButton::clicked, this, &SlotNameDialogForm::BitBtn1Click);
  connect(cancel, &QPushButton::clicked, this, &SlotNameDialogForm::BitBtn2Click);
}

void SlotNameDialogForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The move comes after the base show, once size() is settled; a dialog without a parent keeps
  // Qt's own placement.
  if (QWidget* owner = parentWidget()) move(CentredWithin(size(), owner->frameGeometry(), owner->screen()));
}

void SlotNameDialogForm::BitBtn1Click() {
  // The text is stored before TForm6's handler runs, so that handler sees the edited name.
  dialog_.SetEditUtf8(edit1_->text().toStdString());
  dialog_.BitBtn1Click();
  accept();
}

void SlotNameDialogForm::BitBtn2Click() {
  dialog_.BitBtn2Click();
  // This goes to QDialog::reject directly, because this class's reject() calls BitBtn2Click and
  // would loop back here.
  QDialog::reject();
}

}  // namespace glomix
