/*
 * Backs the settings dialog as plain state: a table ties each control to its stored setting, its
 * range and a set of effect bits. Change reads those bits to decide whether a new value is written
 * to the user store, copied into the engine's live settings, or also restarts music, applies
 * volumes, rebuilds glyphs and raises the settings-changed flag. FormShow must run first: it loads
 * values_ from the engine (and, for three deferred choices, from the store), builds the Japanese
 * font list through fontconfig and sets active_, without which Change only keeps values for the
 * store-only controls. ChangeByName routes textual requests into the same paths, and the preview
 * helpers work out how much of the sample line the typing-speed settings show at a given moment.
 */
#include "player/settings_dialog.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "app/form1.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

using namespace SettingsEffect;
// The only rows with WhileInactive: Change lets these write to the store even before FormShow has
// made the dialog active, and they carry no Engine bit.
constexpr unsigned kStoreOnly = Store | WhileInactive;
// A plain switch: stored, and copied into the engine's live settings through EngineValue.
constexpr unsigned kSwitch = Store | Engine;
// Volume sliders also make Change call ApplyVolumes, after the engine copy has been written.
constexpr unsigned kVolume = Store | Engine | ApplyVolumes;
// Font controls also rebuild the text font and glyph cache and raise the settings-changed flag.
constexpr unsigned kFont = Store | Engine | RebuildGlyphs | Changed;
// Window colour and opacity: stored, copied to the engine and flagged as changed, with no glyph
// rebuild.
constexpr unsigned kWindow = Store | Engine | Changed;

// In the order of SettingsControl.
constexpr SettingsControlInfo kControls[] = {
    {"RadioGroup6", "SMode", 0, 1, kStoreOnly},
    {"RadioGroup4", "GMode", 0, 1, kStoreOnly},
    {"RadioGroup5", "Delay", 0, 1, kStoreOnly},
    {"RadioGroup1", "RC_MODE", 0, 4, kSwitch},
    {"RadioGroup2", "WHEEL_MODE", 0, 1, kSwitch},
    {"RadioGroup3", "CS_SWAP", 0, 1, kSwitch},
    {"CheckBox1", "Seen", 0, 1, kSwitch},
    {"CheckBox2", "BreakonSelect", 0, 1, kSwitch},
    {"CheckBox6", "MemorySaveMode", 0, 1, kSwitch},
    {"CheckBox15", "EFX_CUT", 0, 1, kSwitch},
    {"CheckBox17", "CONFIG_MODE", 0, 1, kSwitch},
    {"TrackBar10", "AutoLevel", 1, 10, Engine},
    {"CheckBox13", "BGM_ENA", 0, 1, kSwitch | RestartMusic},
    {"CheckBox3", "CV1", 0, 1, kSwitch},
    {"CheckBox4", "CV2", 0, 1, kSwitch},
    {"CheckBox14", "SE_ENA", 0, 1, kSwitch},
    {"TrackBar1", "MasterVolume", -3000, 0, Engine | ApplyVolumes},
    {"TrackBar4", "Vol3", -3000, 0, kVolume},
    {"TrackBar2", "Vol1", -3000, 0, kVolume},
    {"TrackBar3", "Vol2", -3000, 0, kVolume},
    {"CheckBox7", "SE0", 0, 1, kSwitch},
    {"CheckBox8", "SE1", 0, 1, kSwitch},
    {"CheckBox9", "SE2", 0, 1, kSwitch},
    {"CheckBox10", "SE3", 0, 1, kSwitch},
    {"CheckBox11", "SE4", 0, 1, kSwitch},
    {"CheckBox12", "CV_THROUGH", 0, 1, kSwitch},
    {"CheckBox5", "FONTBold", 0, 1, kFont},
    {"CSpinEdit1", "FONTSIZE", 18, 23, kFont},
    {"RadioGroup7", "FONTAA", 0, 1, kFont},
    {"TrackBar5", "TXBG_R", 0, 255, kWindow},
    {"TrackBar6", "TXBG_G", 0, 255, kWindow},
    {"TrackBar7", "TXBG_B", 0, 255, kWindow},
    {"TrackBar8", "TXBG_A", 0, 255, kWindow},
    {"TrackBar9", "TXBG_A2", 0, 255, kWindow},
    {"RadioGroup8", "GV06", 0, 2, kSwitch},
    {"RadioGroup9", "GV07", 0, 2, kSwitch},
    {"RadioGroup10", "GV08", 0, 2, kSwitch},
    {"CheckBox18", "SelfVoicing", 0, 1, kSwitch},
};
// Rows are indexed by the SettingsControl value, so the table must hold exactly one row per
// enumerator, in enum order.
static_assert(std::size(kControls) == kSettingsControlCount);

constexpr int kPreviewPassMs = 20;  // one character an idle pass
// Engine tick length, used to turn the auto-mode wait from ticks into milliseconds.
constexpr int kTickMs = 55;

// Whole-string comparison ignoring ASCII letter case: the length check first means strncasecmp
// compares every byte, so a name never matches a longer name it begins.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// c must be a real control, not Count, since it indexes the table directly.
const SettingsControlInfo& ControlInfo(SettingsControl c) { return kControls[static_cast<int>(c)]; }

// Linear search over the table by stored-setting name, first match wins; *c is written only on
// success.
bool FindSettingsControl(std::string_view setting, SettingsControl* c) {
  for (int i = 0; i < kSettingsControlCount; ++i) {
    if (SameName(kControls[i].setting, setting)) {
      *c = static_cast<SettingsControl>(i);
      return true;
    }
  }
  return false;
}

// Families are chosen by the languages their glyphs cover, not by how their names are spelt:
// many Japanese families are known by ASCII names only ("Noto Sans CJK JP"), and a name in
// Japanese says nothing about the glyphs behind it.
std::vector<std::string> JapaneseFontFamilies() {
  std::vector<std::string> names;
  // Without a usable fontconfig the list is empty, and FormShow then offers only the name in use.
  if (!FcInit()) return names;
  FcPattern* pattern = FcPatternCreate();
  FcLangSet* japanese = FcLangSetCreate();
  // A pattern whose language set holds "ja" makes FcFontList return only fonts whose coverage
  // includes Japanese.
  FcLangSetAdd(japanese, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pattern, FC_LANG, japanese);
  // Only family names and their language tags are requested; the two lists are parallel, so entry
  // n of FC_FAMILYLANG tags family name n.
  FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, wanted);
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    // A family may carry its name in several languages: the Japanese one where there is one.
    FcChar8* family = nullptr;
    // Fonts without a family name are skipped; otherwise family starts as the first listed name,
    // the fallback when no Japanese name exists.
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
    FcChar8* lang = nullptr;
    for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILYLANG, n, &lang) == FcResultMatch; ++n) {
      FcChar8* named = nullptr;
      // Takes the family name at the same index as the first "ja" language tag.
      if (std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0 &&
          FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &named) == FcResultMatch) {
        family = named;
        break;
      }
    }
    const char* utf8 = reinterpret_cast<const char*>(family);
    std::string sjis;
    // Vertical families start with '@'; names that do not convert exactly, convert to nothing or
    // exceed the stored family-name limit are dropped.
    if (utf8[0] == '@' || !Utf8ToSjisExact(utf8, &sjis) || sjis.empty() || !FitsFontFamilyName(sjis)) continue;
    names.push_back(std::move(sjis));
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(wanted);
  FcLangSetDestroy(japanese);
  FcPatternDestroy(pattern);
  // Each face of a family is listed separately, so sorting and removing adjacent duplicates leaves
  // each family once, in byte order of the Shift-JIS names.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

int PreviewVisibleChars(int32_t delay, int32_t autoLevel, int chars, uint32_t elapsedMs) {
  // An empty line shows nothing, whatever the settings.
  if (chars <= 0) return 0;
  const int level = std::clamp(autoLevel, 1, 10);
  // The wait after a line in auto mode, in 55 ms ticks, as the engine counts it.
  const uint32_t hold = static_cast<uint32_t>(chars / (22 - level) + 2 * level + 2) * kTickMs;
  // The hold is only used for typed previews; a non-zero Delay shows the whole line at once.
  if (delay != 0) return chars;
  const uint32_t typing = static_cast<uint32_t>(chars) * kPreviewPassMs;
  // One cycle is typing then holding, repeated. For 15 characters at level 5: hold = (15 / 17 + 10
  // + 2) * 55 = 660 ms, typing = 300 ms, cycle 960 ms; at 100 ms 6 characters show, at 500 ms all
  // 15, at 1000 ms the cycle restarts with 3.
  const uint32_t t = elapsedMs % (typing + hold);
  // The +1 makes the first character visible at time zero.
  return std::min(chars, static_cast<int>(t / kPreviewPassMs) + 1);
}

std::string TForm11::PreviewText(uint32_t elapsedMs) const {
  const std::string_view line(kPreviewLine);
  // The sample line is treated as two bytes per character, so the count is half the byte length
  // and a prefix of shown characters is shown * 2 bytes.
  const int chars = static_cast<int>(line.size() / 2);
  const int shown = PreviewVisibleChars(Value(SettingsControl::RadioGroup5),
                                        Value(SettingsControl::TrackBar10), chars, elapsedMs);
  return std::string(line.substr(0, static_cast<size_t>(shown) * 2));
}

// The engine's own copy of a control's setting; nullptr for the values the engine does not keep
// as a plain setting (the screen mode, graphics mode and typing speed are read again after closing).
int32_t* TForm11::EngineValue(SettingsControl c) {
  UserSettings& s = form_.Settings;
  using C = SettingsControl;
  switch (c) {
    case C::RadioGroup1: return &s.RC_MODE;
    case C::RadioGroup2: return &s.WHEEL_MODE;
    case C::RadioGroup3: return &s.CS_SWAP;
    case C::CheckBox1: return &s.Seen;
    case C::CheckBox2: return &s.BreakonSelect;
    case C::CheckBox6: return &s.MemorySaveMode;
    case C::CheckBox15: return &s.EFX_CUT;
    case C::CheckBox17: return &s.CONFIG_MODE;
    case C::CheckBox13: return &s.BGM_ENA;
    case C::CheckBox3: return &s.CV1;
    case C::CheckBox4: return &s.CV2;
    case C::CheckBox14: return &s.SE_ENA;
    case C::TrackBar4: return &s.Vol[2];
    case C::TrackBar2: return &s.Vol[0];
    case C::TrackBar3: return &s.Vol[1];
    case C::CheckBox7: case C::CheckBox8: case C::CheckBox9: case C::CheckBox10: case C::CheckBox11:
      // Relies on CheckBox7 to CheckBox11 being consecutive in the enum: they map to SE[0] to
      // SE[4].
      return &s.SE[static_cast<int>(c) - static_cast<int>(C::CheckBox7)];
    case C::CheckBox12: return &s.CV_THROUGH;
    case C::CheckBox5: return &s.FONTBold;
    case C::CSpinEdit1: return &s.FONTSIZE;
    case C::RadioGroup7: return &s.FONTAA;
    case C::TrackBar5: return &s.TXBG_R;
    case C::TrackBar6: return &s.TXBG_G;
    case C::TrackBar7: return &s.TXBG_B;
    case C::TrackBar8: return &s.TXBG_A;
    case C::TrackBar9: return &s.TXBG_A2;
    case C::CheckBox18: return &s.SelfVoicing;
    case C::RadioGroup8: case C::RadioGroup9: case C::RadioGroup10:
      // RadioGroup8 to RadioGroup10 map to GV[6] to GV[8], again by enum order.
      return &s.GV[6 + static_cast<int>(c) - static_cast<int>(C::RadioGroup8)];
    // RadioGroup6, RadioGroup4, RadioGroup5, TrackBar1 and TrackBar10 end here; FormShow and
    // Change handle them separately.
    default: return nullptr;
  }
}

// CheckBox17 is offered only when the game configuration names a first configuration-screen
// picture.
bool TForm11::ConfigModeShown() const { return !form_.Config.CFG_GRA[0].empty(); }

bool TForm11::SelfVoicingAvailable() const { return form_.host().SpeechAvailable(); }

void TForm11::FormShow() {
  using C = SettingsControl;
  // Each control shows what the running game uses, which is not always what is stored: the
  // configuration screen's defaults button sets EFX_CUT for this run only, and a game without
  // the screen's pictures uses the dialog (CONFIG_MODE) without storing that.
  for (int i = 0; i < kSettingsControlCount; ++i) {
    // Controls with no engine copy keep whatever values_ held before.
    if (const int32_t* engine = EngineValue(static_cast<C>(i))) values_[i] = *engine;
  }
  // The screen mode, picture effects and typing speed are applied only after the dialog closes,
  // so the stored choice is the one to show.
  for (C c : {C::RadioGroup6, C::RadioGroup4, C::RadioGroup5}) {
    // These three come from the store, 0 when absent, overriding anything set above.
    values_[static_cast<int>(c)] = form_.UserStore.ReadInteger(ControlInfo(c).setting, 0);
  }
  auto& v = values_;
  v[static_cast<int>(C::TrackBar1)] = form_.Sound.Output.MasterVolume();
  // The auto level lives in S(27) and is clamped to the slider's 1 to 10 range.
  v[static_cast<int>(C::TrackBar10)] = std::clamp(form_.Banks.S(27), 1, 10);
  // The preset groups show the global values G(6) to G(8).
  for (int n = 0; n < 3; ++n) v[static_cast<int>(C::RadioGroup8) + n] = form_.Banks.G(6 + n);
  const UserSettings& s = form_.Settings;

  // An empty stored font name falls back to the game configuration's font.
  fontName_ = s.FontName.empty() ? form_.Config.FONT_NAME : s.FontName;
  fonts_ = JapaneseFontFamilies();
  // The name in use stays choosable even when the system has no family of that name.
  if (!fontName_.empty() && std::find(fonts_.begin(), fonts_.end(), fontName_) == fonts_.end()) {
    // Inserted at the front, so the list is then sorted except for that first entry and FontIndex
    // returns 0.
    fonts_.insert(fonts_.begin(), fontName_);
  }
  // Cleared here so the flag after closing reflects only changes made during this showing.
  form_.State.SettingsChanged = 0;
  // Button2Click clears only open_; active_ is not reset there.
  open_ = true;
  active_ = true;
}

int TForm11::FontIndex() const {
  const auto at = std::find(fonts_.begin(), fonts_.end(), fontName_);
  return at == fonts_.end() ? -1 : static_cast<int>(at - fonts_.begin());
}

void TForm11::RebuildGlyphs() {
  form_.CreateTextFont();
  form_.Glyphs.RebuildCache();
}

void TForm11::Change(SettingsControl c, int32_t value) {
  using C = SettingsControl;
  const SettingsControlInfo& info = ControlInfo(c);
  // Out-of-range input is clamped, not refused: FONTSIZE 30 becomes 23, AutoLevel 0 becomes 1.
  value = std::clamp(value, info.low, info.high);
  values_[static_cast<int>(c)] = value;
  // The control still shows the value, but before activation only WhileInactive rows go further.
  if (!active_ && !(info.effects & WhileInactive)) return;
  // MasterVolume and AutoLevel have no Store bit, so Change never writes them to the store.
  if (info.effects & Store) form_.UserStore.WriteSetting(info.setting, value);
  if (info.effects & Engine) {
    // Written before the side effects below, so ApplyVolumes and the glyph rebuild run after the
    // engine copy holds the new value.
    if (int32_t* engine = EngineValue(c)) *engine = value;
    if (c == C::TrackBar1) form_.Sound.Output.SetMasterVolume(value);
    if (c >= C::RadioGroup8 && c <= C::RadioGroup10) {
      // A preset is a global value and the game variable that the script reads it from.
      const int n = static_cast<int>(c) - static_cast<int>(C::RadioGroup8);
      form_.Banks.G(6 + n) = value;
      // V(200) to V(202) pair with G(6) to G(8) by the same offset n.
      form_.Banks.V(200 + n) = value;
    }
    if (c == C::TrackBar10) {
      form_.Banks.S(27) = value;
      // A non-zero S(26) follows the new level and the quick buttons are redrawn; a zero S(26) is
      // left alone.
      if (form_.Banks.S(26) != 0) {
        form_.Banks.S(26) = value;
        form_.DrawQuickButtons();
      }
    }
  }
  if (info.effects & RestartMusic) form_.RestartMusic();
  if (info.effects & ApplyVolumes) form_.ApplyVolumes();
  if (info.effects & SettingsEffect::RebuildGlyphs) RebuildGlyphs();
  if (info.effects & Changed) form_.State.SettingsChanged = 1;
}

bool TForm11::ComboBox1Change(const std::string& nameSjis) {
  // Refused while inactive or when the name exceeds the family-name limit; nothing is stored then.
  if (!active_ || !FitsFontFamilyName(nameSjis)) return false;
  fontName_ = nameSjis;
  form_.UserStore.WriteSetting("FontName", nameSjis);
  form_.Settings.FontName = nameSjis;
  // The new name is already in Settings when the font is rebuilt.
  RebuildGlyphs();
  form_.State.SettingsChanged = 1;
  return true;
}

void TForm11::Button1Click() { form_.PlaySoundByName("SAMPLECV"); }

void TForm11::Button3Click() {
  if (!active_) return;
  using C = SettingsControl;
  const GameConfig& cfg = form_.Config;
  // Only the four window colour and opacity sliders are reset; TrackBar9 (TXBG_A2) keeps its
  // value. The values go straight to values_, engine and store without Change, so they are not
  // clamped.
  const std::pair<C, int32_t> defaults[] = {{C::TrackBar5, cfg.TXW_COLOR_R}, {C::TrackBar6, cfg.TXW_COLOR_G},
                                            {C::TrackBar7, cfg.TXW_COLOR_B}, {C::TrackBar8, cfg.TXW_ALPHA}};
  // EngineValue returns a field for each of these four controls.
  for (const auto& [control, value] : defaults) {
    values_[static_cast<int>(control)] = value;
    *EngineValue(control) = value;
    form_.UserStore.WriteSetting(ControlInfo(control).setting, value);
  }
  form_.State.SettingsChanged = 1;
}

void TForm11::Button2Click() { open_ = false; }

bool TForm11::ChangeByName(std::string_view setting, std::string_view valueUtf8, std::string* problem) {
  // Button names are checked before the table, and their value text is ignored.
  if (SameName(setting, "Default")) {
    Button3Click();
    return true;
  }
  if (SameName(setting, "Voice")) {
    Button1Click();
    return true;
  }
  // FontName has no row in the control table; its UTF-8 value must convert exactly to non-empty
  // Shift-JIS.
  if (SameName(setting, "FontName")) {
    std::string sjis;
    if (!Utf8ToSjisExact(valueUtf8, &sjis) || sjis.empty()) {
      *problem = "a font name that Shift-JIS cannot hold";
      return false;
    }
    if (!FitsFontFamilyName(sjis)) {
      *problem = "a font name longer than a family name can be (" + std::to_string(kMaxFontFamilyChars) +
                 " characters)";
      return false;
    }
    return ComboBox1Change(sjis);
  }
  SettingsControl c;
  // The lookup ignores letter case, so "fontsize" finds CSpinEdit1.
  if (!FindSettingsControl(setting, &c)) {
    *problem = "no control shows " + std::string(setting);
    return false;
  }
  int32_t value = 0;
  // Non-numeric text is refused; a number is passed to Change, which clamps it.
  if (!ParseDecimalSetting(valueUtf8, &value)) {
    *problem = std::string(setting) + " needs a number";
    return false;
  }
  Change(c, value);
  return true;
}

// Opens the settings dialog modally; the caller applies the display settings afterwards.
void TForm1::OpenSettingsDialog() {
  // FormShow comes first, so the host's window starts from current values and Change acts on the
  // player's moves.
  SettingsDialog.FormShow();
  host_.ShowSettingsDialog(SettingsDialog);
  // Marks the dialog closed once the host's call returns, the same as the close button does.
  SettingsDialog.Button2Click();
}

}  // namespace glomix
