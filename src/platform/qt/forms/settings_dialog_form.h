#pragma once
// The settings dialog's window: tabs of radio groups, check boxes, track bars, the font list and
// the text-speed preview over TForm11. Every control hands its change to TForm11, then all
// controls show TForm11's values again (a clamped size, the colour defaults).
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <vector>

#include "player/settings_dialog.h"

class QComboBox;
class QLabel;
class QTabWidget;
class QWidget;
class QBoxLayout;

namespace glomix {

class SettingsDialogForm : public QDialog {
  Q_OBJECT
 public:
  SettingsDialogForm(TForm11& dialog, QWidget* parent);
  // The widget of a control by its name on the form ("CSpinEdit1", "TrackBar1", "ComboBox1").
  QWidget* Control(const char* name) const;

 private:
  QWidget* SystemTab();
  QWidget* SoundTab();
  QWidget* TextTab();
  QWidget* LicenceTab();
  QWidget* PresetTab();
  QWidget* RadioGroup(SettingsControl c, const QString& title, const QStringList& items);
  QWidget* CheckBox(SettingsControl c, const QString& caption);
  QWidget* TrackBar(SettingsControl c, Qt::Orientation orientation);
  void Changed(SettingsControl c, int value);
  void ShowValues();
  void ShowPreview();

  TForm11& dialog_;
  std::vector<std::function<void()>> show_;  // each puts one control's value on screen
  QComboBox* fonts_ = nullptr;
  QLabel* colour_ = nullptr;   // Image1
  QLabel* preview_ = nullptr;  // the text-speed preview line
  QTimer previewTimer_;
  QElapsedTimer previewClock_;
};

}  // namespace glomix
