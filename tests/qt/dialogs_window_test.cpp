// The settings dialog and the name dialog as windows on Qt's offscreen platform, over the demo
// game's engine (run by the headless host, so that messages never block the test).
#include "../test_paths.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/form1.h"
#include "platform/headless/headless_host.h"
#include "platform/qt/forms/name_dialog_form.h"
#include "platform/qt/forms/settings_dialog_form.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

// Counts how often a file is replaced (every settings write renames a new file over the old).
class ReplaceCounter {
 public:
  // Watches the file's parent folder rather than the file itself, because a rename over the file
  // puts a new file in its place. The folder is created first so that the watch can be added
  // before any settings have been written.
  explicit ReplaceCounter(const std::filesystem::path& file) : name_(file.filename().string()) {
    std::filesystem::create_directories(file.parent_path());
    // The descriptor is non-blocking, so Count's read returns at once when no event is queued
    // instead of waiting.
    fd_ = inotify_init1(IN_NONBLOCK);
    inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_TO);
  }
  ~ReplaceCounter() { close(fd_); }
  // Drains every queued event and adds the ones for this file's name to a running total. The
  // result therefore counts every replacement since construction, not just those since the last
  // call.
  int Count() {
    // Aligned to inotify_event so that the cast below reads each event header at a proper address.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        // Events about the watched folder itself have len zero and carry no name. Renames of other
        // files in the folder are skipped by the name check.
        if (e->len && name_ == e->name) ++count_;
        // Each record is the fixed header followed by len bytes of name, so stepping by both
        // reaches the next record.
        p += sizeof(inotify_event) + e->len;
      }
    }
    return count_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int count_ = 0;
};

class DialogsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = std::filesystem::path(glomix::testing::GlomixBinary()).parent_path() / "games" / "demo";
    ASSERT_TRUE(std::filesystem::exists(demo_ / "gz_data.gmz")) << demo_;
    Start();
  }
  void TearDown() override { form_.reset(); }
  // Builds a new host and engine over the same game folder, much as a fresh program start would.
  // The old form is dropped before its host is replaced, because the form was built over that
  // host.
  void Start() {
    form_.reset();
    host_ = std::make_unique<HeadlessHost>();
    host_->SetEchoMessages(false);
    form_ = std::make_unique<TForm1>(*host_, demo_);
    host_->Attach(form_.get());
    form_->FormCreate();
  }
  // Opens the settings file anew, so each check shows what actually reached the file, not just
  // what is held in memory.
  SettingsStore Stored() {
    SettingsStore store;
    store.Open(form_->UserStore.File());
    return store;
  }
  template <typename W>
  W* Find(SettingsDialogForm& window, const char* name) {
    W* w = qobject_cast<W*>(window.Control(name));
    EXPECT_TRUE(w) << name;
    return w;
  }

  std::filesystem::path demo_;
  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(DialogsWindowTest, FontSizeIsClampedAndEachChangeWritesTheFileOnce) {
  ReplaceCounter writes(form_->UserStore.File());
  TForm11& dialog = form_->SettingsDialog;
  dialog.FormShow();
  SettingsDialogForm window(dialog, nullptr);
  window.show();
  EXPECT_EQ(writes.Count(), 0);  // showing the values stores nothing

  auto* size = Find<QSpinBox>(window, "CSpinEdit1");
  // A request for 30 ends as 23, and that clamped value is the one the spin box shows, the file
  // holds and Settings.FONTSIZE takes.
  size->setValue(30);
  EXPECT_EQ(size->value(), 23);
  EXPECT_EQ(Stored().ReadInteger("FONTSIZE", 0), 23);
  EXPECT_EQ(form_->Settings.FONTSIZE, 23);
  EXPECT_EQ(writes.Count(), 1);

  // Each change is read from the watch at once: the kernel merges like events left unread.
  Find<QCheckBox>(window, "CheckBox12")->click();
  EXPECT_EQ(writes.Count(), 2);
  // Slider TrackBar4 is stored under the key Vol3 and held in Vol[2].
  Find<QSlider>(window, "TrackBar4")->setValue(-700);
  EXPECT_EQ(writes.Count(), 3);
  EXPECT_EQ(Stored().ReadInteger("Vol3", 0), -700);
  EXPECT_EQ(form_->Settings.Vol[2], -700);

  // The colour defaults move the four bars and store four values.
  Find<QSlider>(window, "TrackBar5")->setValue(255);
  EXPECT_EQ(writes.Count(), 4);
  Find<QPushButton>(window, "Button3")->click();
  EXPECT_EQ(Find<QSlider>(window, "TrackBar5")->value(), form_->Config.TXW_COLOR_R);
  EXPECT_EQ(Stored().ReadInteger("TXBG_A", 0), form_->Config.TXW_ALPHA);
  // Besides writing the file, the change is flagged on the engine's state.
  EXPECT_EQ(form_->State.SettingsChanged, 1);
}

TEST_F(DialogsWindowTest, MasterVolumeActsAtOnceAndIsForgottenAtTheNextStart) {
  const int32_t initial = form_->Sound.Output.MasterVolume();
  ReplaceCounter writes(form_->UserStore.File());
  form_->SettingsDialog.FormShow();
  {
    // The window is destroyed at the end of this block, so the check below shows that the volume
    // outlives the dialog.
    SettingsDialogForm window(form_->SettingsDialog, nullptr);
    window.show();
    auto* master = Find<QSlider>(window, "TrackBar1");
    EXPECT_EQ(master->value(), initial);
    master->setValue(-1500);
  }
  EXPECT_EQ(form_->Sound.Output.MasterVolume(), -1500);
  // No write was counted, so the changed master volume exists only in the running output.
  EXPECT_EQ(writes.Count(), 0);
  // The rebuilt engine reads the file again, which still holds no change, so the initial volume
  // comes back.
  Start();
  EXPECT_EQ(form_->Sound.Output.MasterVolume(), initial);
}

TEST_F(DialogsWindowTest, FontListShowsTheFontInUseAndChoosingOneStoresIt) {
  form_->SettingsDialog.FormShow();
  SettingsDialogForm window(form_->SettingsDialog, nullptr);
  auto* fonts = Find<QComboBox>(window, "ComboBox1");
  ASSERT_GT(fonts->count(), 0);
  EXPECT_EQ(fonts->currentIndex(), form_->SettingsDialog.FontIndex());
  EXPECT_GE(fonts->currentIndex(), 0);
  // Chooses the last entry; with a single font this is also the current one.
  const int other = fonts->count() - 1;
  // Emitting activated stands in for a user's pick; setting the current index in code would not
  // emit it.
  emit fonts->activated(other);
  const std::string chosen = form_->SettingsDialog.FontList()[static_cast<size_t>(other)];
  EXPECT_EQ(form_->Settings.FontName, chosen);
  EXPECT_EQ(Stored().ReadString("FontName", ""), chosen);
}

class NameWindowTest : public DialogsWindowTest {
 protected:
  void Open() {
    form_->NameDialog.FormShow();
    window_ = std::make_unique<NameDialogForm>(form_->NameDialog, nullptr);
    window_->show();
  }
  // Fills both edits, then presses Button1, the OK button.
  void Type(const char* first, const char* second) {
    window_->Edit1()->setText(QString::fromUtf8(first));
    window_->Edit2()->setText(QString::fromUtf8(second));
    window_->findChild<QPushButton*>("Button1")->click();
  }
  // Name slots hold Shift JIS bytes, so they are converted to UTF-8 before being compared with the
  // literals.
  std::string Slot(int n) { return SjisToUtf8(form_->Script.NameSlots[n]); }
  std::unique_ptr<NameDialogForm> window_;
};

TEST_F(NameWindowTest, RefusedNamesArePutBackAndTheDialogStaysOpen) {
  form_->Script.NameSlots[0] = Utf8ToSjis("ユウ");
  form_->Script.NameSlots[1] = Utf8ToSjis("アオイ");
  struct Case {
    const char *first, *second;
    const char *slot0, *edit1, *edit2;
  } cases[] = {
      {"Yu", "ミナ", "ユウ", "ユウ", "ミナ"},                 // ASCII first name: nothing taken
      {"ナナモジノナマエ", "ミナ", "ユウ", "ユウ", "ミナ"},   // seven characters
      {"", "ミナ", "ユウ", "ユウ", "ミナ"},
      {"ハル", "Mina", "ハル", "ハル", "アオイ"},             // the first is kept, the second put back
  };
  for (const Case& c : cases) {
    // Each case reopens the dialog, and each expects the window to stay open and no player name to
    // be stored.
    Open();
    Type(c.first, c.second);
    EXPECT_TRUE(window_->isVisible()) << c.first;
    EXPECT_TRUE(form_->NameDialog.IsOpen());
    EXPECT_EQ(Slot(0), c.slot0) << c.first;
    EXPECT_EQ(window_->Edit1()->text().toStdString(), c.edit1) << c.first;
    EXPECT_EQ(window_->Edit2()->text().toStdString(), c.edit2) << c.first;
    EXPECT_FALSE(Stored().ReadText("PlayerName"));
  }
  // Every earlier case left the dialog open, so a valid pair typed now is accepted and closes it.
  Type("ハル", "ミナ");
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(Slot(1), "ミナ");
  EXPECT_EQ(SjisToUtf8(Stored().ReadString("PlayerName2", "")), "ミナ");
}

TEST_F(NameWindowTest, EscapeAndTheCloseRequestDoNotLeaveAndTheEditsTakeInputMethods) {
  Open();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Neither the Escape key nor a close request may dismiss the dialog; the window must still be
  // visible afterwards.
  QApplication::sendEvent(window_.get(), &escape);
  window_->close();
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(window_->Edit1()->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(window_->Edit2()->testAttribute(Qt::WA_InputMethodEnabled));
  window_->findChild<QPushButton*>("Button2")->click();  // the defaults, then "ＯＫ"
  EXPECT_EQ(window_->Edit1()->text().toStdString(), SjisToUtf8(form_->Config.DEFAULT_NAME));
  window_->findChild<QPushButton*>("Button1")->click();
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(NameWindowTest, TextThatShiftJisCannotHoldIsRefusedWithAMessage) {
  Open();
  const std::string before = Slot(0);
  // Hangul has no Shift JIS form, so the whole entry is refused.
  Type("한국", "ミナ");
  EXPECT_TRUE(window_->isVisible());
  // With echo turned off, the headless host only records the message, so exactly one is expected.
  ASSERT_EQ(host_->Messages().size(), 1u);
  EXPECT_EQ(host_->Messages()[0].textUtf8, "使用できない文字が含まれています。");
  EXPECT_EQ(Slot(0), before);
  // The slot must not hold a "?" substitute for the characters that could not be converted.
  EXPECT_EQ(Slot(0).find('?'), std::string::npos);
}

}  // namespace
}  // namespace glomix
