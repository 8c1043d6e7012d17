#pragma once
// The slot-name dialog's window over TForm6: a label, an edit of 36 characters, OK and Cancel.
// It opens centred on the main window and kept on the screen; closing it with the close box cancels
// (the dialog's close rejects it, as Escape does).
#include <QDialog>

class QLineEdit;

namespace glomix {

class TForm6;

class SlotNameDialogForm : public QDialog {
  Q_OBJECT
 public:
  SlotNameDialogForm(TForm6& dialog, QWidget* parent);
  QLineEdit* Edit1() const { return edit1_; }

  void BitBtn1Click();  // OK
  void BitBtn2Click();  // Cancel
  void reject() override { BitBtn2Click(); }  // Escape cancels

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TForm6& dialog_;
  QLineEdit* edit1_;
};

}  // namespace glomix
