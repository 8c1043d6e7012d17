#pragma once
// The edit log's save dialog over TForm7: the six kinds of change, the history block to write
// (editable), the note, "保存" and "キャンセル". Closing by the border writes nothing.
#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace glomix {

class TForm7;

class EditLogForm : public QDialog {
  Q_OBJECT
 public:
  EditLogForm(TForm7& dialog, QWidget* parent);
  QCheckBox* CheckBox(int k) const { return checkBoxes_[k]; }  // k 0..5: CheckBox1..CheckBox6
  QPlainTextEdit* Memo1() const { return memo1_; }
  QLineEdit* Edit1() const { return edit1_; }

  void Button1Click();  // "保存"
  void Button2Click();  // "キャンセル"
  void reject() override { Button2Click(); }  // Escape or the border

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowMemo();

  TForm7& dialog_;
  std::array<QCheckBox*, 6> checkBoxes_{};
  QPlainTextEdit* memo1_;
  QLineEdit* edit1_;
};

}  // namespace glomix
