#pragma once
// The script editor's window over TForm3: the picture search with its thumbnail grid and saved
// searches, the source in a navy memo, the placement fields that build a command line, and
// "保存", "10行前からスタート", "閉じる". Every control hands its change to TForm3; the window
// shows TForm3's state again after each action. Closing by the border is "閉じる".
#include <QDialog>
#include <array>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;

namespace glomix {

class TForm3;

class ScriptEditorForm : public QDialog {
  Q_OBJECT
 public:
  ScriptEditorForm(TForm3& editor, QWidget* parent);
  ~ScriptEditorForm() override;
  QPlainTextEdit* Memo1() const { return memo1_; }
  QLabel* Image1() const { return image1_; }
  QLabel* Image2() const { return image2_; }
  QLineEdit* Edit17() const { return edit17_; }
  QListWidget* ListBox1() const { return listBox1_; }
  QLineEdit* MatchWord(int k) const { return words_[k]; }
  QRadioButton* WordButton(int k) const { return wordButtons_[k]; }

  void Button2Click();  // "保存"
  void Button3Click();  // "10行前からスタート"
  void Button4Click();  // "閉じる"
  void Button5Click();  // "埋め込み"
  void reject() override { Button4Click(); }  // Escape or the border

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* SearchGroup();
  QWidget* PlacementGroup();
  void ShowMemo();
  void ShowImages();
  void ShowSearch();
  void ShowPlacement();

  TForm3& editor_;
  bool showing_ = false;  // the form itself is changing the controls: nothing to hand on
  QPlainTextEdit* memo1_ = nullptr;
  QLabel* image1_ = nullptr;
  QLabel* image2_ = nullptr;
  std::array<QLineEdit*, 8> words_{};
  std::array<QRadioButton*, 8> wordButtons_{};
  QLineEdit* edit18_ = nullptr;
  QButtonGroup* radioGroup1_ = nullptr;
  QSpinBox* trimStart_ = nullptr;
  QSpinBox* trimSize_ = nullptr;
  QListWidget* listBox1_ = nullptr;
  QLineEdit* edit9_ = nullptr;
  QButtonGroup* placement_ = nullptr;
  std::array<QLineEdit*, 7> nameFields_{};  // Edit11-Edit16, Edit19
  QLineEdit* edit17_ = nullptr;
  QLineEdit* edit10_ = nullptr;
  QSpinBox* fontSize_ = nullptr;
  QProgressBar* progressBar1_ = nullptr;
};

}  // namespace glomix
