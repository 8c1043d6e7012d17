#pragma once
// The script selector's window over TForm5: the mask box, the list it narrows, "Executre" and the
// close button; a 100 ms timer runs the delayed filter. Closing by the border chooses nothing.
#include <QDialog>

class QLineEdit;
class QListWidget;
class QTimer;

namespace glomix {

class TForm5;

class ScriptSelectorForm : public QDialog {
  Q_OBJECT
 public:
  ScriptSelectorForm(TForm5& dialog, QWidget* parent);
  QLineEdit* Edit1() const { return edit1_; }
  QListWidget* ListBox1() const { return listBox1_; }

  void Timer1Timer();
  void Button1Click();  // "Executre" (also a double click on a line)
  void BitBtn1Click();  // the close button
  void reject() override { BitBtn1Click(); }  // Escape or the border

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowList();

  TForm5& dialog_;
  QLineEdit* edit1_;
  QListWidget* listBox1_;
  QTimer* timer1_;
};

}  // namespace glomix
