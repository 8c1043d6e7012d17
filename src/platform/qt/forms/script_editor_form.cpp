/*
 * Shows TForm3, the script editor, as a modal Qt dialog with three areas: picture search with its
 * thumbnail grid, the script memo and the placement fields, plus a bottom row of buttons. Each
 * control either writes its change straight into a TForm3 field or calls a TForm3 handler, and the
 * Show methods then copy TForm3's state back into the controls. showing_ is raised during those
 * copies, so that change signals fired by the form's own setText or setValue are not handed back
 * to TForm3. Mouse events on Image1 reach TForm3 through eventFilter. The thumbnail progress
 * callback is installed in the constructor and cleared in the destructor.
 */
#include "platform/qt/forms/script_editor_form.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QVBoxLayout>

#include "platform/text_encoding.h"
#include "tools/script_editor.h"

namespace glomix {
namespace {

// The placement fields are kept in Shift-JIS and converted both ways here. The search words,
// Edit9, Edit10 and the memo lines go to TForm3 as UTF-8 unchanged.
QString FromSjis(const std::string& sjis) { return QString::fromStdString(SjisToUtf8(sjis)); }
std::string ToSjis(const QString& text) { return Utf8ToSjis(text.toStdString()); }

// Surfaces are three bytes a pixel in blue, green, red order; copy() lets the pixmap own its
// pixels apart from the Surface.
QPixmap PixmapOf(const Surface& surface) {
  const QImage image(surface.pixels.data(), surface.width, surface.height, surface.Stride(), QImage::Format_BGR888);
  return QPixmap::fromImage(image.copy());
}

// Object names follow the engine's control names, so each widget can be found by name.
QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

QLineEdit* LineEdit(const QString& name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

QSpinBox* SpinEdit(const char* name, int low, int high, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(low, high);
  return spin;
}

}  // namespace

ScriptEditorForm::ScriptEditorForm(TForm3& editor, QWidget* parent) : QDialog(parent), editor_(editor) {
  setObjectName("TForm3");
  setWindowTitle("Form3");
  setModal(true);
  auto* top = new QVBoxLayout(this);

  image1_ = new QLabel(this);
  image1_->setObjectName("Image1");
  image1_->setFixedSize(TForm3::kImage1Width, TForm3::kImage1Height);
  // Mouse tracking delivers moves with no button held, and the filter sends them to TForm3 so the
  // grid cell under the pointer can follow it.
  image1_->setMouseTracking(true);
  image1_->installEventFilter(this);
  image2_ = new QLabel(this);
  image2_->setObjectName("Image2");
  image2_->setFixedSize(TForm3::kImage2Width, TForm3::kImage2Height);
  auto* pictures = new QHBoxLayout;
  pictures->addWidget(image1_);
  pictures->addWidget(image2_);
  top->addLayout(pictures);

  auto* middle = new QHBoxLayout;
  middle->addWidget(SearchGroup());
  memo1_ = new QPlainTextEdit(this);
  memo1_->setObjectName("Memo1");
  memo1_->setAccessibleName(QString::fromUtf8("スクリプト"));  // no label beside it to be named after
  memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo1_->setStyleSheet("QPlainTextEdit { background: navy; color: white; }");
  // The whole document goes to TForm3 as one line per text block, with the caret's block number.
  // Text the form loads itself in ShowMemo is skipped.
  connect(memo1_, &QPlainTextEdit::textChanged, this, [this] {
    if (showing_) return;
    std::vector<std::string> lines;
    for (QTextBlock b = memo1_->document()->begin(); b.isValid(); b = b.next()) lines.push_back(b.text().toStdString());
    editor_.Memo1Change(std::move(lines), memo1_->textCursor().blockNumber());
  });
  middle->addWidget(memo1_, 1);
  middle->addWidget(PlacementGroup());
  top->addLayout(middle, 1);

  auto* bottom = new QHBoxLayout;
  edit10_ = LineEdit("Edit10", this);
  edit10_->setAccessibleName(QString::fromUtf8("スクリプトフォルダ"));
  // Edit10 has no change signal; Button4Click reads it back when the editor closes.
  edit10_->setText(QString::fromStdString(editor_.Edit10));
  bottom->addWidget(edit10_, 1);
  auto* save = Button("Button2", "保存", this);
  auto* back = Button("Button3", "10行前からスタート", this);
  auto* close = Button("Button4", "閉じる", this);
  fontSize_ = SpinEdit("CSpinEdit3", TForm3::kFontSizeMin, TForm3::kFontSizeMax, this);
  fontSize_->setValue(editor_.FontSize);
  // A new size is stored in TForm3 and applied to the memo at once.
  connect(fontSize_, &QSpinBox::valueChanged, this, [this](int size) {
    editor_.FontSize = size;
    QFont font("MS UI Gothic");
    font.setPointSize(size);
    memo1_->setFont(font);
  });
  bottom->addWidget(new QLabel("FontSize", this));
  bottom->addWidget(fontSize_);
  for (QPushButton* b : {save, back, close}) bottom->addWidget(b);
  // Shown while thumbnails load; its room is kept while hidden, so showing it needs no new layout
  // in the middle of a search.
  progressBar1_ = new QProgressBar(this);
  // The bar starts hidden and shows only while a load reports progress.
  progressBar1_->setObjectName("ProgressBar1");
  QSizePolicy keepRoom = progressBar1_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  progressBar1_->setSizePolicy(keepRoom);
  progressBar1_->hide();
  bottom->addWidget(progressBar1_);
  // TForm3 reports each loaded thumbnail. For example, done 3 of 10 shows the bar at 3 of 10, and
  // done 10 of 10 hides it again. repaint() draws at once instead of waiting for the event loop.
  editor_.ThumbnailProgress = [this](int done, int total) {
    progressBar1_->setVisible(done < total);
    progressBar1_->setRange(0, total);
    progressBar1_->setValue(done);
    progressBar1_->repaint();
  };
  connect(save, &QPushButton::clicked, this, &ScriptEditorForm::Button2Click);
  connect(back, &QPushButton::clicked, this, &ScriptEditorForm::Button3Click);
  connect(close, &QPushButton::clicked, this, &ScriptEditorForm::Button4Click);
  top->addLayout(bottom);

  // The font is set before the text is loaded and the caret placed, so line heights are final when
  // the view scrolls.
  QFont font("MS UI Gothic");
  font.setPointSize(editor_.FontSize);
  memo1_->setFont(font);
  ShowMemo();
  // The game's line near the top, the caret on it.
  QTextCursor caret(memo1_->document()->findBlockByNumber(editor_.CurrentLine()));
  // The caret is set first, since placing it may scroll the view. The scroll bar then puts TopLine
  // at the top, because a QPlainTextEdit's vertical scroll value counts lines.
  memo1_->setTextCursor(caret);
  memo1_->verticalScrollBar()->setValue(editor_.TopLine());
  ShowSearch();
  ShowPlacement();
  ShowImages();
  // A negative stored place leaves the window where Qt puts it; Button4Click records the place for
  // next time.
  if (editor_.WinTop >= 0 && editor_.WinLeft >= 0) move(editor_.WinLeft, editor_.WinTop);
}

// TForm3 outlives the form, so the callback that uses progressBar1_ is removed before the widgets
// go.
ScriptEditorForm::~ScriptEditorForm() { editor_.ThumbnailProgress = nullptr; }

// words_ and wordButtons_ hold 8 entries each, so PictureSearch::kWords must not exceed 8. Button
// ids are the word indices 0 to kWords-1.
QWidget* ScriptEditorForm::SearchGroup() {
  auto* group = new QGroupBox("一致ワード(頭に # をつけるとバストアップ・トリミング）", this);
  auto* grid = new QGridLayout(group);
  auto* wordGroup = new QButtonGroup(group);
  for (int k = 0; k < PictureSearch::kWords; ++k) {
    wordButtons_[k] = new QRadioButton(group);
    wordButtons_[k]->setObjectName(QString("RadioButton%1").arg(k + 1));
    wordGroup->addButton(wordButtons_[k], k);
    words_[k] = LineEdit(QString("Edit%1").arg(k + 1), group);
    // textEdited ignores setText, so ShowSearch's refill needs no showing_ check here.
    connect(words_[k], &QLineEdit::textEdited, this, [this, k](const QString& text) { editor_.Search.words[k] = text.toStdString(); });
    // Choosing a word changes which pictures TForm3 shows, so both images are redrawn.
    connect(wordButtons_[k], &QRadioButton::clicked, this, [this, k] {
      editor_.RadioButtonClick(k);
      ShowImages();
    });
    grid->addWidget(wordButtons_[k], k, 0);
    grid->addWidget(words_[k], k, 1);
  }
  int row = PictureSearch::kWords;
  auto* combination = new QGroupBox(group);
  combination->setObjectName("RadioGroup1");
  auto* combinationRow = new QHBoxLayout(combination);
  radioGroup1_ = new QButtonGroup(combination);
  // Button ids 0, 1 and 2 (AND, OR, NOT) are stored as Search.combination, and ShowSearch checks
  // the button with that id.
  for (int k = 0; k < 3; ++k) {
    auto* b = new QRadioButton(k == 0 ? "AND" : k == 1 ? "OR" : "NOT", combination);
    radioGroup1_->addButton(b, k);
    combinationRow->addWidget(b);
  }
  connect(radioGroup1_, &QButtonGroup::idClicked, this, [this](int k) { editor_.Search.combination = k; });
  grid->addWidget(combination, row++, 0, 1, 2);
  edit18_ = LineEdit("Edit18", group);
  connect(edit18_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_.Search.word2 = text.toStdString(); });
  grid->addWidget(edit18_, row++, 0, 1, 2);
  auto* search = Button("Button6", "検索", group);
  // The search fills TForm3's pictures, and only the images are redrawn.
  connect(search, &QPushButton::clicked, this, [this] {
    editor_.Button6Click();
    ShowImages();
  });
  grid->addWidget(search, row++, 0, 1, 2);
  trimStart_ = SpinEdit("CSpinEdit1", PictureSearch::kTrimStartMin, PictureSearch::kTrimStartMax, group);
  trimSize_ = SpinEdit("CSpinEdit2", PictureSearch::kTrimSizeMin, PictureSearch::kTrimSizeMax, group);
  // valueChanged also fires for ShowSearch's setValue, hence the showing_ check that textEdited
  // needs nowhere else.
  connect(trimStart_, &QSpinBox::valueChanged, this, [this](int v) { if (!showing_) editor_.Search.trimStart = v; });
  connect(trimSize_, &QSpinBox::valueChanged, this, [this](int v) { if (!showing_) editor_.Search.trimSize = v; });
  grid->addWidget(new QLabel("トリム開始位置", group), row, 0);
  grid->addWidget(trimStart_, row++, 1);
  grid->addWidget(new QLabel("トリムサイズ", group), row, 0);
  grid->addWidget(trimSize_, row++, 1);

  listBox1_ = new QListWidget(group);
  listBox1_->setObjectName("ListBox1");
  // Double-clicking a stored search loads it into the search fields, so all of them are refilled.
  connect(listBox1_, &QListWidget::itemDoubleClicked, this, [this] {
    editor_.ListBox1DblClick(listBox1_->currentRow());
    ShowSearch();
  });
  grid->addWidget(listBox1_, row++, 0, 1, 2);
  edit9_ = LineEdit("Edit9", group);
  auto* store = Button("Button1", "→", group);
  auto* remove = Button("Button7", "Del", group);
  // Edit9 is copied into TForm3 only on this press, just before Button1Click stores it.
  connect(store, &QPushButton::clicked, this, [this] {
    editor_.Edit9 = edit9_->text().toStdString();
    editor_.Button1Click();
    ShowSearch();
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    // currentRow() is -1 when no stored search is selected, and it is passed on as it is.
    editor_.Button7Click(listBox1_->currentRow());
    ShowSearch();
  });
  grid->addWidget(edit9_, row, 0);
  grid->addWidget(store, row++, 1);
  grid->addWidget(remove, row++, 1);
  return group;
}

// Each choice's button id is its Placement value, while field is the choice's index into
// nameFields_. The two are separate numbers, so the seven rows can follow any order of the enum.
QWidget* ScriptEditorForm::PlacementGroup() {
  auto* group = new QGroupBox("立ち指定(BGを指定するときは注意）", this);
  auto* grid = new QGridLayout(group);
  placement_ = new QButtonGroup(group);
  struct Choice {
    TForm3::Placement placement;
    const char* caption;
    int field;  // its name field among Edit11-Edit16, Edit19
  };
  static const Choice kChoices[] = {
      {TForm3::One, "１体", 0},        {TForm3::Left, "左", 1},         {TForm3::Right, "右", 2},
      {TForm3::ThreeLeft, "左", 3},    {TForm3::ThreeMiddle, "中", 4},  {TForm3::ThreeRight, "右", 5},
      {TForm3::Bg, "BG", 6},
  };
  static const char* const kFieldNames[] = {"Edit11", "Edit12", "Edit13", "Edit14", "Edit15", "Edit16", "Edit19"};
  int row = 0;
  for (const Choice& c : kChoices) {
    auto* b = new QRadioButton(c.caption, group);
    b->setObjectName(QString("RadioButton%1").arg(static_cast<int>(c.placement)));
    placement_->addButton(b, c.placement);
    nameFields_[c.field] = LineEdit(kFieldNames[c.field], group);
    grid->addWidget(b, row, 0);
    grid->addWidget(nameFields_[c.field], row++, 1);
  }
  connect(placement_, &QButtonGroup::idClicked, this, [this](int id) {
    editor_.PlacementClick(static_cast<TForm3::Placement>(id));
    ShowPlacement();
  });
  // Same order as kFieldNames, so index k ties nameFields_[k] to the TForm3 string it writes.
  std::string* const fields[] = {&editor_.Edit11, &editor_.Edit12, &editor_.Edit13, &editor_.Edit14,
                                 &editor_.Edit15, &editor_.Edit16, &editor_.Edit19};
  for (int k = 0; k < 7; ++k) {
    // Each name field stores its text in Shift-JIS in the TForm3 string at the same index.
    connect(nameFields_[k], &QLineEdit::textEdited, this, [field = fields[k]](const QString& text) { *field = ToSjis(text); });
  }
  edit17_ = LineEdit("Edit17", group);
  connect(edit17_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_.Edit17 = ToSjis(text); });
  auto* embed = Button("Button5", "埋め込み", group);
  connect(embed, &QPushButton::clicked, this, &ScriptEditorForm::Button5Click);
  grid->addWidget(edit17_, row++, 0, 1, 2);
  grid->addWidget(embed, row++, 0, 1, 2);
  return group;
}

// setPlainText emits textChanged; showing_ keeps that from sending the loaded text back as an
// edit.
void ScriptEditorForm::ShowMemo() {
  showing_ = true;
  QStringList lines;
  for (const std::string& line : editor_.Memo1()) lines << QString::fromStdString(line);
  memo1_->setPlainText(lines.join('\n'));
  showing_ = false;
}

void ScriptEditorForm::ShowImages() {
  image1_->setPixmap(PixmapOf(editor_.Image1()));
  image2_->setPixmap(PixmapOf(editor_.Image2()));
}

void ScriptEditorForm::ShowSearch() {
  showing_ = true;
  const PictureSearch& s = editor_.Search;
  for (int k = 0; k < PictureSearch::kWords; ++k) words_[k]->setText(QString::fromStdString(s.words[k]));
  // SelectedWord indexes wordButtons_ directly, and combination picks the button with that id (0
  // to 2).
  wordButtons_[editor_.SelectedWord]->setChecked(true);
  edit18_->setText(QString::fromStdString(s.word2));
  radioGroup1_->button(s.combination)->setChecked(true);
  trimStart_->setValue(s.trimStart);
  trimSize_->setValue(s.trimSize);
  edit9_->setText(QString::fromStdString(editor_.Edit9));
  listBox1_->clear();
  for (const std::string& name : editor_.ListBox1()) listBox1_->addItem(QString::fromStdString(name));
  showing_ = false;
}

void ScriptEditorForm::ShowPlacement() {
  const std::string* const fields[] = {&editor_.Edit11, &editor_.Edit12, &editor_.Edit13, &editor_.Edit14,
                                       &editor_.Edit15, &editor_.Edit16, &editor_.Edit19};
  // The name fields change through textEdited only, so these setText calls need no showing_ check.
  for (int k = 0; k < 7; ++k) nameFields_[k]->setText(FromSjis(*fields[k]));
  // SelectedPlacement must be one of the Placement values given to kChoices, or button() finds no
  // button.
  placement_->button(editor_.SelectedPlacement)->setChecked(true);
  edit17_->setText(FromSjis(editor_.Edit17));
}

// The thumbnail grid: the pointer's place picks the cell, a press acts on it.
bool ScriptEditorForm::eventFilter(QObject* watched, QEvent* event) {
  // Only Image1 is filtered; events for other watched objects go to QDialog.
  if (watched != image1_) return QDialog::eventFilter(watched, event);
  // The cast is used only in the mouse cases below, where the event type makes it valid.
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (event->type()) {
    case QEvent::MouseMove:
      editor_.Image1MouseMove(mouse->position().toPoint().x(), mouse->position().toPoint().y());
      return true;
    case QEvent::MouseButtonPress:
      // The press first sends the position, so TForm3 acts on the cell under the pointer even
      // without a move just before.
      editor_.Image1MouseMove(mouse->position().toPoint().x(), mouse->position().toPoint().y());
      // Any button other than left or right is passed on as Middle.
      editor_.Image1MouseDown(mouse->button() == Qt::LeftButton ? MouseButton::Left
                              : mouse->button() == Qt::RightButton ? MouseButton::Right : MouseButton::Middle);
      ShowPlacement();
      ShowImages();
      return true;
    case QEvent::MouseButtonRelease:
      // Only a release of a button other than the left reaches Image1MouseUp; a left release is
      // consumed with no call.
      if (mouse->button() != Qt::LeftButton) {
        editor_.Image1MouseUp();
        ShowImages();
      }
      return true;
    default: return QDialog::eventFilter(watched, event);
  }
}

// A save that did not happen leaves the editor open with its text; a refusal says why.
void ScriptEditorForm::Button2Click() {
  editor_.Button2Click();
  // A closed editor means the save went through, so the dialog ends. An open one keeps its text,
  // and shows a warning only if TForm3 gives a reason.
  if (!editor_.IsOpen()) {
    QDialog::accept();
  } else if (!editor_.Problem().empty()) {
    QMessageBox::warning(this, "保存", QString::fromStdString(editor_.Problem()));
  }
}

void ScriptEditorForm::Button3Click() {
  // This button always ends the dialog, whatever TForm3 did.
  editor_.Button3Click();
  QDialog::accept();
}

void ScriptEditorForm::Button4Click() {
  // The folder and the window's place go to TForm3 before it closes, and the constructor moves the
  // window back to this place next time.
  editor_.Edit10 = edit10_->text().toStdString();
  editor_.WinTop = y();
  editor_.WinLeft = x();
  editor_.Button4Click();
  QDialog::reject();
}

void ScriptEditorForm::Button5Click() {
  // Embedding builds a command line at the caret's block. After the reload, the caret goes to the
  // block before EditedLine, clamped at the first: EditedLine 5 puts it on block 4, and 0 puts it
  // on block 0.
  editor_.Button5Click(memo1_->textCursor().blockNumber());
  ShowMemo();
  QTextCursor caret(memo1_->document()->findBlockByNumber(std::max(0, editor_.EditedLine() - 1)));
  memo1_->setTextCursor(caret);
}

void ScriptEditorForm::closeEvent(QCloseEvent* event) {
  // After a button has already closed TForm3, IsOpen is false, and the border close then does not
  // run the close steps again.
  if (editor_.IsOpen()) Button4Click();
  event->accept();
}

}  // namespace glomix
