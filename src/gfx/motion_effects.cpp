// Effects that move things across the stage: masked overlay animations ("efxanim"), scripted
// sprite motion ("sprmv") and the scroll of a picture larger than the stage ("scroll").
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/form1.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "gfx/screen_effects.h"
#include "gfx/stage.h"
#include "script/command_table.h"
#include "script/script_image.h"

namespace glomix {

namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.front() == ' ')) s.erase(s.begin());
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

constexpr int kLastOverlayFrame = 99;

}  // namespace

void TForm1::EfxanimCommand(const char* arg) {
  const std::vector<std::string> fields = SplitFields(arg, ",");
  const std::string name = Trimmed(fields[0]);
  const int period = fields.size() > 1 && !fields[1].empty() ? ReadNumber(fields[1].c_str()) : 50;
  std::vector<int> frames;
  if (fields.size() > 2) {
    for (size_t k = 2; k < fields.size() && !fields[k].empty(); ++k) frames.push_back(ReadNumber(fields[k].c_str()));
  } else {
    for (int f = 0; f <= kLastOverlayFrame; ++f) frames.push_back(f);
  }

  // Each frame is double width (colours left, mask right) and is loaded into PreviousScreen.
  KeepStageSize(TransitionWork);
  ResetFrameClock();
  for (int64_t q = 0; q < static_cast<int64_t>(frames.size()) && q <= kLastOverlayFrame;
       q += FramePace(period)) {
    char frameName[96];
    std::snprintf(frameName, sizeof frameName, "%s_%03d", name.c_str(), frames[q]);
    if (!LoadPicture(Archives, frameName, PreviousScreen)) break;
    const Surface& frame = PreviousScreen;
    const int half = frame.width / 2;
    const int columns = std::min(half, kStageWidth), rows = std::min(frame.height, kStageHeight);
    for (int y = 0; y < kStageHeight; ++y) {
      uint8_t* out = TransitionWork.Row(y);
      std::memcpy(out, StageSurface.Row(y), kStageWidth * 3);
      if (y < rows) {
        MaskBlendBytes(StageSurface.Row(y), frame.Row(y), frame.Row(y) + half * 3, out, columns * 3);
      }
    }
    ShowOnWindow(TransitionWork, TransitionWork.Bounds());
    if (WaitingMustEnd()) break;
  }
  ShowOnWindow(StageSurface, StageSurface.Bounds());
  KeepStageSize(PreviousScreen);
}

void TForm1::SprmvCommand(const char* arg) {
  const std::vector<std::string> fields = SplitFields(arg, ",");
  if (fields.size() == 1 && EqualsIgnoringCase(Trimmed(fields[0]), "INIT")) {
    ResetSpriteMotion();
    return;
  }
  if (fields.size() % 4 != 0) return;
  // The layouts hold four sprites; further groups are left out.
  const int count = static_cast<int>(std::min<size_t>(fields.size() / 4, 4));
  CloseTextWindow();

  struct Motion {
    int64_t startX, startY, targetX, targetY, frames;
  };
  const int base = SpriteLayoutBase(count);
  std::vector<Motion> motions;
  std::string names;
  for (int i = 0; i < count; ++i) {
    const std::string* group = &fields[static_cast<size_t>(i) * 4];
    if (i > 0) names += ",";
    names += Trimmed(group[0]);
    motions.push_back({Banks.S(base + i), Banks.S(base + 10 + i), ReadNumber(group[1].c_str()),
                       ReadNumber(group[2].c_str()), ReadNumber(group[3].c_str())});
  }
  LoadSpriteSet(names);

  // Puts every sprite where it stands at step t; true while any of them still moves.
  auto place = [&](int64_t t) {
    bool moving = false;
    for (int i = 0; i < count; ++i) {
      const Motion& m = motions[i];
      int64_t x = m.startX, y = m.startY;
      if (m.frames > 0) {
        if (t < m.frames) {
          x += (m.targetX - m.startX) * t / m.frames;
          y += (m.targetY - m.startY) * t / m.frames;
          moving = true;
        } else {
          x = m.targetX;
          y = m.targetY;
        }
      }
      Banks.S(base + i) = static_cast<int32_t>(x);
      Banks.S(base + 10 + i) = static_cast<int32_t>(y);
    }
    return moving;
  };

  State.Busy = 1;
  State.EffectRunning = 1;
  State.EffectInterrupt = 0;  // a click that ended an earlier transition must not end this
  ResetFrameClock();
  for (int64_t t = 0;;) {
    bool moving = place(t);
    if (State.EffectInterrupt != 0) {
      // Cut short: every sprite goes to its target at once.
      int64_t last = 0;
      for (const Motion& m : motions) last = std::max(last, m.frames);
      t = std::max(t, last);
      moving = place(t);
      Banks.S(19) = 1;
    }
    ComposeScene();
    ApplySceneFilter();
    ShowOnWindow(SceneSurface, SceneSurface.Bounds());
    if (!moving) break;
    t += FramePace(30);
  }
  ComposeWindowImage();
  CopyOverlapping(SceneSurface, StageSurface);
  State.Busy = 0;
  State.EffectRunning = 0;
}

void TForm1::ScrollCommand(const char* arg) {
  std::vector<std::string> fields;
  for (std::string& f : SplitFields(arg, ", ")) {
    if (!f.empty()) fields.push_back(std::move(f));
  }
  fields.resize(std::max<size_t>(fields.size(), 4));
  const std::string name = Trimmed(fields[0]);
  const int direction = ReadNumber(fields[1].c_str());
  const int period = ReadNumber(fields[2].c_str());
  const int kind = ReadNumber(fields[3].c_str());

  State.MenuLock = 1;
  RefreshMenus();
  MarkPictureSeen(name);
  Surface picture;
  const bool loaded = LoadPicture(Archives, name, picture);
  if (!loaded) Problems.push_back("picture " + name);
  // Only a picture at least as large as the stage can be scrolled, in one of four directions.
  if (!loaded || picture.width < kStageWidth || picture.height < kStageHeight || direction < 0 || direction > 3) {
    State.MenuLock = 0;
    RefreshMenus();
    return;
  }
  State.ScreenMode = Screen::PictureScroll;
  const bool vertical = direction == 0 || direction == 2;
  const int steps = vertical ? picture.height - kStageHeight : picture.width - kStageWidth;
  // Upward and to the left the view starts at the far end and travels back to 0.
  const bool backwards = direction == 0 || direction == 3;
  auto putView = [&](int64_t f, Surface& out) {
    const int offset = static_cast<int>(backwards ? steps - f : f);
    CopyClipped(picture, vertical ? 0 : offset, vertical ? offset : 0, kStageWidth, kStageHeight, out, 0, 0);
  };

  CopyOverlapping(StageSurface, PreviousScreen);
  putView(0, StageSurface);
  RunTransition(kind);

  ResetFrameClock();
  State.Busy = 1;
  State.EffectRunning = 1;
  State.EffectInterrupt = 0;
  Surface& view = Effects.Frame;
  if (view.width != kStageWidth || view.height != kStageHeight) view.Resize(kStageWidth, kStageHeight);
  for (int64_t f = 0; f < steps; f += FramePace(period)) {
    putView(f, view);
    ShowOnWindow(view, view.Bounds());
    if (State.EffectInterrupt != 0) break;
  }
  State.Busy = 0;
  State.EffectRunning = 0;
  State.ScreenMode = Screen::Play;
  putView(steps, StageSurface);
  ShowOnWindow(StageSurface, StageSurface.Bounds());
  State.MenuLock = 0;
  RefreshMenus();
  DrawQuickButtons();
}

}  // namespace glomix
