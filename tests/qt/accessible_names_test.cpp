// Every dialog's controls carry names for screen readers, as the host's modal runner shows them.
#include "../test_paths.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QSpinBox>

#include <filesystem>
#include <memory>

#include "app/form1.h"
#include "platform/headless/headless_host.h"
#include "platform/qt/forms/accessible_names.h"
#include "platform/qt/forms/edit_log_form.h"
#include "platform/qt/forms/name_dialog_form.h"
#include "platform/qt/forms/save_dialog_form.h"
#include "platform/qt/forms/script_editor_form.h"
#include "platform/qt/forms/script_selector_form.h"
#include "platform/qt/forms/settings_dialog_form.h"
#include "platform/qt/forms/slot_name_dialog_form.h"
#include "platform/qt/forms/variable_editor_form.h"

namespace glomix {
namespace {

// The controls the keyboard focus reaches that have no accessible name, by object name and class.
std::vector<std::string> Unnamed(QWidget& dialog) {
  NameControlsForScreenReaders(dialog);
  std::vector<std::string> unnamed;
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    const bool qtsOwnPart = w->objectName().startsWith("qt_");  // a spin box's edit field
    if ((w->focusPolicy() & Qt::TabFocus) && w->accessibleName().isEmpty() && !qtsOwnPart) {
      unnamed.push_back(w->objectName().toStdString() + " (" + w->metaObject()->className() + ")");
    }
  }
  return unnamed;
}

TEST(AccessibleNames, EveryDialogsControlsAreNamed) {
  const auto demo = std::filesystem::path(testing::GlomixBinary()).parent_path() / "games" / "demo";
  ASSERT_TRUE(std::filesystem::exists(demo / "gz_data.gmz")) << demo;
  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 form(host, demo);
  host.Attach(&form);
  form.FormCreate();

  form.SettingsDialog.FormShow();
  SettingsDialogForm settings(form.SettingsDialog, nullptr);
  EXPECT_EQ(Unnamed(settings), std::vector<std::string>{});
  // A slider is named by the label beside it, a spin box by the one before it.
  EXPECT_EQ(settings.Control("TrackBar4")->accessibleName(), "BGM");
  EXPECT_EQ(settings.Control("CSpinEdit1")->accessibleName(), QString::fromUtf8("フォントサイズ"));
  // Without a speech service the self-voicing switch says so and cannot be turned on.
  EXPECT_FALSE(settings.Control("CheckBox18")->isEnabled());
  EXPECT_TRUE(settings.Control("CheckBox18")->accessibleName().contains(QString::fromUtf8("ありません")));

  NameDialogForm names(form.NameDialog, nullptr);
  EXPECT_EQ(Unnamed(names), std::vector<std::string>{});
  form.SaveList.Open(true);
  SaveDialogForm saves(form.SaveList, nullptr);
  EXPECT_EQ(Unnamed(saves), std::vector<std::string>{});
  SlotNameDialogForm slotName(form.Recollection.SlotNameDialog, nullptr);
  EXPECT_EQ(Unnamed(slotName), std::vector<std::string>{});
  TForm5 selectorDialog;
  selectorDialog.FormShow({"STITLE", "MAIN"});
  ScriptSelectorForm selector(selectorDialog, nullptr);
  EXPECT_EQ(Unnamed(selector), std::vector<std::string>{});
  // The developer tools' windows.
  ScriptEditorForm editor(form.ScriptEditor, nullptr);
  EXPECT_EQ(Unnamed(editor), std::vector<std::string>{});
  VariableEditorForm variables(form.VariableEditor, nullptr);
  EXPECT_EQ(Unnamed(variables), std::vector<std::string>{});
  TForm7 editLogDialog{[] { return Host::DateTime{2026, 12, 14, 9, 5, 7}; }, "yu"};
  EditLogForm editLog(editLogDialog, nullptr);
  EXPECT_EQ(Unnamed(editLog), std::vector<std::string>{});
}

}  // namespace
}  // namespace glomix
