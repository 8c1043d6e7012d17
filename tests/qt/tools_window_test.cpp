// The developer tools' windows on Qt's offscreen platform.
#include "../test_paths.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/form1.h"
#include "platform/qt/forms/edit_log_form.h"
#include "platform/qt/forms/script_editor_form.h"
#include "platform/qt/forms/script_selector_form.h"
#include "platform/qt/forms/variable_editor_form.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_host.h"
#include "platform/text_encoding.h"
#include "script/variable_banks.h"
#include "tools/edit_log.h"
#include "tools/script_selector.h"
#include "tools/variable_editor.h"

namespace glomix {
namespace {

std::vector<QString> Shown(const QListWidget* list) {
  std::vector<QString> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text());
  return out;
}

TEST(ScriptSelectorWindow, TypedMaskNarrowsTheListAfterTheDelayAndAChoiceCloses) {
  TForm5 selector;
  selector.FormShow({"STITLE", "MAIN", "OPENING"});
  ScriptSelectorForm form(selector, nullptr);
  form.show();
  EXPECT_EQ(Shown(form.ListBox1()), (std::vector<QString>{"MAIN", "OPENING", "STITLE"}));
  form.Edit1()->setText("ti");
  emit form.Edit1()->textEdited("ti");
  for (int tick = 0; tick < TForm5::kFilterDelayTicks; ++tick) form.Timer1Timer();
  EXPECT_EQ(form.ListBox1()->count(), 3);
  form.Timer1Timer();
  EXPECT_EQ(Shown(form.ListBox1()), (std::vector<QString>{"STITLE"}));
  form.ListBox1()->setCurrentRow(0);
  form.Button1Click();
  EXPECT_EQ(selector.SelectorResult(), "STITLE");
  EXPECT_EQ(form.result(), QDialog::Accepted);

  // Closing by the border chooses nothing.
  selector.FormShow({"STITLE", "MAIN"});
  ScriptSelectorForm again(selector, nullptr);
  again.show();
  again.close();
  EXPECT_EQ(selector.SelectorResult(), "");
  EXPECT_FALSE(selector.IsOpen());
}

// The selector opens on the screen's centre, wherever the window that opened it stands.
TEST(ScriptSelectorWindow, OpensOnTheScreensCentreNotOverItsOwner) {
  QWidget owner;
  owner.setGeometry(300, 200, 800, 600);
  owner.show();
  TForm5 selector;
  selector.FormShow({"MAIN"});
  ScriptSelectorForm form(selector, &owner);
  form.show();
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 8)
      << form.frameGeometry().center().x() << "," << form.frameGeometry().center().y();
  form.close();
}

void SendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, at, to->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                    Qt::NoModifier);
  QApplication::sendEvent(to, &event);
}

// How many pixels of the grid picture's cell at (x, y) are lit (white text on blue).
int LitPixels(QWidget* grid, int x, int y) {
  const QImage shown = grid->grab().toImage();
  int lit = 0;
  for (int dy = 0; dy < 16; ++dy)
    for (int dx = 0; dx < 16; ++dx)
      if (qRed(shown.pixel(x + dx, y + dy)) > 128) ++lit;
  return lit;
}

TEST(VariableEditorWindow, ViewsPressesDragsAndTheEditBoxWorkTheBanks) {
  VariableBanks banks;
  TForm4 editor(banks);
  const std::vector<std::string> pictures{"CG01"};
  editor.SetNameLists(&pictures, nullptr);
  editor.FormShow();
  VariableEditorForm form(editor, nullptr);
  form.show();
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("変数エディタ"));
  EXPECT_FALSE(form.Edit1()->isEnabled());

  // A left press on row 3, column 7 of view "F" sets F157 and draws "■" there; a right press
  // clears it again.
  const QPoint cell(32 + 16 * 7 + 4, 40 + 16 * 3 + 4);
  const int hollow = LitPixels(form.Image1(), 32 + 16 * 7, 40 + 16 * 3);
  SendMouse(form.Image1(), QEvent::MouseMove, cell, Qt::NoButton);
  SendMouse(form.Image1(), QEvent::MouseButtonPress, cell, Qt::LeftButton);
  SendMouse(form.Image1(), QEvent::MouseButtonRelease, cell, Qt::LeftButton);
  EXPECT_TRUE(banks.F.Get(157));
  EXPECT_EQ(form.Label2()->text(), "F157");
  EXPECT_GT(LitPixels(form.Image1(), 32 + 16 * 7, 40 + 16 * 3), hollow + 20);
  SendMouse(form.Image1(), QEvent::MouseButtonPress, cell, Qt::RightButton);
  SendMouse(form.Image1(), QEvent::MouseButtonRelease, cell, Qt::RightButton);
  EXPECT_FALSE(banks.F.Get(157));

  // A drag across view "E" sets each cell entered.
  form.RadioGroup2()->button(TForm4::ViewE)->click();
  EXPECT_EQ(editor.RadioGroup2(), TForm4::ViewE);
  SendMouse(form.Image1(), QEvent::MouseButtonPress, {40, 48}, Qt::LeftButton);
  for (int x = 56; x <= 88; x += 16) SendMouse(form.Image1(), QEvent::MouseMove, {x, 48}, Qt::LeftButton);
  SendMouse(form.Image1(), QEvent::MouseButtonRelease, {88, 48}, Qt::LeftButton);
  EXPECT_EQ(banks.E.bytes[0], 0b1111);

  // View "V", page "+500": a press at (72, 36) adds 1 to V521; typing a number stores it at once.
  form.RadioGroup2()->button(TForm4::ViewV)->click();
  form.RadioGroup1()->button(1)->click();
  SendMouse(form.Image1(), QEvent::MouseButtonPress, {72, 36}, Qt::LeftButton);
  SendMouse(form.Image1(), QEvent::MouseButtonRelease, {72, 36}, Qt::LeftButton);
  EXPECT_EQ(banks.V(521), 1);
  EXPECT_TRUE(form.Edit1()->isEnabled());
  EXPECT_EQ(form.Edit1()->text(), "1");
  form.Edit1()->setText("12");
  emit form.Edit1()->textEdited("12");
  EXPECT_EQ(banks.V(521), 12);
  form.findChild<QPushButton*>("Button2")->click();  // "Enter" stores and redraws
  EXPECT_EQ(banks.V(521), 12);

  // The border only hides the window; showing it again keeps its view and page.
  form.close();
  EXPECT_FALSE(editor.IsOpen());
  editor.FormShow();
  form.ShowState();
  EXPECT_TRUE(form.RadioGroup2()->button(TForm4::ViewV)->isChecked());
  EXPECT_TRUE(form.RadioGroup1()->button(1)->isChecked());
}

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EditLogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::MakeTempFolder("glomix-qt-editlog-");
    std::ofstream(folder_ / "scen.S", std::ios::binary) << "old\r\n";
    source_.lines = {"new"};
    source_.EditedLine = 1;
    source_.EditCategoryBits = 1;  // "絵"
    source_.name = "scen";
    source_.path = folder_ / "scen.S";
    source_.folder = folder_;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  EditedSource source_;
  TForm7 dialog_{[] { return Host::DateTime{2026, 12, 14, 9, 5, 7}; }, "yu"};
};

TEST_F(EditLogWindowTest, KindsAndNoteRewriteTheEntryAndSaveWritesTheSource) {
  dialog_.FormShow(source_);
  EditLogForm form(dialog_, nullptr);
  form.show();
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("保存"));
  EXPECT_TRUE(form.CheckBox(0)->isChecked());
  EXPECT_EQ(form.Memo1()->toPlainText(), QString::fromUtf8(";2026/12/14 09:05:07 yu [行:1][絵]"));
  form.CheckBox(5)->click();  // "その他"
  form.Edit1()->setText("memo");
  emit form.Edit1()->textEdited("memo");
  EXPECT_EQ(form.Memo1()->toPlainText(), QString::fromUtf8(";2026/12/14 09:05:07 yu [行:1][絵][その他] memo"));
  form.findChild<QPushButton*>("Button1")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog_.IsOpen());
  EXPECT_EQ(FileBytes(folder_ / "scen.S"),
            Utf8ToSjis("new\r\n;◇◆編集履歴ここから◆◇\r\n;2026/12/14 09:05:07 yu [行:1][絵][その他] memo\r\n"
                       ";◇◆編集履歴ここまで◆◇\r\n"));
  EXPECT_EQ(FileBytes(folder_ / "scen.BK1"), "old\r\n");
}

TEST_F(EditLogWindowTest, ClosingByTheBorderOrCancelWritesNothing) {
  for (const bool byBorder : {true, false}) {
    dialog_.FormShow(source_);
    EditLogForm form(dialog_, nullptr);
    form.show();
    if (byBorder) form.close();
    else form.findChild<QPushButton*>("Button2")->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog_.IsOpen());
    EXPECT_EQ(FileBytes(folder_ / "scen.S"), "old\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "_EDITLOG.TXT"));
  }
}

// The developer area of the demo's window: "Flag Editor" opens the variable editor beside the
// running game, "編集有効" enables the script editor's button and shows the engine's tick.
TEST(DeveloperArea, FlagEditorOpensBesideTheGameAndTheEditBoxTicks) {
  const auto demo = std::filesystem::path(testing::GlomixBinary()).parent_path() / "games" / "demo";
  QtHost host;
  TForm1 form(host, demo);
  host.Attach(&form);
  form.DeveloperMode = true;
  form.SourceFolderOption = testing::SourcePath("games/demo/scripts");
  form.FormCreate();
  host.Start();
  MainWindow& window = host.Window();
  ASSERT_TRUE(window.DeveloperArea()->isVisible());
  auto* box = window.DeveloperArea()->findChild<QCheckBox*>("CheckBox3");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked());
  box->click();
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(window.ToolButton("Button1")->isEnabled());
  box->click();
  EXPECT_TRUE(window.ToolButton("Button1")->isEnabled());

  window.ToolButton("Button2")->click();
  auto* editor = window.findChild<VariableEditorForm*>("TForm4");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(form.VariableEditor.IsOpen());
  const uint32_t passes = form.State.PassCounter;
  QTimer::singleShot(200, [] { QApplication::exit(0); });
  QApplication::exec();
  EXPECT_GT(form.State.PassCounter, passes);  // the game runs on while the editor is open
  editor->close();
  EXPECT_FALSE(form.VariableEditor.IsOpen());
  form.State.QuitRequested = 1;  // no quit question
  window.close();
}

// "保存" in the script editor opens the edit log over the editor, which owns it, not over the
// main window.
TEST(DeveloperArea, EditLogBelongsToTheScriptEditorThatOpensIt) {
  const auto demo = std::filesystem::path(testing::GlomixBinary()).parent_path() / "games" / "demo";
  char pattern[] = "/tmp/glomix-qt-owner-XXXXXX";
  const std::filesystem::path config = mkdtemp(pattern);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  QtHost host;
  TForm1 form(host, demo);
  host.Attach(&form);
  form.DeveloperMode = true;
  form.SourceFolderOption = testing::SourcePath("games/demo");
  form.FormCreate();
  host.Start();
  QTimer::singleShot(300, [] { QApplication::exit(0); });
  QApplication::exec();
  QWidget* editorWindow = nullptr;
  QWidget* logOwner = nullptr;
  QTimer::singleShot(0, [&] {
    auto* editor = qobject_cast<ScriptEditorForm*>(QApplication::activeModalWidget());
    if (!editor) return;
    editorWindow = editor;
    editor->move(0, 0);
    editor->Memo1()->insertPlainText(";");
    QTimer::singleShot(0, [&] {
      auto* log = qobject_cast<EditLogForm*>(QApplication::activeModalWidget());
      if (!log) return;
      logOwner = log->parentWidget();
      log->findChild<QPushButton*>("Button2")->click();  // cancelled: nothing is written
    });
    editor->Button2Click();
    editor->Button4Click();
  });
  form.ShowScriptEditor();
  ASSERT_NE(editorWindow, nullptr);
  EXPECT_EQ(logOwner, editorWindow);
  form.State.QuitRequested = 1;
  host.Window().close();
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(config);
}

}  // namespace
}  // namespace glomix
