#pragma once
// The name dialog's window: two edits over TForm2. It has no close box and ignores Escape, so it
// is left only through "ＯＫ" with two valid names. The edits take the desktop's input method.
#include <QDialog>

class QLineEdit;

namespace glomix {

class TForm2;

class NameDialogForm : public QDialog {
  Q_OBJECT
 public:
  NameDialogForm(TForm2& dialog, QWidget* parent);
  QLineEdit* Edit1() const { return edit1_; }
  QLineEdit* Edit2() const { return edit2_; }

  void Button1Click();  // "ＯＫ"
  void Button2Click();  // "デフォルト"
  void reject() override {}  // Escape does nothing

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowEdits();

  TForm2& dialog_;
  QLineEdit* edit1_;
  QLineEdit* edit2_;
};

}  // namespace glomix
