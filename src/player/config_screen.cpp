/*
 * Runs the settings screen drawn from the game's layout. A base picture is shown, with areas of a
 * highlight picture copied over the chosen options and volume and speed knobs drawn on top.
 * ConfigAreaAt maps a point to an area code and ConfigAreaRect maps a code back to its rectangle;
 * hit testing, drawing and focus all go through these two. Move records the hovered area and Click
 * acts on that area, so a Move must come before each Click. drag_ holds 1 to 4 for a volume track
 * and 5 for the speed slider until Release. Closing rolls the old stage back, restores it and
 * stores the settings.
 */
#include "player/config_screen.h"

#include <algorithm>
#include <cstring>

#include "app/form1.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"

namespace glomix {
namespace {

constexpr int kRollStep = 32;          // rows the roll moves per frame period
constexpr int kRollPeriodMs = 10;

bool InBox(const std::array<int32_t, 4>& r, int x, int y) {
  // Half-open, like the other boxes: right and bottom edges are outside.
  return x >= r[0] && x < r[2] && y >= r[1] && y < r[3];
}

// Turns left, top, right, bottom corners into position and size.
Rect BoxRect(const std::array<int32_t, 4>& r) { return {r[0], r[1], r[2] - r[0], r[3] - r[1]}; }

// Entry i of a position list (width, height, then x, y pairs); a width of 0 means no list.
template <size_t N>
Rect ListEntry(const std::array<int32_t, N>& list, int i) {
  if (list[0] == 0) return {};
  // For the list {40, 20, 100, 50, ...}, entry 0 stands at (100, 50) and is 40 by 20; entry i
  // reads indices 2+2i and 3+2i.
  return {list[2 + 2 * i], list[3 + 2 * i], list[0], list[1]};
}

// A preset frame: row r (0-2), column i (0-2).
Rect PresetFrame(const GameConfig& c, int row, int i) {
  if (c.CFG_SHASEL_SIZE[0] == 0) return {};
  const std::array<int32_t, 6>* rows[] = {&c.CFG_SHASEL1, &c.CFG_SHASEL2, &c.CFG_SHASEL3};
  // All presets share one size, and each row holds three x, y pairs, one for each column.
  return {(*rows[row])[2 * i], (*rows[row])[2 * i + 1], c.CFG_SHASEL_SIZE[0], c.CFG_SHASEL_SIZE[1]};
}

// An empty rectangle matches no point, so absent list entries and presets are never hit.
bool InRect(const Rect& r, int x, int y) { return !r.Empty() && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

Rect VolumeTrack(const GameConfig& c, int track) {
  // All four tracks share the bar's size; each has its own origin.
  return {c.CFG_VOL[track][0], c.CFG_VOL[track][1], c.CFG_VOL_BAR[0], c.CFG_VOL_BAR[1]};
}

bool IsButton(int code) {
  using namespace ConfigArea;
  // These are push buttons, lit while hovered, rather than options that stay chosen.
  return code == Detail || code == Close || code == VoiceTest || code == VolumeDefaults || code == AllDefaults;
}

// Copies `area` of `from` to the same place in `to`, clipped to both.
void CopyArea(const Surface& from, Surface& to, Rect area) {
  // Clipping to both surfaces keeps every row copy inside them, at 3 bytes a pixel.
  area = ClipRect(ClipRect(area, from.width, from.height), to.width, to.height);
  for (int y = area.y; y < area.y + area.h; ++y) {
    std::memcpy(to.Row(y) + area.x * 3, from.Row(y) + area.x * 3, static_cast<size_t>(area.w) * 3);
  }
}

int AutoWidth(const GameConfig& c) { return c.CFG_AUTO[2] - c.CFG_AUTO[0]; }

}  // namespace

// The width floor matters because SetAutoFromPointer divides by a tenth of the width, which would
// be zero below 10.
bool HasAutoSlider(const GameConfig& c) { return c.CFG_AUTO[0] != 0 && AutoWidth(c) >= 10; }

Rect ConfigAreaRect(const GameConfig& c, int code) {
  using namespace ConfigArea;
  const std::array<int32_t, 4>* boxes[] = {&c.CFG_WM_WIN,    &c.CFG_WM_FULL, &c.CFG_GM_NORMAL, &c.CFG_GM_FAST,
                                           &c.CFG_TM_NORMAL, &c.CFG_TM_FAST, &c.CFG_MS_STOP,   &c.CFG_MS_NONE,
                                           &c.CFG_DETAIL,    &c.CFG_CLOSE};
  // Codes from WindowMode to Close index this table in order, so the table must follow the codes'
  // order.
  if (code >= WindowMode && code <= Close) return BoxRect(*boxes[code - 1]);
  switch (code) {
    case VoiceTest: return BoxRect(c.CFG_VOL_CVTEST);
    case VolumeDefaults: return BoxRect(c.CFG_VOL_DEFAULT);
    case WheelReview: return BoxRect(c.CFG_MW_SCENE);
    case WheelBacklog: return BoxRect(c.CFG_MW_LOG);
    case AllDefaults: return BoxRect(c.CFG_DEFAULT);
    default: break;
  }
  if (code >= FirstRightClick && code < FirstRightClick + 5) return ListEntry(c.CFG_RIGHT_CLICK, code - FirstRightClick);
  if (code >= FirstSoundCategory && code < FirstSoundCategory + 5) return ListEntry(c.CFG_HSE, code - FirstSoundCategory);
  if (code >= FirstSoundSwitch && code < FirstSoundSwitch + 4) return ListEntry(c.CFG_SOUND, code - FirstSoundSwitch);
  // The row is the preset's index divided by 3 and the column the remainder: FirstPreset+5 is row
  // 1, column 2.
  if (code >= FirstPreset && code < AllDefaults) return PresetFrame(c, (code - FirstPreset) / 3, (code - FirstPreset) % 3);
  return {};
}

int ConfigAreaAt(const GameConfig& c, int x, int y) {
  using namespace ConfigArea;
  // The close button before all: the areas of a working layout never overlap, and a layout whose
  // areas cover the button must not keep the player in the screen.
  if (InBox(c.CFG_CLOSE, x, y)) return Close;
  // Boxes first, in their fixed order: the first match wins.
  const std::pair<const std::array<int32_t, 4>*, int> boxes[] = {
      {&c.CFG_WM_WIN, 1},          {&c.CFG_WM_FULL, 2},          {&c.CFG_GM_NORMAL, 3}, {&c.CFG_GM_FAST, 4},
      {&c.CFG_TM_NORMAL, 5},       {&c.CFG_TM_FAST, 6},          {&c.CFG_MS_STOP, 7},   {&c.CFG_MS_NONE, 8},
      {&c.CFG_DETAIL, Detail},     {&c.CFG_CLOSE, Close},        {&c.CFG_VOL_CVTEST, VoiceTest},
      {&c.CFG_VOL_DEFAULT, VolumeDefaults}, {&c.CFG_DEFAULT, AllDefaults}, {&c.CFG_MW_SCENE, WheelReview},
      {&c.CFG_MW_LOG, WheelBacklog}};
  for (const auto& [box, code] : boxes) {
    if (InBox(*box, x, y)) return code;
  }
  // Tracks are tested after every box, so a box over a track wins.
  for (int track = 0; track < 4; ++track) {
    if (InRect(VolumeTrack(c, track), x, y)) return FirstVolumeTrack + track;
  }
  if (HasAutoSlider(c) && InBox(c.CFG_AUTO, x, y)) return AutoTrack;
  for (int i = 0; i < 5; ++i) {
    if (InRect(ListEntry(c.CFG_RIGHT_CLICK, i), x, y)) return FirstRightClick + i;
  }
  for (int i = 0; i < 5; ++i) {
    if (InRect(ListEntry(c.CFG_HSE, i), x, y)) return FirstSoundCategory + i;
  }
  for (int i = 0; i < 4; ++i) {
    if (InRect(ListEntry(c.CFG_SOUND, i), x, y)) return FirstSoundSwitch + i;
  }
  // Columns are tested in the outer loop and rows in the inner one; the first frame found wins.
  for (int i = 0; i < 3; ++i) {
    for (int row = 0; row < 3; ++row) {
      if (InRect(PresetFrame(c, row, i), x, y)) return FirstPreset + 3 * row + i;
    }
  }
  return None;
}

int ConfigScreen::KnobValue(const GameConfig& c, int track, int x) const {
  const int length = c.CFG_VOL_BAR[0];
  const int half = knobWidth_ / 2;
  const int rel = x - c.CFG_VOL[track][0];
  // With track length 200 and knob width 20 (half 10), a point at 10 or less gives the quietest
  // volume and one at 190 or more gives 0. At 100 it gives 90 × -kQuietestVolume / 180 +
  // kQuietestVolume, half the quietest.
  if (rel <= half) return kQuietestVolume;
  if (rel >= length - half) return 0;
  // Here half < rel < length - half, so the knob is narrower than the track.
  return (rel - half) * -kQuietestVolume / (length - knobWidth_) + kQuietestVolume;
}

// ---- Volumes: track 0 is the master volume, which is never stored; tracks 1-3 are Vol1-Vol3.

namespace {

int TrackVolume(TForm1& form, int track) {
  // Track 0 reads the live master volume from the sound output, not the settings.
  return track == 0 ? form.Sound.Output.MasterVolume() : form.Settings.Vol[track - 1];
}

void SetTrackVolume(TForm1& form, int track, int volume) {
  if (track == 0) form.Sound.Output.SetMasterVolume(volume);
  else form.Settings.Vol[track - 1] = volume;
}

void SetTyping(TForm1& form, bool typed) {
  // Delay 0 means typed text and 1 means whole text; PerCharDelay makes the current run follow at
  // once.
  form.Settings.Delay = typed ? 0 : 1;
  form.State.PerCharDelay = typed;
}

}  // namespace

// ---- Opening and closing.

void ConfigScreen::OpenConfigScreen(TForm1& form) {
  if (open_) return;  // opened again, it would keep itself as the stage to go back to
  EngineState& s = form.State;
  form.PlaySystemSound("SSE07");
  s.Busy = 1;
  s.ScriptRunning = 0;
  s.MenuLock = 1;
  form.RefreshMenus();
  const GameConfig& c = form.Config;
  // Without both pictures the screen cannot be drawn, so the settings dialog stands in for it.
  if (c.CFG_GRA[0].empty() || c.CFG_GRA[1].empty()) form.Settings.CONFIG_MODE = 1;  // for this run only
  if (form.Settings.CONFIG_MODE) {
    // The dialog path undoes the locks and returns without setting open_, so Close is never owed.
    form.OpenSettingsDialog();
    form.ApplyDisplaySettings();
    s.MenuLock = 0;
    form.RefreshMenus();
    s.ScriptRunning = 1;
    s.Busy = 0;
    return;
  }

  s.Busy = 0;
  const std::pair<const std::string*, Surface*> pictures[] = {
      {&c.CFG_GRA[0], &base_}, {&c.CFG_GRA[1], &highlight_}, {&c.CFG_VOL_KNOB, &volumeKnob_}, {&c.CFG_AUTO_KNOB, &autoKnob_}};
  for (auto [name, surface] : pictures) {
    *surface = Surface();
    if (name->empty()) continue;  // a layout without that knob
    // A picture that fails to load is listed in Problems and left empty, and the screen opens
    // anyway.
    if (!LoadPicture(form.Archives, *name, *surface)) form.Problems.push_back("picture " + *name);
  }
  savedStage_ = form.StageSurface;
  // The knob's width is taken as half the width of its picture.
  knobWidth_ = volumeKnob_.width / 2;
  hover_ = 0;
  drag_ = 0;
  open_ = true;
  s.ConfigScreenOpen = 1;
  if (HasAutoSlider(c)) {
    // A level a script set outside 1-10 puts the knob at the track's end.
    const int64_t offset = (10 - int64_t{form.Banks.S(27)}) * (AutoWidth(c) / 9);
    autoKnobOffset_ = static_cast<int>(std::clamp<int64_t>(offset, 0, AutoWidth(c)));
  }

  // The stage before drawing is kept so the roll can show it under the new screen.
  form.PreviousScreen = form.StageSurface;
  DrawConfigScreen(form);
  form.ResetFrameClock();
  // The shown height starts at kRollStep and grows by kRollStep times FramePace's result until it
  // reaches the stage height; ShowStage then presents the finished screen whole.
  for (int e = kRollStep; e < kStageHeight;) {
    ShowRolled(form, form.StageSurface, form.PreviousScreen, e);
    e += kRollStep * form.FramePace(kRollPeriodMs);
  }
  ShowStage(form);
}

void ConfigScreen::ShowRolled(TForm1& form, const Surface& upper, const Surface& lower, int rows) {
  // Frames are composed into rolled_, which FreePictures releases at closing.
  ComposeRolled(upper, lower, rows, rolled_);
  form.host().Present(rolled_, rolled_.Bounds());
}

void ConfigScreen::CloseConfigScreen(TForm1& form) {
  EngineState& s = form.State;
  s.Busy = 1;
  form.ResetFrameClock();
  // The stage under the screen goes back up from below; it is what PreviousScreen held at opening.
  for (int b = kStageHeight - kRollStep; b > 0;) {
    ShowRolled(form, form.StageSurface, savedStage_, b);
    b -= kRollStep * form.FramePace(kRollPeriodMs);
  }
  // The stage is restored before the settings are stored and the display is matched to SMode.
  form.StageSurface = savedStage_;
  FreePictures();
  open_ = false;
  drag_ = 0;
  hover_ = 0;
  s.ConfigScreenOpen = 0;
  StoreSettings(form);
  form.MatchFullScreenToSMode();
  s.Busy = 0;
  s.MenuLock = 0;
  form.RefreshMenus();
  ShowStage(form);
}

void ConfigScreen::StoreSettings(TForm1& form) {
  const UserSettings& u = form.Settings;
  SettingsStore& store = form.UserStore;
  // Delay is stored as 0 or 1. The master volume, SkipMode and EFX_CUT are not among the stored
  // values.
  const std::pair<const char*, int32_t> values[] = {
      {"GMode", u.GMode},       {"SMode", u.SMode},         {"Seen", u.Seen},
      {"Delay", u.Delay != 0},  {"BreakonSelect", u.BreakonSelect},
      {"Vol1", u.Vol[0]},       {"Vol2", u.Vol[1]},         {"Vol3", u.Vol[2]},
      {"CV1", u.CV1},           {"CV2", u.CV2},             {"BGM_ENA", u.BGM_ENA},
      {"SE_ENA", u.SE_ENA},     {"SE0", u.SE[0]},           {"SE1", u.SE[1]},
      {"SE2", u.SE[2]},         {"SE3", u.SE[3]},           {"SE4", u.SE[4]},
      {"RC_MODE", u.RC_MODE},   {"WHEEL_MODE", u.WHEEL_MODE}, {"CS_SWAP", u.CS_SWAP}};
  for (const auto& [name, value] : values) store.WriteSetting(name, value);
}

void ConfigScreen::FreePictures() {
  for (Surface* s : {&savedStage_, &base_, &highlight_, &volumeKnob_, &autoKnob_, &rolled_}) *s = Surface();
}

// ---- Drawing.

void ConfigScreen::DrawConfigScreen(TForm1& form) {
  const GameConfig& c = form.Config;
  const UserSettings& u = form.Settings;
  Surface& stage = form.StageSurface;
  // The whole base is copied first, erasing the previous drawing's highlights and knobs.
  CopyArea(base_, stage, base_.Bounds());

  using namespace ConfigArea;
  // One chosen area for each pair of options, taken from the current settings.
  const int chosen[] = {u.SMode != 0 ? FullScreen : WindowMode, u.GMode != 0 ? GraphicsFast : GraphicsNormal,
                        u.Delay == 0 ? TextTyped : TextWhole, u.Seen ? SkipStops : SkipGoesOn,
                        u.WHEEL_MODE != 0 ? WheelBacklog : WheelReview};
  for (int code : chosen) CopyArea(highlight_, stage, ConfigAreaRect(c, code));

  const int length = c.CFG_VOL_BAR[0];
  for (int track = 0; track < 4; ++track) {
    // This is KnobValue's inverse: the quietest volume puts the knob at the track's origin and 0
    // puts it at length less knob width. With 200 and 20, half the quietest lands 90 pixels in.
    const int x = c.CFG_VOL[track][0] + (length - knobWidth_) * (TrackVolume(form, track) - kQuietestVolume) /
                                            -kQuietestVolume;
    DrawSideBySideSprite(stage, x, c.CFG_VOL[track][1], volumeKnob_);
  }

  int32_t& autoLevel = form.Banks.S(27);
  // A level below 1, such as the 0 from the slider's right end, is raised here.
  if (autoLevel < 1) autoLevel = 1;
  if (HasAutoSlider(c)) DrawSideBySideSprite(stage, c.CFG_AUTO[0] + autoKnobOffset_, c.CFG_AUTO[1], autoKnob_);

  if (c.CFG_RIGHT_CLICK[0] != 0 && u.RC_MODE >= 0 && u.RC_MODE < 5) {
    CopyArea(highlight_, stage, ConfigAreaRect(c, FirstRightClick + u.RC_MODE));
  }
  for (int i = 0; i < 5; ++i) {
    const Rect r = ConfigAreaRect(c, FirstSoundCategory + i);
    // An entry at x 0 is treated as absent, and so is the empty rectangle of a missing list.
    if (u.SE[i] && r.x != 0) CopyArea(highlight_, stage, r);
  }
  // This order matches the switch codes and Click's toggles: music, CV1, sound effects, CV2.
  const int32_t switches[] = {u.BGM_ENA, u.CV1, u.SE_ENA, u.CV2};
  for (int i = 0; i < 4; ++i) {
    const Rect r = ConfigAreaRect(c, FirstSoundSwitch + i);
    if (switches[i] && r.x != 0) CopyArea(highlight_, stage, r);
  }
  // A preset value outside 0-2 (a script may set one) names no frame.
  for (int row = 0; row < 3; ++row) {
    // Each preset row's choice lives in banks V(200) to V(202).
    const int32_t value = form.Banks.V(200 + row);
    if (value >= 0 && value < 3) CopyArea(highlight_, stage, PresetFrame(c, row, value));
  }
}

void ConfigScreen::ShowStage(TForm1& form) { form.host().Present(form.StageSurface, form.StageSurface.Bounds()); }

void ConfigScreen::ShowButton(TForm1& form, int code, bool lit) {
  // A button is lit or unlit by presenting its area straight from a picture, leaving the stage
  // untouched, clipped to that picture and to the stage.
  const Surface& from = lit ? highlight_ : base_;
  const Rect area = ClipRect(ClipRect(ConfigAreaRect(form.Config, code), from.width, from.height), kStageWidth,
                             kStageHeight);
  if (!area.Empty()) form.host().Present(from, area);
}

// ---- The mouse.

void ConfigScreen::SetAutoFromPointer(TForm1& form, int x) {
  const GameConfig& c = form.Config;
  if (!HasAutoSlider(c)) return;
  const int w = AutoWidth(c);
  // With width 90 the divisor is 9: offset 45 gives level 5 and offset 90 gives 0. Since the
  // slider exists only at widths of 10 or more, the divisor is never zero.
  autoKnobOffset_ = std::clamp(x - c.CFG_AUTO[0], 0, w);
  // The right end gives level 0, which the next drawing raises to 1.
  form.Banks.S(27) = 10 - autoKnobOffset_ / (w / 10);
}

void ConfigScreen::Move(TForm1& form, int x, int y) {
  if (drag_ >= 1 && drag_ <= 4) {
    const int v = KnobValue(form.Config, drag_ - 1, x);
    // An unchanged knob value skips the redraw and the volume update.
    if (v == lastKnobValue_) return;
    lastKnobValue_ = v;
    SetTrackVolume(form, drag_ - 1, v);
    DrawConfigScreen(form);
    ShowStage(form);
    form.ApplyVolumes();
    return;
  }
  if (drag_ == 5) {
    SetAutoFromPointer(form, x);
    DrawConfigScreen(form);
    ShowStage(form);
    return;
  }
  // Without a drag, only push buttons react to hovering: the old one goes unlit and the new one
  // lit.
  const int code = ConfigAreaAt(form.Config, x, y);
  if (code == hover_) return;
  if (IsButton(hover_)) ShowButton(form, hover_, false);
  if (IsButton(code)) ShowButton(form, code, true);
  hover_ = code;
}

void ConfigScreen::Click(TForm1& form, int x) {
  using namespace ConfigArea;
  UserSettings& u = form.Settings;
  EngineState& s = form.State;
  // The area comes from the last Move, not from the click's position; x is used only by the
  // sliders.
  const int code = hover_;
  if (code == None) return;
  switch (code) {
    // The code less the first of its pair gives 0 or 1, so each pair's codes must be consecutive.
    case WindowMode: case FullScreen: u.SMode = code - WindowMode; break;
    case GraphicsNormal: case GraphicsFast: u.GMode = code - GraphicsNormal; break;
    case TextTyped: case TextWhole: SetTyping(form, code == TextTyped); break;
    case SkipStops: case SkipGoesOn: u.Seen = code == SkipStops; break;
    case Detail:
      // Closing first stores the settings and restores the stage, and only then does the dialog
      // open.
      CloseConfigScreen(form);
      form.OpenSettingsDialog();
      form.ApplyDisplaySettings();
      s.ScriptRunning = 1;
      s.Busy = 0;
      return;
    case Close:
      s.ScriptRunning = 1;
      s.Busy = 0;
      CloseConfigScreen(form);
      return;
    case VoiceTest:
      form.PlaySoundByName("SAMPLECV");
      // The button shows unlit while pressed; Release lights it again if the pointer is still
      // there.
      ShowButton(form, code, false);
      break;
    case VolumeDefaults:
      ShowButton(form, code, false);
      for (int i = 0; i < 3; ++i) u.Vol[i] = form.Config.VOLUME[i];
      form.ApplyVolumes();
      break;
    case WheelReview: case WheelBacklog: u.WHEEL_MODE = code - WheelReview; break;
    case AutoTrack:
      SetAutoFromPointer(form, x);
      drag_ = 5;
      break;
    case AllDefaults: ResetAllSettings(form); break;
    default:
      if (code >= FirstVolumeTrack && code < FirstVolumeTrack + 4) {
        const int track = code - FirstVolumeTrack;
        // A click on a track sets the volume at once and starts the drag that Move continues.
        lastKnobValue_ = KnobValue(form.Config, track, x);
        SetTrackVolume(form, track, lastKnobValue_);
        form.ApplyVolumes();
        drag_ = track + 1;
      } else if (code >= FirstRightClick && code < FirstRightClick + 5) {
        u.RC_MODE = code - FirstRightClick;
      } else if (code >= FirstSoundCategory && code < FirstSoundCategory + 5) {
        u.SE[code - FirstSoundCategory] ^= 1;
      } else if (code == FirstSoundSwitch) {
        u.BGM_ENA ^= 1;
        // Music is restarted so that turning it on or off takes effect at once.
        form.RestartMusic();
      } else if (code == FirstSoundSwitch + 1) {
        u.CV1 ^= 1;
      } else if (code == FirstSoundSwitch + 2) {
        u.SE_ENA ^= 1;
      } else if (code == FirstSoundSwitch + 3) {
        u.CV2 ^= 1;
      } else if (code >= FirstPreset && code < AllDefaults) {
        form.Banks.V(200 + (code - FirstPreset) / 3) = (code - FirstPreset) % 3;
      }
      break;
  }
  // Every case that stays on the screen redraws and presents the result.
  DrawConfigScreen(form);
  ShowStage(form);
}

void ConfigScreen::ResetAllSettings(TForm1& form) {
  UserSettings& u = form.Settings;
  for (int i = 0; i < 3; ++i) u.Vol[i] = form.Config.VOLUME[i];
  form.ApplyVolumes();
  // Music is restarted only when it was off, so music already playing is not interrupted.
  const bool musicWasOff = u.BGM_ENA == 0;
  u.BGM_ENA = 1;
  if (musicWasOff) form.RestartMusic();
  u.SE_ENA = 1;
  SetTyping(form, true);
  u.GMode = 0;
  u.SMode = 0;
  u.Seen = 1;
  u.SkipMode = 0;
  u.BreakonSelect = 1;
  u.RC_MODE = 0;
  u.WHEEL_MODE = 0;
  u.CS_SWAP = 0;
  u.EFX_CUT = 1;  // in memory: the screen does not store it
  u.CV1 = 1;
  u.CV2 = 1;
  u.SE = {1, 1, 1, 1, 1};
  for (int row = 0; row < 3; ++row) form.Banks.V(200 + row) = 0;
  form.Banks.S(27) = 5;
  // This matches the opening's formula at level 5: width 90 gives an offset of 50.
  if (HasAutoSlider(form.Config)) autoKnobOffset_ = (AutoWidth(form.Config) / 9) * 5;
}

void ConfigScreen::ListFocusTargets(const GameConfig& c, FocusTargets& targets) const {
  using namespace ConfigArea;
  if (!open_) return;
  auto label = [](int code) -> std::string {
    static const char* const kFixed[] = {"", "ウィンドウ", "フルスクリーン", "通常描画", "高速描画", "文字を順に表示",
                                         "文字を一度に表示", "スキップを止める", "スキップを続ける", "詳細設定", "閉じる"};
    // Codes up to Close index kFixed; the remaining ranges rely on FirstRightClick,
    // FirstSoundCategory, FirstSoundSwitch and FirstPreset coming in that order.
    if (code <= Close) return kFixed[code];
    if (code == VoiceTest) return "ボイステスト";
    if (code == VolumeDefaults) return "音量を初期値に";
    if (code == WheelReview) return "ホイールで前のページ";
    if (code == WheelBacklog) return "ホイールでバックログ";
    if (code == AllDefaults) return "すべて初期値に";
    if (code < FirstSoundCategory) return "右クリック " + std::to_string(code - FirstRightClick + 1);
    if (code < FirstSoundSwitch) return "効果音 " + std::to_string(code - FirstSoundCategory + 1);
    if (code < FirstPreset) return "サウンド " + std::to_string(code - FirstSoundSwitch + 1);
    return "プリセット " + std::to_string(code - FirstPreset + 1);
  };
  // The volume tracks and the speed slider get no rectangle from ConfigAreaRect, so they are
  // skipped.
  for (int code = WindowMode; code <= AllDefaults; ++code) {
    const Rect r = ConfigAreaRect(c, code);
    // Only an area the hit test answers for at its centre is one a click there would take.
    if (r.Empty() || ConfigAreaAt(c, r.x + r.w / 2, r.y + r.h / 2) != code) continue;
    AddAreaTarget(targets, "config " + std::to_string(code), r, label(code));
  }
}

void ConfigScreen::Release(TForm1& form) {
  drag_ = 0;
  // The two push buttons that Click showed unlit are lit again while still hovered.
  if (hover_ == ConfigArea::VoiceTest || hover_ == ConfigArea::VolumeDefaults) ShowButton(form, hover_, true);
}

// ---- TForm1's entry points.

void TForm1::OpenConfigScreen() {
  Say("設定");
  SettingsScreen.OpenConfigScreen(*this);
}
// Only x is passed on, since the clicked area comes from the hover state.
void TForm1::ConfigScreenClick(MouseButton, int x, int) { SettingsScreen.Click(*this, x); }
void TForm1::ConfigScreenRelease(int, int) { SettingsScreen.Release(*this); }
void TForm1::ConfigScreenMove(int x, int y) { SettingsScreen.Move(*this, x, y); }

}  // namespace glomix
