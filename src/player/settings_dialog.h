#pragma once
// The settings dialog (TForm11, "設定"): the player's settings on five tabs (system, sound, text,
// licence, presets). Every change is stored at once and most also reach the running engine; the
// screen mode, graphics mode and typing speed take effect when the opener applies the display
// settings after the dialog closed. The window itself belongs to the host, which shows this state
// modally and moves its controls through Change and the buttons' handlers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glomix {

class TForm1;

inline constexpr const char* kSettingsDialogCaption = "\x90\xDD\x92\xE8";  // 設定

// The controls that hold one number, by their names on the form. The three preset groups are
// RadioGroup8-10; TrackBar10 is the auto level.
enum class SettingsControl {
  // "システム設定"
  RadioGroup6, RadioGroup4, RadioGroup5, RadioGroup1, RadioGroup2, RadioGroup3,
  CheckBox1, CheckBox2, CheckBox6, CheckBox15, CheckBox17, TrackBar10,
  // "音設定"
  CheckBox13, CheckBox3, CheckBox4, CheckBox14, TrackBar1, TrackBar4, TrackBar2, TrackBar3,
  CheckBox7, CheckBox8, CheckBox9, CheckBox10, CheckBox11, CheckBox12,
  // "テキスト設定"
  CheckBox5, CSpinEdit1, RadioGroup7, TrackBar5, TrackBar6, TrackBar7, TrackBar8, TrackBar9,
  // presets
  RadioGroup8, RadioGroup9, RadioGroup10,
  // "システム設定": self-voicing ("読み上げ")
  CheckBox18,
  Count
};
inline constexpr int kSettingsControlCount = static_cast<int>(SettingsControl::Count);

struct SettingsControlInfo {
  const char* control;  // "RadioGroup6"
  const char* setting;  // the stored value it shows ("SMode"); "MasterVolume", "AutoLevel" are not stored
  int32_t low, high;    // the control's range; a change is clamped to it
  unsigned effects;     // what a change does besides moving the control (SettingsEffect bits)
};
namespace SettingsEffect {
constexpr unsigned Store = 1, Engine = 2, RestartMusic = 4, ApplyVolumes = 8, RebuildGlyphs = 16,
                   Changed = 32, Preview = 64, WhileInactive = 128;
}
const SettingsControlInfo& ControlInfo(SettingsControl c);
// The control that shows a setting (names compare without letter case); false when none does.
bool FindSettingsControl(std::string_view setting, SettingsControl* c);

// The font families of the system that can show Japanese text, as Shift-JIS names: vertical
// ("@") families, names that Shift-JIS cannot hold and names too long to store are left out.
// Sorted, each once.
std::vector<std::string> JapaneseFontFamilies();

// The text-speed preview: a sample line typed as the game types it (one character an idle pass)
// or shown whole (Delay other than 0), held for the auto wait of `autoLevel` and typed again.
// How many of its `chars` characters show `elapsedMs` after the first was typed.
int PreviewVisibleChars(int32_t delay, int32_t autoLevel, int chars, uint32_t elapsedMs);
inline constexpr const char* kPreviewLine =
    "\x82\xB1\x82\xEA\x82\xCD\x95\xB6\x8E\x9A\x95\x5C\x8E\xA6\x91\xAC\x93\x78\x82\xCC\x8C\xA9\x96\x7B"
    "\x82\xC5\x82\xB7\x81\x42";  // これは文字表示速度の見本です。

class TForm11 {
 public:
  explicit TForm11(TForm1& form) : form_(form) {}

  bool IsOpen() const { return open_; }
  bool Active() const { return active_; }
  // Fills every control from the stored settings (the engine's values as defaults), builds the
  // font list and clears the engine's settings-changed flag; the dialog then acts on changes.
  void FormShow();
  int32_t Value(SettingsControl c) const { return values_[static_cast<int>(c)]; }
  // The player moved a control: clamped to its range, then stored and applied as the control's
  // effects say. Before the first showing only the store-only groups act.
  void Change(SettingsControl c, int32_t value);
  // CheckBox17 ("簡易設定を使わない") shows only when the game has a configuration screen.
  bool ConfigModeShown() const;
  // False when the desktop has no speech service: the self-voicing switch says so.
  bool SelfVoicingAvailable() const;

  // ComboBox1: the font list and the chosen name (Shift-JIS); -1 when the name is not listed.
  const std::vector<std::string>& FontList() const { return fonts_; }
  const std::string& FontName() const { return fontName_; }
  int FontIndex() const;
  // False, changing nothing, while the dialog is not active or for a name longer than a family
  // name can be.
  bool ComboBox1Change(const std::string& nameSjis);

  void Button1Click();  // "ボイス": the test voice
  void Button3Click();  // "Default": the window colour and opacity from the game's configuration
  void Button2Click();  // "閉じる"

  // The preview line as it shows `elapsedMs` after it began (Shift-JIS).
  std::string PreviewText(uint32_t elapsedMs) const;

  // A change given as text, by setting name: "FONTSIZE" "30", "FontName" (UTF-8), or the buttons
  // "Default" and "Voice" without a value. False with the reason in `problem` when it is refused.
  bool ChangeByName(std::string_view setting, std::string_view valueUtf8, std::string* problem);

 private:
  int32_t* EngineValue(SettingsControl c);
  void RebuildGlyphs();

  TForm1& form_;
  bool open_ = false;
  bool active_ = false;
  std::array<int32_t, kSettingsControlCount> values_{};
  std::vector<std::string> fonts_;
  std::string fontName_;
};

}  // namespace glomix
