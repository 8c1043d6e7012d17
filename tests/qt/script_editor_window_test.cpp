// The script editor's window on Qt's offscreen platform, over the running demo and its sources:
// the memo opens at the game's line, a typed line counts as an edit, a searched picture clicked in
// the grid builds the command line that "埋め込み" puts before the caret, and closing by the border
// stores the tools' settings.
#include "../test_paths.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTextBlock>
#include <filesystem>

#include <stdlib.h>

#include "../scoped_environment.h"
#include "app/form1.h"
#include "platform/headless/headless_host.h"
#include "platform/qt/forms/script_editor_form.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {
namespace fs = std::filesystem;

QString Line(const QPlainTextEdit* memo, int k) { return memo->document()->findBlockByNumber(k).text(); }

void Press(QWidget* widget, Qt::MouseButton button, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &move);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

TEST(ScriptEditorWindow, OpensAtTheGamesLineAndBuildsACommandFromAClickedPicture) {
  const fs::path demo = fs::path(testing::GlomixBinary()).parent_path() / "games" / "demo";
  ASSERT_TRUE(fs::exists(demo / "gz_data.gmz")) << demo;
  const fs::path config = testing::MakeTempFolder("glomix-qt-");
  testing::ScopedEnvironmentVariable home{"XDG_CONFIG_HOME", config.string()};
  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 game(host, demo);
  game.DeveloperMode = true;
  game.SourceFolderOption = testing::SourcePath("games/demo");
  host.Attach(&game);
  game.FormCreate();
  host.Run(5000);
  TForm3& editor = game.ScriptEditor;
  ASSERT_TRUE(editor.FormShow(game.Script.ReadPos)) << editor.Problem();

  ScriptEditorForm form(editor, nullptr);
  form.show();
  QPlainTextEdit* memo = form.Memo1();
  EXPECT_EQ(memo->document()->blockCount(), static_cast<int>(editor.Memo1().size()));
  EXPECT_EQ(memo->textCursor().blockNumber(), editor.CurrentLine());
  EXPECT_GT(editor.CurrentLine(), 0);

  // Typing on a line is an edit of that line.
  QTextCursor caret(memo->document()->findBlockByNumber(2));
  caret.movePosition(QTextCursor::EndOfBlock);
  memo->setTextCursor(caret);
  memo->insertPlainText(" typed");
  EXPECT_TRUE(editor.Modified());
  EXPECT_EQ(editor.EditedLine(), 3);
  EXPECT_EQ(editor.Memo1()[2], Line(memo, 2).toStdString());

  // "#C0": bust-up thumbnails of the figures; a left click puts the first as the one figure. The
  // progress bar shows while they load.
  int progressShown = 0, progressLast = -1;
  auto* progress = form.findChild<QProgressBar*>("ProgressBar1");
  ASSERT_NE(progress, nullptr);
  QObject::connect(progress, &QProgressBar::valueChanged, [&](int value) {
    if (!progress->isVisible()) return;
    ++progressShown;
    progressLast = value;
  });
  form.findChild<QRadioButton*>("RadioButton9")->click();
  form.MatchWord(0)->setText("#C0");
  emit form.MatchWord(0)->textEdited("#C0");
  form.WordButton(0)->click();
  ASSERT_FALSE(editor.Results().empty());
  EXPECT_FALSE(progress->isVisible());  // hidden again once they are drawn
  EXPECT_GT(progressShown, 0);
  EXPECT_EQ(progressLast, std::min(static_cast<int>(editor.Results().size()), kThumbnailsShown) - 1);
  const QImage thumbnails = form.Image1()->pixmap().toImage();
  EXPECT_EQ(thumbnails.size(), QSize(TForm3::kImage1Width, TForm3::kImage1Height));
  EXPECT_NE(thumbnails.pixel(96, 75), thumbnails.pixel(959, 299));  // a picture in cell 0, grey past the results
  Press(form.Image1(), Qt::LeftButton, QPoint(10, 10));
  const QString command = "@spr " + QString::fromStdString(SjisToUtf8(editor.Results()[0]));
  EXPECT_EQ(form.Edit17()->text(), command);

  caret = QTextCursor(memo->document()->findBlockByNumber(4));
  memo->setTextCursor(caret);
  form.Button5Click();
  EXPECT_EQ(Line(memo, 4), command);
  EXPECT_EQ(editor.EditedLine(), 5);

  form.close();
  EXPECT_FALSE(editor.IsOpen());
  EXPECT_EQ(game.DeveloperStore.ReadInteger("EDIT_FONTSIZE", 0), TForm3::kFontSizeDefault);
  fs::remove_all(config);
}

}  // namespace
}  // namespace glomix
