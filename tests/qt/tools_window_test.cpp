// The developer tools' windows on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>

#include "platform/qt/forms/script_selector_form.h"
#include "tools/script_selector.h"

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

}  // namespace
}  // namespace glomix
