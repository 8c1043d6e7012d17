// The save/load list as a Qt dialog on the offscreen platform, over the demo with a few saved
// slots: its rows and columns, sorting by a header click, the picture of the selected slot, a
// registered comment, a deleted slot, and a slot chosen to save to or load from.
#include "../test_paths.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/form1.h"
#include "platform/qt/forms/save_dialog_form.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_host.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

void RunEventsFor(int ms) {
  QTimer::singleShot(ms, [] { QApplication::exit(0); });
  QApplication::exec();
}

QString Utf8(const char* sjis) { return QString::fromStdString(SjisToUtf8(sjis)); }

class SaveDialogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto demo = std::filesystem::path(glomix::testing::GlomixBinary()).parent_path() / "games" / "demo";
    ASSERT_TRUE(std::filesystem::exists(demo / "gz_data.gmz")) << demo;
    root_ = std::filesystem::temp_directory_path() / ("glomix-qt-save-dialog-" + std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    form_ = std::make_unique<TForm1>(host_, demo);
    form_->SaveDirOverride = root_ / "saves";
    host_.Attach(form_.get());
    form_->FormCreate();
    host_.Start();
    RunEventsFor(300);
    // Three saved games with comments that sort otherwise than their slots.
    const std::pair<int, const char*> saved[] = {{2, "beta"}, {5, "alpha"}, {9, "Gamma"}};
    for (auto [slot, comment] : saved) {
      ASSERT_TRUE(form_->SaveGame(slot, true));
      ASSERT_TRUE(form_->WriteComment(slot, comment));
    }
  }
  void TearDown() override {
    form_->State.QuitRequested = 1;  // no quit question
    host_.Window().close();
    form_.reset();
    std::filesystem::remove_all(root_);
  }
  static void ClickHeader(QTreeWidget* list, int column) {
    QHeaderView* header = list->header();
    const QPointF at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
  }
  static QTreeWidgetItem* RowOfSlot(QTreeWidget* list, int slot) {
    const QString caption = QString::asprintf("%02d", slot);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (list->topLevelItem(i)->text(0) == caption) return list->topLevelItem(i);
    }
    return nullptr;
  }
  SlotSummary Summary(int slot) {
    SlotSummary s;
    EXPECT_TRUE(form_->Saves.Folder.ReadSummary(slot, &s)) << "slot " << slot;
    return s;
  }

  std::filesystem::path root_;
  QtHost host_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(SaveDialogWindowTest, TheListShowsSortsCommentsAndDeletesWithThePictureBesideIt) {
  TForm9& dialog = form_->SaveList;
  dialog.Open(false);
  SaveDialogForm window(dialog, &host_.Window());
  window.show();
  QTreeWidget* list = window.ListView1();
  EXPECT_EQ(window.objectName(), "TForm9");
  EXPECT_EQ(window.Label1()->text(), Utf8("\x83\x8D\x81\x5B\x83\x68"));  // ロード
  EXPECT_EQ(window.Button1()->text(), window.Label1()->text());
  ASSERT_EQ(list->columnCount(), 4);
  EXPECT_EQ(list->headerItem()->text(1), Utf8("\x8D\x58\x90\x56\x93\xFA\x8E\x9E"));  // 更新日時
  ASSERT_EQ(list->topLevelItemCount(), 99);
  EXPECT_EQ(list->topLevelItem(0)->text(1), Utf8(" \x96\xA2\x93\x6F\x98\x5E"));  // " 未登録"
  EXPECT_EQ(list->topLevelItem(1)->text(3), "beta");
  EXPECT_TRUE(list->topLevelItem(1)->text(2).startsWith(' '));

  // The comment column: ascending by a first click (letters without regard to case), then
  // descending. Empty slots hold a blank and sort first ascending.
  ClickHeader(list, 3);
  EXPECT_EQ(list->topLevelItem(96)->text(0), "05");
  EXPECT_EQ(list->topLevelItem(97)->text(0), "02");
  EXPECT_EQ(list->topLevelItem(98)->text(0), "09");
  ClickHeader(list, 3);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "09");
  EXPECT_EQ(list->topLevelItem(1)->text(0), "02");
  EXPECT_EQ(list->topLevelItem(2)->text(0), "05");

  // A saved slot: its picture beside the list and its comment in the box; an empty one: neither.
  list->setCurrentItem(RowOfSlot(list, 2));
  ASSERT_FALSE(window.Thumbnail()->pixmap().isNull());
  EXPECT_EQ(window.Thumbnail()->pixmap().size(), QSize(160, 120));
  std::vector<uint8_t> file;
  ASSERT_TRUE(SaveFolder::ReadFile(form_->Saves.Folder.SlotPath(2), kSlotFileSize, &file));
  const uint8_t* first = file.data() + SlotOffset::Thumbnail;  // blue, green, red
  EXPECT_EQ(window.Thumbnail()->pixmap().toImage().pixelColor(0, 0), QColor(first[2], first[1], first[0]));
  EXPECT_EQ(window.Edit1()->text(), "beta");
  EXPECT_TRUE(window.Button3()->isEnabled());
  list->setCurrentItem(RowOfSlot(list, 3));
  EXPECT_TRUE(window.Thumbnail()->pixmap().isNull());
  EXPECT_EQ(window.Edit1()->text(), "");
  EXPECT_FALSE(window.Button3()->isEnabled());

  // A typed comment registered: in the file and in the row.
  list->setCurrentItem(RowOfSlot(list, 2));
  window.Edit1()->setFocus();
  window.Edit1()->selectAll();
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "typed");
  QApplication::sendEvent(window.Edit1(), &typed);
  window.Button3()->click();
  EXPECT_EQ(Summary(2).Comment, "typed");
  EXPECT_EQ(RowOfSlot(list, 2)->text(3), "typed");

  // Deleted: the file goes and the row reads empty.
  list->setCurrentItem(RowOfSlot(list, 9));
  window.Button2()->click();
  EXPECT_FALSE(form_->Saves.Folder.SlotExists(9));
  EXPECT_EQ(RowOfSlot(list, 9)->text(1), Utf8(" \x96\xA2\x93\x6F\x98\x5E"));
  EXPECT_EQ(RowOfSlot(list, 9)->text(3), "");

  window.Button4()->click();
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_FALSE(window.isVisible());
}

// The list the game opens is modal; choosing a row and its button saves or loads and closes it.
TEST_F(SaveDialogWindowTest, ChoosingARowInTheModalListSavesOrLoads) {
  struct Pick {
    bool saving;
    int slot;
  };
  for (const Pick pick : {Pick{true, 7}, Pick{false, 7}}) {
    SCOPED_TRACE(pick.saving ? "save" : "load");
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* window = qobject_cast<SaveDialogForm*>(QApplication::activeModalWidget());
      if (!window) return;
      shown = true;
      window->ListView1()->setCurrentItem(RowOfSlot(window->ListView1(), pick.slot));
      window->Button1()->click();
    });
    const bool hadSlot = form_->Saves.Folder.SlotExists(pick.slot);
    form_->Banks.V(999) = pick.saving ? 0 : 4242;  // a load puts back the saved 0
    form_->ShowSaveDialog(pick.saving);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(form_->SaveList.IsOpen());
    EXPECT_EQ(form_->State.ScriptRunning, 1);
    EXPECT_TRUE(form_->Saves.Folder.SlotExists(pick.slot));
    if (pick.saving) {
      EXPECT_FALSE(hadSlot);
    } else {
      EXPECT_TRUE(form_->SaveProblem().empty()) << form_->SaveProblem();
      EXPECT_EQ(form_->Banks.V(999), 0);
    }
  }
}

}  // namespace
}  // namespace glomix
