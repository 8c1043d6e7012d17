/*
 * Lays out TForm11's settings on five Qt tabs and keeps them in step with TForm11's values. The
 * RadioGroup, CheckBox and TrackBar builders, and the font and size controls, send each change to
 * Changed or a TForm11 call and add a refresh closure to show_. ShowValues runs all the closures
 * under signal blockers, so redrawing never calls Changed again. Most changes go through TForm11
 * and then redraw the whole dialog, so a setting that moves others shows them at once. A 20 ms
 * timer redraws the preview line from PreviewText, using the time since previewClock_ last
 * restarted.
 */
#include "platform/qt/forms/settings_dialog_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/text_encoding.h"

namespace glomix {
namespace {
using C = SettingsControl;
QString FromSjis(const std::string& sjis) { return QString::fromStdString(SjisToUtf8(sjis)); }
// 20 ms gives about 50 preview redraws a second.
constexpr int kPreviewFrameMs = 20;
}  // namespace

// With CustomizeWindowHint, the border has only the hints listed: a title and a close box.
SettingsDialogForm::SettingsDialogForm(TForm11& dialog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialog_(dialog) {
  setObjectName("TForm11");
  setWindowTitle(FromSjis(kSettingsDialogCaption));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName("PageControl1");
  tabs->addTab(SystemTab(), QString::fromUtf8("システム設定"));
  tabs->addTab(SoundTab(), QString::fromUtf8("音設定"));
  tabs->addTab(TextTab(), QString::fromUtf8("テキスト設定"));
  tabs->addTab(LicenceTab(), QString::fromUtf8("著作権表示"));
  tabs->addTab(PresetTab(), QString::fromUtf8("プリセット"));
  layout->addWidget(tabs);
  auto* close = new QPushButton(QString::fromUtf8("閉じる"), this);
  close->setObjectName("Button2");
  connect(close, &QPushButton::clicked, this, [this] {
    dialog_.Button2Click();
    accept();
  });
  layout->addWidget(close, 0, Qt::AlignRight);
  // The tabs have filled show_ by now, and SystemTab has made preview_, so both the values and the
  // first preview can be drawn.
  ShowValues();
  previewClock_.start();
  previewTimer_.setInterval(kPreviewFrameMs);
  connect(&previewTimer_, &QTimer::timeout, this, &SettingsDialogForm::ShowPreview);
  previewTimer_.start();
  ShowPreview();
}

QWidget* SettingsDialogForm::Control(const char* name) const {
  // Object names come from ControlInfo(c).control or are set by hand. findChild returns null when
  // no child has the name.
  return findChild<QWidget*>(QString::fromLatin1(name));
}

void SettingsDialogForm::Changed(SettingsControl c, int value) {
  dialog_.Change(c, value);
  // The text speed group and the auto speed bar restart the preview clock, so the preview line
  // replays from its start at the new speed.
  if (c == C::RadioGroup5 || c == C::TrackBar10) previewClock_.restart();
  ShowValues();
}

void SettingsDialogForm::ShowValues() {
  for (const auto& show : show_) show();
  const auto level = [&](C c) { return dialog_.Value(c); };
  // The swatch takes its colour from the R, G and B bars (TrackBar5 to 7), so values 255, 128, 0
  // give rgb(255, 128, 0). The transparency bar plays no part.
  colour_->setStyleSheet(QString("background-color: rgb(%1, %2, %3);")
                             .arg(level(C::TrackBar5)).arg(level(C::TrackBar6)).arg(level(C::TrackBar7)));
  // The preview line shows the chosen face, size and weight (in points, as the game's text).
  QFont face(FromSjis(dialog_.FontName()));
  face.setPointSize(level(C::CSpinEdit1));
  face.setBold(level(C::CheckBox5) != 0);
  preview_->setFont(face);
  // The height follows the chosen font, plus 4 pixels, so the line always fits one row of the
  // preview text.
  preview_->setFixedHeight(QFontMetrics(face).height() + 4);
}

void SettingsDialogForm::ShowPreview() {
  // elapsed() counts milliseconds since previewClock_ last started.
  preview_->setText(FromSjis(dialog_.PreviewText(static_cast<uint32_t>(previewClock_.elapsed()))));
}

// Each button's id is its index in items, and the value TForm11 stores is that index.
QWidget* SettingsDialogForm::RadioGroup(SettingsControl c, const QString& title, const QStringList& items) {
  auto* box = new QGroupBox(title);
  box->setObjectName(ControlInfo(c).control);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], box);
    group->addButton(button, i);
    layout->addWidget(button);
  }
  connect(group, &QButtonGroup::idClicked, this, [this, c](int id) { Changed(c, id); });
  show_.push_back([this, c, group] {
    // A value with no item (the borderless screen mode) shows no item chosen.
    const QSignalBlocker block(group);
    // button() gives null when no button has that id. An exclusive group will not uncheck its last
    // checked button, so exclusivity is off while every button is set.
    QAbstractButton* chosen = group->button(dialog_.Value(c));
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(b == chosen);
    group->setExclusive(true);
  });
  return box;
}

QWidget* SettingsDialogForm::CheckBox(SettingsControl c, const QString& caption) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(ControlInfo(c).control);
  // A check box stores 1 when checked and 0 when not, and it shows checked for any non-zero value.
  connect(box, &QCheckBox::toggled, this, [this, c](bool on) { Changed(c, on ? 1 : 0); });
  show_.push_back([this, c, box] {
    const QSignalBlocker block(box);
    box->setChecked(dialog_.Value(c) != 0);
  });
  return box;
}

QWidget* SettingsDialogForm::TrackBar(SettingsControl c, Qt::Orientation orientation) {
  auto* bar = new QSlider(orientation);
  bar->setObjectName(ControlInfo(c).control);
  // The range comes from ControlInfo, so TForm11 sets each bar's limits.
  bar->setRange(ControlInfo(c).low, ControlInfo(c).high);  // vertical bars: larger values higher
  connect(bar, &QSlider::valueChanged, this, [this, c](int v) { Changed(c, v); });
  show_.push_back([this, c, bar] {
    const QSignalBlocker block(bar);
    bar->setValue(dialog_.Value(c));
  });
  return bar;
}

QWidget* SettingsDialogForm::SystemTab() {
  auto* tab = new QWidget;
  auto* rows = new QVBoxLayout(tab);
  auto* columns = new QHBoxLayout;
  rows->addLayout(columns);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right);
  left->addWidget(RadioGroup(C::RadioGroup6, QString::fromUtf8("スクリーンモード"),
                             {QString::fromUtf8("ウィンドウ"), QString::fromUtf8("全画面")}));
  left->addWidget(RadioGroup(C::RadioGroup4, QString::fromUtf8("グラフィック表示"),
                             {QString::fromUtf8("通常"), QString::fromUtf8("高速")}));
  left->addWidget(RadioGroup(C::RadioGroup5, QString::fromUtf8("文字表示速度"),
                             {QString::fromUtf8("通常"), QString::fromUtf8("高速")}));
  auto* autoRow = new QHBoxLayout;
  autoRow->addWidget(new QLabel(QString::fromUtf8("オート速度")));
  autoRow->addWidget(TrackBar(C::TrackBar10, Qt::Horizontal));
  left->addLayout(autoRow);
  left->addStretch();
  right->addWidget(RadioGroup(C::RadioGroup1, QString::fromUtf8("右クリック割り当て"),
                              {QString::fromUtf8("メニュー"), QString::fromUtf8("枠消し"), QString::fromUtf8("スキップ"),
                               QString::fromUtf8("オート"), QString::fromUtf8("パニック")}));
  right->addWidget(RadioGroup(C::RadioGroup2, QString::fromUtf8("ホイール割り当て"),
                              {QString::fromUtf8("シーン巻き戻し"), QString::fromUtf8("バックログ")}));
  right->addWidget(RadioGroup(C::RadioGroup3, QString::fromUtf8("Ctrl Shift"),
                              {QString::fromUtf8("Ctrl-スキップ Shift-オート"),
                               QString::fromUtf8("Ctrl-オート Shift-スキップ")}));
  right->addWidget(CheckBox(C::CheckBox1, QString::fromUtf8("未読でスキップ等を止める")));
  right->addWidget(CheckBox(C::CheckBox2, QString::fromUtf8("選択時にスキップ等を解除")));
  right->addWidget(CheckBox(C::CheckBox6, QString::fromUtf8("メモリ使用を節約する（推奨しません）")));
  right->addWidget(CheckBox(C::CheckBox15, QString::fromUtf8("スキップ時、揺らし等を抑制")));
  QWidget* configMode = CheckBox(C::CheckBox17, QString::fromUtf8("簡易設定を使わない"));
  // The option is shown only when TForm11 asks for it, but it is built, and refreshed, either way.
  configMode->setVisible(dialog_.ConfigModeShown());
  right->addWidget(configMode);
  // Self-voicing: without a speech service the switch stays off and says why.
  const bool speech = dialog_.SelfVoicingAvailable();
  QWidget* voicing = CheckBox(C::CheckBox18, QString::fromUtf8(speech ? "読み上げ (R)" : "読み上げ (R)：音声合成サービスがありません"));
  // Without a speech service the box is disabled, and its caption gives the reason.
  voicing->setEnabled(speech);
  right->addWidget(voicing);
  right->addStretch();
  // The preview line spans the tab; its growing text never resizes the dialog.
  preview_ = new QLabel;
  preview_->setObjectName("PreviewLine");
  preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  rows->addWidget(preview_);
  return tab;
}

QWidget* SettingsDialogForm::SoundTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  auto* switches = new QHBoxLayout;
  switches->addWidget(CheckBox(C::CheckBox13, QString::fromUtf8("BGM")));
  switches->addWidget(CheckBox(C::CheckBox3, QString::fromUtf8("ボイス")));
  QWidget* maleVoices = CheckBox(C::CheckBox4, QString::fromUtf8("男声"));
  // The hidden box still gets its refresh closure and object name, so it follows TForm11's value
  // and Control can find it.
  maleVoices->setVisible(false);
  switches->addWidget(maleVoices);
  switches->addWidget(CheckBox(C::CheckBox14, QString::fromUtf8("効果音")));
  layout->addLayout(switches);
  auto* volumes = new QGridLayout;
  volumes->addWidget(new QLabel("-"), 0, 1, Qt::AlignLeft);
  volumes->addWidget(new QLabel("+"), 0, 1, Qt::AlignRight);
  volumes->addWidget(new QLabel(QString::fromUtf8("全体音量")), 1, 0);
  volumes->addWidget(TrackBar(C::TrackBar1, Qt::Horizontal), 1, 1);
  volumes->addWidget(new QLabel(QString::fromUtf8("BGM")), 2, 0);
  volumes->addWidget(TrackBar(C::TrackBar4, Qt::Horizontal), 2, 1);
  auto* voice = new QPushButton(QString::fromUtf8("ボイス"));
  voice->setObjectName("Button1");
  voice->setAutoDefault(false);
  // The voice button calls TForm11 without a redraw, since none of the values shown here changes.
  connect(voice, &QPushButton::clicked, this, [this] { dialog_.Button1Click(); });
  volumes->addWidget(voice, 3, 0);
  volumes->addWidget(TrackBar(C::TrackBar2, Qt::Horizontal), 3, 1);
  volumes->addWidget(new QLabel(QString::fromUtf8("効果音等")), 4, 0);
  volumes->addWidget(TrackBar(C::TrackBar3, Qt::Horizontal), 4, 1);
  layout->addLayout(volumes);
  auto* categories = new QGroupBox(QString::fromUtf8("効果音詳細設定"));
  auto* categoryRow = new QHBoxLayout(categories);
  const C boxes[] = {C::CheckBox7, C::CheckBox8, C::CheckBox9, C::CheckBox10, C::CheckBox11};
  // The five category boxes are labelled from 0 to 4, after k.
  for (int k = 0; k < 5; ++k) {
    categoryRow->addWidget(CheckBox(boxes[k], QString::fromUtf8("効果音%1").arg(k)));
  }
  layout->addWidget(categories);
  layout->addWidget(CheckBox(C::CheckBox12, QString::fromUtf8("クリックで音声再生を止めない")));
  layout->addStretch();
  return tab;
}

QWidget* SettingsDialogForm::TextTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(new QLabel(QString::fromUtf8("フォント指定(※)")));
  fonts_ = new QComboBox;
  fonts_->setObjectName("ComboBox1");
  for (const std::string& name : dialog_.FontList()) fonts_->addItem(FromSjis(name));
  // activated fires only for the player's choice, not for setCurrentIndex. The index is checked
  // against FontList, whose order matches the items added above.
  connect(fonts_, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(dialog_.FontList().size())) return;
    dialog_.ComboBox1Change(dialog_.FontList()[static_cast<size_t>(index)]);
    ShowValues();
  });
  show_.push_back([this] {
    const QSignalBlocker block(fonts_);
    // FontIndex must follow the FontList order used to fill the box.
    fonts_->setCurrentIndex(dialog_.FontIndex());
  });
  fontRow->addWidget(fonts_, 1);
  fontRow->addWidget(CheckBox(C::CheckBox5, QString::fromUtf8("太字")));
  layout->addLayout(fontRow);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(new QLabel(QString::fromUtf8("フォントサイズ")));
  auto* size = new QSpinBox;
  size->setObjectName("CSpinEdit1");
  // The size box takes its limits from ControlInfo, like the bars, and is refreshed through show_.
  size->setRange(ControlInfo(C::CSpinEdit1).low, ControlInfo(C::CSpinEdit1).high);
  connect(size, &QSpinBox::valueChanged, this, [this](int v) { Changed(C::CSpinEdit1, v); });
  show_.push_back([this, size] {
    const QSignalBlocker block(size);
    size->setValue(dialog_.Value(C::CSpinEdit1));
  });
  sizeRow->addWidget(size);
  sizeRow->addStretch();
  layout->addLayout(sizeRow);
  layout->addWidget(RadioGroup(C::RadioGroup7, QString::fromUtf8("フォント描画方法"),
                               {QString::fromUtf8("アンチ処理あり（※）"), QString::fromUtf8("アンチ処理なし")}));
  auto* colours = new QGridLayout;
  colours->addWidget(new QLabel(QString::fromUtf8("R       G       B        透過")), 0, 0, 1, 4);
  const C bars[] = {C::TrackBar5, C::TrackBar6, C::TrackBar7, C::TrackBar8};
  // One label stands over the four bars, so each is named for screen readers here.
  const char* const barNames[] = {"文字窓の色 R", "文字窓の色 G", "文字窓の色 B", "文字窓の透過"};
  // Each colour bar is given a name of its own, since one shared caption stands over all four.
  for (int i = 0; i < 4; ++i) {
    QWidget* bar = TrackBar(bars[i], Qt::Vertical);
    bar->setAccessibleName(QString::fromUtf8(barNames[i]));
    colours->addWidget(bar, 1, i);
  }
  colour_ = new QLabel;
  colour_->setObjectName("Image1");
  colour_->setFixedSize(48, 48);
  colours->addWidget(colour_, 1, 4);
  auto* defaults = new QPushButton("Default");
  defaults->setObjectName("Button3");
  defaults->setAutoDefault(false);
  // Default resets values in TForm11, and the whole dialog is redrawn from them.
  connect(defaults, &QPushButton::clicked, this, [this] {
    dialog_.Button3Click();
    ShowValues();
  });
  colours->addWidget(defaults, 1, 5, Qt::AlignBottom);
  auto* novel = new QGroupBox(QString::fromUtf8("ノベルモード透過"));
  auto* novelRow = new QHBoxLayout(novel);
  novelRow->addWidget(TrackBar(C::TrackBar9, Qt::Vertical));
  // The novel-mode bar is built but hidden, and it still follows TForm11's value.
  novel->setVisible(false);
  colours->addWidget(novel, 1, 6);
  layout->addLayout(colours);
  layout->addWidget(new QLabel(QString::fromUtf8("※. 問題が生ずる場合、readme.txt をご確認ください。")));
  return tab;
}

QWidget* SettingsDialogForm::LicenceTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  // Fixed text with no link to TForm11 and nothing to refresh.
  layout->addWidget(new QLabel("Ogg Vorbis audio decoding: libvorbis, libvorbisfile and libogg"));
  auto* notice = new QLabel(
      "Copyright (c) 2002-2020 Xiph.org Foundation\n"
      "Redistribution and use in source and binary forms, with or without modification, are\n"
      "permitted under the BSD-style licence of the Xiph.org Foundation.");
  layout->addWidget(notice);
  layout->addStretch();
  return tab;
}

QWidget* SettingsDialogForm::PresetTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  // The three branch groups share the same three choices: show the choice, result A or result B,
  // stored as 0, 1 or 2.
  const C groups[] = {C::RadioGroup8, C::RadioGroup9, C::RadioGroup10};
  for (int n = 0; n < 3; ++n) {
    layout->addWidget(RadioGroup(groups[n], QString::fromUtf8("分岐%1").arg(n + 1),
                                 {QString::fromUtf8("選択肢を表示"), QString::fromUtf8("結果Ａ"),
                                  QString::fromUtf8("結果Ｂ")}));
  }
  layout->addStretch();
  return tab;
}

}  // namespace glomix
