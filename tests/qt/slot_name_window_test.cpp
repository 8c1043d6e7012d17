// The slot-name dialog of the recollection (TForm6) as a window on Qt's offscreen platform: what
// it shows, typing then OK, Cancel and Escape, the close box, and text that is too long or that
// Shift-JIS cannot hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>

#include "extras/slot_name_dialog.h"
#include "platform/qt/forms/slot_name_dialog_form.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

class SlotNameWindowTest : public ::testing::Test {
 protected:
  // The dialog shown for a slot named `name` (UTF-8), as the recollection shows it.
  void Open(const std::string& name) {
    dialog_.Edit1 = Utf8ToSjis(name);
    dialog_.FormShow();
    window_ = std::make_unique<SlotNameDialogForm>(dialog_, nullptr);
    window_->show();
  }
  // Typed into the edit as the player would: replaced whole, Latin keys then text from the input
  // method.
  void Type(const std::string& keys, const std::string& composed = {}) {
    QLineEdit* edit = window_->Edit1();
    edit->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(edit, &erase);
    for (char c : keys) {
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
      QApplication::sendEvent(edit, &key);
    }
    if (!composed.empty()) {
      QInputMethodEvent ime;
      ime.setCommitString(QString::fromStdString(composed));
      QApplication::sendEvent(edit, &ime);
    }
  }
  void Press(const char* button) { window_->findChild<QPushButton*>(button)->click(); }
  std::string Name() const { return SjisToUtf8(dialog_.Edit1); }

  TForm6 dialog_;
  std::unique_ptr<SlotNameDialogForm> window_;
};

TEST_F(SlotNameWindowTest, OpensWithTheSlotsNameAndOkReturnsWhatWasTyped) {
  Open("Record Slot 1");
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->windowTitle().toStdString(), "回想スロット");
  EXPECT_EQ(window_->findChild<QLabel*>("Label1")->text().toStdString(), "回想スロットに名前を付けます（全角１２文字まで）");
  EXPECT_EQ(window_->Edit1()->text().toStdString(), "Record Slot 1");
  EXPECT_EQ(window_->Edit1()->maxLength(), 36);
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(window_->Edit1()->testAttribute(Qt::WA_InputMethodEnabled));

  Type("Boss ", "戦");
  EXPECT_EQ(window_->Edit1()->text().toStdString(), "Boss 戦");
  Press("BitBtn1");
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(window_->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog_.IsOpen());
  EXPECT_EQ(Name(), "Boss 戦");
}

// Cancel, Escape and the close box all put back the name the dialog opened with.
TEST_F(SlotNameWindowTest, CancelEscapeAndTheCloseBoxPutTheNameBack) {
  struct Case {
    const char* how;
    const char* name;
  } cases[] = {{"Cancel", "Opening"}, {"Escape", "Opening"}, {"close box", "Opening"}};
  for (const Case& c : cases) {
    Open("Opening");
    Type("Edited");
    if (std::string(c.how) == "Cancel") {
      Press("BitBtn2");
    } else if (std::string(c.how) == "Escape") {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(window_.get(), &escape);
    } else {
      window_->close();
    }
    EXPECT_FALSE(window_->isVisible()) << c.how;
    EXPECT_NE(window_->result(), QDialog::Accepted) << c.how;
    EXPECT_FALSE(dialog_.IsOpen()) << c.how;
    EXPECT_EQ(Name(), c.name) << c.how;
  }
}

// The edit takes 36 characters; OK keeps the first 24 bytes in whole characters; a character
// Shift-JIS cannot hold becomes '?'.
TEST_F(SlotNameWindowTest, LongTextIsCutAtOkAndUnconvertibleCharactersBecomeQuestionMarks) {
  struct Case {
    const char* typed;
    const char* kept;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "abcdefghijklmnopqrstuvwx"},  // 40 typed, 36 taken, 24 kept
      {"あいうえおかきくけこさしす", "あいうえおかきくけこさし"},                // 13 full-width: twelve kept
      {"a漢字あいうえおかきくけこさ", "a漢字あいうえおかきくけ"},                // 23 bytes: no half character
      {"한국 Slot", "?? Slot"},
  };
  for (const Case& c : cases) {
    Open("Record Slot 2");
    window_->Edit1()->setText(QString::fromUtf8(c.typed));
    Press("BitBtn1");
    EXPECT_EQ(Name(), c.kept) << c.typed;
    EXPECT_LE(dialog_.Edit1.size(), kSlotNameMaxBytes) << c.typed;
  }
}

}  // namespace
}  // namespace glomix
