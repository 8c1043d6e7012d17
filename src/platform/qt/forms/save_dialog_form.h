#pragma once
// The save/load list as a modal Qt dialog ("TForm9"): the slot list, its sortable columns, the
// comment box with its button, delete, close, the choose button and the selected slot's picture
// beside the list. Every rule is the engine's TForm9; this form only shows it and passes the
// player's actions on.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace glomix {

class TForm9;

class SaveDialogForm : public QDialog {
  Q_OBJECT
 public:
  // `dialog` is open (TForm9::Open) before the form is built.
  SaveDialogForm(TForm9& dialog, QWidget* parent = nullptr);

  QTreeWidget* ListView1() const { return list_; }
  QLineEdit* Edit1() const { return edit_; }
  QPushButton* Button1() const { return choose_; }  // save or load
  QPushButton* Button2() const { return delete_; }
  QPushButton* Button3() const { return comment_; }
  QPushButton* Button4() const { return close_; }
  QLabel* Label1() const { return heading_; }
  QLabel* Thumbnail() const { return thumbnail_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillList();      // the rows as the dialog has them, the selected one current
  void ShowSelected();  // comment box, its button and the picture
  void SelectCurrent();
  void Choose();

  TForm9& dialog_;
  QLabel* heading_;
  QTreeWidget* list_;
  QLineEdit* edit_;
  QPushButton* comment_;
  QPushButton* delete_;
  QPushButton* close_;
  QPushButton* choose_;
  QLabel* thumbnail_;
  bool filling_ = false;
};

}  // namespace glomix
