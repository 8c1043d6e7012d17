#include "platform/qt/forms/accessible_names.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace glomix {
namespace {

QString Clean(QString text) { return text.remove('&').trimmed(); }

// The layout that holds `w` directly, searched from its parent's top layout down.
QLayout* HoldingLayout(QLayout* layout, QWidget* w) {
  if (!layout) return nullptr;
  if (layout->indexOf(w) >= 0) return layout;
  for (int i = 0; i < layout->count(); ++i) {
    if (QLayout* found = HoldingLayout(layout->itemAt(i)->layout(), w)) return found;
  }
  return nullptr;
}

// The caption of a label, or of a button standing where a label would (the settings' "ボイス").
QString LabelText(QLayoutItem* item) {
  QWidget* w = item ? item->widget() : nullptr;
  if (auto* label = qobject_cast<QLabel*>(w)) return Clean(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return Clean(button->text());
  return {};
}

// The text of the label beside `w`: left of it in its grid row, or before it in its row or column.
QString LabelBeside(QWidget* w) {
  QWidget* parent = w->parentWidget();
  QLayout* layout = parent ? HoldingLayout(parent->layout(), w) : nullptr;
  if (!layout) return {};
  const int index = layout->indexOf(w);
  if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    for (int c = column - 1; c >= 0; --c) {
      if (QString text = LabelText(grid->itemAtPosition(row, c)); !text.isEmpty()) return text;
    }
    return {};
  }
  for (int i = index - 1; i >= 0; --i) {
    if (QString text = LabelText(layout->itemAt(i)); !text.isEmpty()) return text;
  }
  return {};
}

QString GroupTitle(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (auto* group = qobject_cast<QGroupBox*>(p)) return Clean(group->title());
  }
  return {};
}

}  // namespace

void NameControlsForScreenReaders(QWidget& dialog) {
  QHash<QWidget*, QString> buddies;
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->buddy()) buddies[label->buddy()] = Clean(label->text());
  }
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    // Qt's own parts of a control (a spin box's edit field) are reached through their owner.
    if (!w->accessibleName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    QString name;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) name = Clean(button->text());
    else if (auto* group = qobject_cast<QGroupBox*>(w)) name = Clean(group->title());
    else if (qobject_cast<QTabBar*>(w) || qobject_cast<QTabWidget*>(w)) name = Clean(dialog.windowTitle());
    else if (!(w->focusPolicy() & Qt::TabFocus)) continue;  // not a control the focus reaches
    if (name.isEmpty()) name = buddies.value(w);
    if (name.isEmpty()) name = LabelBeside(w);
    if (name.isEmpty()) name = GroupTitle(w);
    if (!name.isEmpty()) w->setAccessibleName(name);
  }
}

}  // namespace glomix
