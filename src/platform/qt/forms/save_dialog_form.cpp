/*
 * Puts TForm9's save/load list on screen as a Qt dialog, while TForm9 keeps all the state. The
 * constructor lays out the widgets and wires each Qt signal to a TForm9 call, and after each call
 * the form redraws itself from TForm9. FillList rebuilds every row from Rows() and marks
 * SelectedRow() current. ShowSelected then copies out the comment, whether the comment and choose
 * buttons are enabled, and the slot's picture. SelectCurrent passes a row the player picked back
 * to TForm9, and filling_ keeps a rebuild from echoing its own selection.
 */
#include "platform/qt/forms/save_dialog_form.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "player/save_dialog.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

// TForm9's headings and column titles, and the captions below, are Shift-JIS; Qt widgets get them
// as UTF-8 through SjisToUtf8.
QString FromSjis(std::string_view sjis) { return QString::fromStdString(SjisToUtf8(sjis)); }

// Starting pixel widths, one per TForm9 column in column order; if ColumnCount grew, the entries
// not listed would be zero.
constexpr int kColumnWidths[TForm9::ColumnCount] = {60, 120, 150, 120};
// Shift-JIS captions, converted by FromSjis like the engine's own texts.
constexpr const char* kCommentButton =
    "\x83\x52\x83\x81\x83\x93\x83\x67\x93\x6F\x98\x5E\x28\x8D\xC5\x91\xE5\x91\x53\x8A\x70\x31\x35\x95\xB6\x8E\x9A\x29";  // コメント登録(最大全角15文字)
constexpr const char* kDeleteButton = "\x8D\xED\x8F\x9C";  // 削除
constexpr const char* kCloseButton = "\x95\xC2\x82\xB6\x82\xE9";  // 閉じる

}  // namespace

// The one heading serves as window title, heading label, the list's accessible name and the choose
// button's caption, so save and load differ only through it.
SaveDialogForm::SaveDialogForm(TForm9& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
  setObjectName("TForm9");
  setWindowTitle(FromSjis(dialog_.Heading()));
  heading_ = new QLabel(FromSjis(dialog_.Heading()), this);
  heading_->setObjectName("Label1");

  list_ = new QTreeWidget(this);
  list_->setObjectName("ListView1");
  list_->setColumnCount(TForm9::ColumnCount);
  QStringList titles;
  for (int c = 0; c < TForm9::ColumnCount; ++c) titles << FromSjis(TForm9::ColumnTitle(c));
  list_->setHeaderLabels(titles);
  for (int c = 0; c < TForm9::ColumnCount; ++c) list_->setColumnWidth(c, kColumnWidths[c]);
  // The whole date, whatever the desktop's font.
  const int dateWidth = list_->fontMetrics().horizontalAdvance("0000/00/00 00:00:00") + 16;
  // The larger width wins, so a narrow font never shrinks the date column below its table width: a
  // date measuring 140 plus 16 of padding gives 156, which beats 150, while one measuring 120
  // gives 136 and 150 stays.
  list_->setColumnWidth(TForm9::DateColumn, std::max(kColumnWidths[TForm9::DateColumn], dateWidth));
  // A flat, whole-row, single-selection list that cannot be edited: every row's text comes from
  // TForm9, and an edit in place would never reach it.
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Grid lines; a styled item needs its selected look spelled out too.
  list_->setStyleSheet(
      "QTreeView::item { border: 1px solid #d0d0d0; }"
      "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
  // The header only reports clicks. The order comes from TForm9 after ClickColumn, so Qt's own
  // sort indicator stays hidden.
  list_->header()->setSectionsClickable(true);
  list_->header()->setSortIndicatorShown(false);

  thumbnail_ = new QLabel(this);
  thumbnail_->setObjectName("Thumbnail");
  thumbnail_->setFixedSize(160, 120);
  thumbnail_->setFrameShape(QFrame::Box);

  edit_ = new QLineEdit(this);
  edit_->setObjectName("Edit1");
  // For screen readers: the list by its heading, the comment field by the button that stores it.
  list_->setAccessibleName(FromSjis(dialog_.Heading()));
  edit_->setAccessibleName(FromSjis(kCommentButton));
  comment_ = new QPushButton(FromSjis(kCommentButton), this);
  comment_->setObjectName("Button3");
  delete_ = new QPushButton(FromSjis(kDeleteButton), this);
  delete_->setObjectName("Button2");
  close_ = new QPushButton(FromSjis(kCloseButton), this);
  close_->setObjectName("Button4");
  choose_ = new QPushButton(FromSjis(dialog_.Heading()), this);
  choose_->setObjectName("Button1");
  // No button becomes the dialog's default, so Return reaches keyPressEvent, which chooses unless
  // the comment box has focus.
  for (QPushButton* b : {comment_, delete_, close_, choose_}) b->setAutoDefault(false);

  auto* side = new QVBoxLayout;
  side->addWidget(thumbnail_);
  side->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(list_, 1);
  top->addLayout(side);
  auto* commentRow = new QHBoxLayout;
  commentRow->addWidget(edit_, 1);
  commentRow->addWidget(comment_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(delete_);
  buttons->addStretch(1);
  buttons->addWidget(close_);
  buttons->addWidget(choose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addLayout(top, 1);
  layout->addLayout(commentRow);
  layout->addLayout(buttons);
  resize(720, 410);  // the list of 490 pixels, wider for a whole date, and the picture beside it

  // TForm9 reorders its rows on a column click, so the list is rebuilt from them.
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    dialog_.ClickColumn(column);
    FillList();
  });
  // Both signals are needed: clicking the row that is already current does not change the current
  // item, but it must still call Select.
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { SelectCurrent(); });
  connect(list_, &QTreeWidget::itemClicked, this, [this] { SelectCurrent(); });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Choose(); });
  // textEdited fires only for the player's typing, so ShowSelected's setText never writes the
  // shown comment back into TForm9.
  connect(edit_, &QLineEdit::textEdited, this,
          [this](const QString& text) { dialog_.SetCommentUtf8(text.toStdString()); });
  // Registering or deleting changes the rows and possibly the selection, so the list is rebuilt
  // after each.
  connect(comment_, &QPushButton::clicked, this, [this] {
    dialog_.RegisterComment();
    FillList();
  });
  connect(delete_, &QPushButton::clicked, this, [this] {
    dialog_.DeleteSelected();
    FillList();
  });
  // The close button first tells TForm9, then ends the dialog, the same order as Escape in
  // keyPressEvent.
  connect(close_, &QPushButton::clicked, this, [this] {
    dialog_.Close();
    reject();
  });
  connect(choose_, &QPushButton::clicked, this, [this] { Choose(); });

  // FillList also calls ShowSelected, so the comment box, the buttons and the picture start in
  // step with TForm9.
  FillList();
  list_->setFocus();
}

void SaveDialogForm::FillList() {
  // clear() and setCurrentItem both emit currentItemChanged; while filling_ is set, SelectCurrent
  // ignores them, so rebuilding never sends TForm9 a selection it did not make.
  filling_ = true;
  list_->clear();
  const auto& rows = dialog_.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    auto* item = new QTreeWidgetItem(list_);
    for (int c = 0; c < TForm9::ColumnCount; ++c) item->setText(c, QString::fromStdString(dialog_.TextUtf8(rows[i].columns[c])));
  }
  // A negative SelectedRow leaves no row current and nothing scrolled.
  const int selected = dialog_.SelectedRow();
  if (selected >= 0) {
    list_->setCurrentItem(list_->topLevelItem(selected));
    list_->scrollToItem(list_->topLevelItem(selected));
  }
  filling_ = false;
  ShowSelected();
}

void SaveDialogForm::SelectCurrent() {
  if (filling_) return;
  // After clear() no item is current and indexOfTopLevelItem gives -1, which is not passed on.
  const int row = list_->indexOfTopLevelItem(list_->currentItem());
  if (row < 0) return;
  dialog_.Select(row);
  ShowSelected();
}

void SaveDialogForm::ShowSelected() {
  edit_->setText(QString::fromStdString(dialog_.TextUtf8(dialog_.CommentText())));
  comment_->setEnabled(dialog_.CommentEnabled());
  choose_->setEnabled(dialog_.ChooseEnabled());
  const Surface& picture = dialog_.Thumbnail();
  // A width of zero means the selected slot has no picture, and the frame is left empty.
  if (picture.width == 0) {
    thumbnail_->clear();
    return;
  }
  // The slot keeps its picture as blue, green, red.
  QImage image(picture.pixels.data(), picture.width, picture.height, picture.Stride(), QImage::Format_BGR888);
  // The QImage only wraps the slot's pixel buffer; copy() gives the pixmap its own data,
  // independent of the Surface.
  thumbnail_->setPixmap(QPixmap::fromImage(image.copy()));
}

void SaveDialogForm::Choose() {
  // TForm9 is given a callback that hides this window, for use while it acts; a false result keeps
  // the dialog open.
  if (!dialog_.Choose([this] { hide(); })) return;
  accept();
}

void SaveDialogForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Return in the comment box is consumed without choosing, so finishing a comment does not
      // save or load.
      if (!edit_->hasFocus()) Choose();
      return;
    case Qt::Key_Escape:
      // Escape tells TForm9 before the dialog ends, like the close button.
      dialog_.Close();
      reject();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace glomix
