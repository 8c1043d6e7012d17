#pragma once
// The variable editor's window over TForm4: a tool window beside the game (it runs on meanwhile)
// with the view and page groups, "refresh", the edit box and "Enter", the hovered entry's name
// and the grid picture that takes the presses and drags. Closing by the border only hides it.
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace glomix {

class TForm4;
class VariableGrid;

class VariableEditorForm : public QWidget {
  Q_OBJECT
 public:
  VariableEditorForm(TForm4& editor, QWidget* parent);
  QButtonGroup* RadioGroup2() const { return view_; }
  QButtonGroup* RadioGroup1() const { return page_; }
  QLineEdit* Edit1() const { return edit1_; }
  QLabel* Label2() const { return label2_; }
  QWidget* Image1() const;

  // Puts what TForm4 holds on the controls (after each action it carried out).
  void ShowState();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TForm4& editor_;
  QButtonGroup* view_;
  QButtonGroup* page_;
  QLineEdit* edit1_;
  QLabel* label2_;
  VariableGrid* image1_;
};

}  // namespace glomix
