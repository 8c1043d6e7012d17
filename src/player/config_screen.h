#pragma once
// The in-game configuration screen: a full-stage picture laid out by the game's CFG_ keys, with
// switches, buttons, four volume knobs and an auto-speed knob. It rolls down over the game,
// changes the player's settings at once, stores them when it closes and rolls up again. The
// screen keeps its pictures and its hover and drag state while it is open; TForm1 routes the
// mouse to it.
#include <array>
#include <cstdint>

#include "app/focus.h"
#include "gfx/surface.h"

namespace glomix {

struct GameConfig;
class TForm1;

// Area codes of the hit test.
namespace ConfigArea {
constexpr int None = 0, WindowMode = 1, FullScreen = 2, GraphicsNormal = 3, GraphicsFast = 4,
              TextTyped = 5, TextWhole = 6, SkipStops = 7, SkipGoesOn = 8, Detail = 9, Close = 10,
              FirstVolumeTrack = 11, VoiceTest = 15, VolumeDefaults = 16, WheelReview = 17,
              WheelBacklog = 18, AutoTrack = 19, FirstRightClick = 20, FirstSoundCategory = 25,
              FirstSoundSwitch = 30, FirstPreset = 34, AllDefaults = 43;
}  // namespace ConfigArea

// Knob travel: a volume runs from -3000 (left end) to 0 (right end), in hundredths of a decibel.
inline constexpr int kQuietestVolume = -3000;

// True when the layout has an auto-speed slider: CFG_AUTO names one (x1 > 0) at least 10 pixels
// wide, so that each of its ten levels is at least one pixel.
bool HasAutoSlider(const GameConfig& config);

// The area code under stage pixel (x, y), the first match in the fixed order of the layout's
// areas; 0 when none.
int ConfigAreaAt(const GameConfig& config, int x, int y);

// The stage rectangle of a button or switch area (codes 1-10, 15-18, 20-43); empty for the rest.
Rect ConfigAreaRect(const GameConfig& config, int code);

class ConfigScreen {
 public:
  bool IsOpen() const { return open_; }

  // The entry point of every opener: the screen, or the settings dialog when the game has no
  // screen pictures or the player chose the dialog.
  void OpenConfigScreen(TForm1& form);
  void DrawConfigScreen(TForm1& form);
  void CloseConfigScreen(TForm1& form);
  void Move(TForm1& form, int x, int y);
  void Click(TForm1& form, int x);
  void Release(TForm1& form);

  // Its buttons and switches (the knobs' tracks are dragged, not clicked), for the pad's focus.
  void ListFocusTargets(const GameConfig& config, FocusTargets& targets) const;

  // The volume a knob on track `track` (0-3) stands for when the mouse is at stage x.
  int KnobValue(const GameConfig& config, int track, int x) const;

  // For tests and the state dump.
  int Hover() const { return hover_; }
  int Drag() const { return drag_; }
  int AutoKnobOffset() const { return autoKnobOffset_; }

 private:
  void ShowStage(TForm1& form);
  // Shows a button's rectangle from the base (lit false) or highlight picture on the window only.
  void ShowButton(TForm1& form, int code, bool lit);
  void SetAutoFromPointer(TForm1& form, int x);
  void ResetAllSettings(TForm1& form);
  // The new screen in the top `rows` rows, `lower` squeezed into the rest, shown on the window.
  void ShowRolled(TForm1& form, const Surface& upper, const Surface& lower, int rows);
  void StoreSettings(TForm1& form);
  void FreePictures();

  bool open_ = false;
  Surface savedStage_, base_, highlight_, volumeKnob_, autoKnob_, rolled_;
  int hover_ = 0;
  int drag_ = 0;  // 0 none, 1-4 a volume knob, 5 the auto knob
  int lastKnobValue_ = 0;
  int autoKnobOffset_ = 0;
  int knobWidth_ = 0;  // the volume knob's drawn width: half its picture
};

}  // namespace glomix
