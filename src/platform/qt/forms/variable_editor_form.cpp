/*
 * Lays out TForm4's variable editor and mirrors its state. The constructor places every control at
 * a fixed position. Each control's signal calls the matching TForm4 handler and then ShowState,
 * which copies TForm4's selections, edit text, enabled state and label back onto the widgets and
 * asks the grid to repaint. VariableGrid passes presses, moves and releases over the picture to
 * TForm4. It renders TForm4's lines again only when TForm4's draw count has changed since its last
 * render.
 */
#include "platform/qt/forms/variable_editor_form.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "platform/text_encoding.h"
#include "tools/variable_editor.h"

namespace glomix {

// The grid picture: TForm4's lines in white on blue, each character in a cell of 8 pixels (16 for
// a double-byte one) so that the cells stand where TForm4's hit test expects them.
class VariableGrid : public QWidget {
 public:
  VariableGrid(TForm4& editor, VariableEditorForm& form, QWidget* parent)
      : QWidget(parent), editor_(editor), form_(form) {
    setObjectName("Image1");
    setFixedSize(TForm4::kPictureWidth, TForm4::kPictureHeight);
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Otherwise the cached picture is reused, so repaints that change nothing cost one image copy.
    if (drawn_ != editor_.DrawCount() || picture_.isNull()) Render();
    QPainter(this).drawImage(0, 0, picture_);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Any button other than left or right is reported to TForm4 as Middle.
    const MouseButton button = event->button() == Qt::LeftButton    ? MouseButton::Left
                               : event->button() == Qt::RightButton ? MouseButton::Right
                                                                    : MouseButton::Middle;
    const QPoint at = event->position().toPoint();
    editor_.Image1MouseDown(button, at.x(), at.y());
    // The controls are refreshed after every mouse event, so whatever TForm4 changed in response
    // (the edit value, the entry's name) shows at once.
    form_.ShowState();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    editor_.Image1MouseMove(at.x(), at.y());
    form_.ShowState();
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    editor_.Image1MouseUp();
    form_.ShowState();
  }

 private:
  void Render() {
    // The count is taken before drawing, so the next paint compares against the state this picture
    // shows.
    drawn_ = editor_.DrawCount();
    picture_ = QImage(TForm4::kPictureWidth, TForm4::kPictureHeight, QImage::Format_RGB32);
    picture_.fill(Qt::blue);
    QPainter p(&picture_);
    QFont font("Monospace");
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(Qt::white);
    // A line's y is the top of its cell; adding the ascent puts the baseline so the glyph sits
    // inside that cell.
    const int ascent = p.fontMetrics().ascent();
    for (const TForm4::TextLine& line : editor_.Image1()) {
      int x = line.x;
      for (const QChar ch : QString::fromStdString(SjisToUtf8(line.text))) {
        // ASCII and half-width katakana (U+FF61 to U+FF9F) take one narrow cell and every other
        // character takes two. For "A漢", "A" moves x on by kNarrowPixels and "漢" by twice that,
        // keeping later characters in their cells.
        const bool narrow = ch.unicode() < 0x80 || (ch.unicode() >= 0xFF61 && ch.unicode() <= 0xFF9F);
        // Spaces draw nothing but still move x on.
        if (ch != ' ') p.drawText(x, line.y + ascent, QString(ch));
        x += narrow ? TForm4::kNarrowPixels : 2 * TForm4::kNarrowPixels;
      }
    }
  }

  TForm4& editor_;
  VariableEditorForm& form_;
  QImage picture_;
  uint64_t drawn_ = 0;
};

namespace {

// A radio group: a titled box of radio buttons side by side, the item index as the button id.
QButtonGroup* RadioGroup(QWidget* parent, const char* name, const QString& title, const QStringList& items,
                         const QRect& place) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(name);
  box->setGeometry(place);
  auto* group = new QButtonGroup(box);
  // The box's width, less 4 pixels at each side, is split evenly. The Page box of 97 pixels with
  // two items gives (97 - 8) / 2 = 44 pixels per button, at x 4 and 48.
  const int width = (place.width() - 8) / static_cast<int>(items.size());
  for (int i = 0; i < items.size(); ++i) {
    auto* radio = new QRadioButton(items[i], box);
    radio->setGeometry(4 + width * i, 14, width, 17);
    // The id is the item index, so idClicked hands the index straight to TForm4 and ShowState
    // finds a button by TForm4's index.
    group->addButton(radio, i);
  }
  return group;
}

}  // namespace

VariableEditorForm::VariableEditorForm(TForm4& editor, QWidget* parent)
    : QWidget(parent, Qt::Tool), editor_(editor) {
  setObjectName("TForm4");
  setWindowTitle(QString::fromUtf8("変数エディタ"));
  // The 40 pixels above the picture hold the row of controls; the grid is moved to y 40 below.
  resize(TForm4::kPictureWidth, 40 + TForm4::kPictureHeight);
  QStringList views;
  // The captions come from TForm4, so the number of view buttons follows kViewCount.
  for (int v = 0; v < TForm4::kViewCount; ++v) views << TForm4::ViewCaption(v);
  view_ = RadioGroup(this, "RadioGroup2", "View", views, QRect(8, 0, 313, 33));
  page_ = RadioGroup(this, "RadioGroup1", "Page", {"+0", "+500"}, QRect(336, 0, 97, 33));
  auto* button1 = new QPushButton("refresh", this);
  button1->setObjectName("Button1");
  button1->setGeometry(440, 8, 49, 25);
  auto* label1 = new QLabel("edit", this);
  label1->move(504, 0);
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit1_->setAccessibleName(QString::fromUtf8("値"));  // no label beside it to be named after
  edit1_->setGeometry(496, 16, 49, 20);
  // Only integer text can be typed into the box.
  edit1_->setValidator(new QIntValidator(edit1_));
  auto* button2 = new QPushButton("Enter", this);
  button2->setObjectName("Button2");
  button2->setGeometry(552, 8, 49, 25);
  label2_ = new QLabel(this);
  label2_->setObjectName("Label2");
  label2_->setGeometry(608, 8, 260, 30);
  QFont big = label2_->font();
  big.setPixelSize(24);
  label2_->setFont(big);
  image1_ = new VariableGrid(editor_, *this, this);
  image1_->move(0, 40);

  connect(view_, &QButtonGroup::idClicked, this, [this](int view) {
    editor_.RadioGroup2Click(view);
    ShowState();
  });
  connect(page_, &QButtonGroup::idClicked, this, [this](int page) {
    editor_.RadioGroup1Click(page);
    ShowState();
  });
  connect(button1, &QPushButton::clicked, this, [this] {
    editor_.Button1Click();
    ShowState();
  });
  // Typing stores at once without redrawing; the "Enter" button stores and redraws.
  connect(edit1_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_.Edit1Change(text.toStdString()); });
  connect(button2, &QPushButton::clicked, this, [this] {
    editor_.Button2Click();
    ShowState();
  });
  ShowState();
}

QWidget* VariableEditorForm::Image1() const { return image1_; }

void VariableEditorForm::ShowState() {
  // TForm4's indexes must stay within the buttons made here: 0 to kViewCount - 1 for the view, 0
  // or 1 for the page.
  view_->button(editor_.RadioGroup2())->setChecked(true);
  page_->button(editor_.RadioGroup1())->setChecked(true);
  edit1_->setEnabled(editor_.Edit1Enabled());
  const QString edit = QString::fromStdString(editor_.Edit1());
  // The text is set only when it differs, so a ShowState during typing keeps the cursor. setText
  // does not emit textEdited, so it is not fed back to Edit1Change.
  if (edit1_->text() != edit) edit1_->setText(edit);
  label2_->setText(QString::fromStdString(SjisToUtf8(editor_.Label2())));
  // This only schedules a paint; the grid renders again only if TForm4's draw count moved.
  image1_->update();
}

void VariableEditorForm::closeEvent(QCloseEvent* event) {
  editor_.FormClose();
  event->accept();  // hidden, kept for the next showing
}

}  // namespace glomix
