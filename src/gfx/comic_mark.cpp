// The comic mark ("manpu"): a small masked picture beside a character, shown on the window at
// (S032, S033) until the next composition of the screen, static or blinking with the 55 ms tick.
// The mark keeps three copies of its area: what lies under it, the area with the mark, and a
// clean copy to blink back to.
#include <algorithm>

#include "app/form1.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "gfx/screen_effects.h"
#include "script/command_table.h"

namespace glomix {

void TForm1::ManpuCommand(const char* arg) {
  const std::vector<std::string> fields = SplitFields(arg, ",:");
  std::string name = fields[0];
  while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
  if (!LoadPicture(Archives, name, Effects.MarkPicture)) Problems.push_back("picture " + name);
  if (fields.size() >= 2) Effects.MarkMode = ReadNumber(fields[1].c_str());
  if (fields.size() >= 3) {
    Banks.S(32) = ReadNumber(fields[2].c_str());
    Banks.S(33) = fields.size() >= 4 ? ReadNumber(fields[3].c_str()) : 0;
  }

  const int width = Effects.MarkPicture.width / 2, height = Effects.MarkPicture.height;
  const int x = Banks.S(32), y = Banks.S(33);
  for (Surface* s : {&Effects.UnderMark, &Effects.MarkedArea, &Effects.CleanUnderMark}) {
    if (s->width != width || s->height != height) s->Resize(width, height);
    CopyClipped(SceneSurface, x, y, width, height, *s, 0, 0);
  }
  DrawSideBySideSprite(Effects.MarkedArea, 0, 0, Effects.MarkPicture);
  ShowMarkArea(Effects.MarkedArea);
  if (Effects.MarkMode == 1) CopyClipped(Effects.MarkedArea, 0, 0, width, height, StageSurface, x, y);
  Effects.MarkShown = 1;
}

// Shows a mark-sized surface on the window at (S032, S033), cut to the stage.
void TForm1::ShowMarkArea(const Surface& area) {
  const int x = Banks.S(32), y = Banks.S(33);
  const Rect shown = ClipRect({x, y, area.width, area.height}, kStageWidth, kStageHeight);
  if (shown.Empty()) return;
  Surface& frame = Effects.Frame;
  if (frame.width != kStageWidth || frame.height != kStageHeight) frame.Resize(kStageWidth, kStageHeight);
  CopyClipped(area, 0, 0, area.width, area.height, frame, x, y);
  ShowOnWindow(frame, shown);
}

void TForm1::MarkTick() {
  if (!Effects.MarkShown) return;
  // Another screen over the stage (the backlog, a panel, a gallery) must not get a mark drawn on it.
  if (State.ScreenMode != Screen::Play || State.BacklogOpen || State.ConfirmKind != 0) return;
  switch (Effects.MarkMode) {
    case 1: ShowMarkArea(Effects.CleanUnderMark); break;
    case 2:
      if (State.TickCounter % 4 == 0) {
        ShowMarkArea((State.TickCounter & 4) ? Effects.MarkedArea : Effects.CleanUnderMark);
      }
      break;
    default: break;
  }
}

void TForm1::RestoreUnderMark() {
  if (!Effects.MarkShown) return;
  ShowMarkArea(Effects.UnderMark);
  Effects.MarkShown = 0;
}

}  // namespace glomix
