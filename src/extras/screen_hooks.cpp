// The engine's entry points into the flowchart, the map screen, the plug board and the credit
// screens: each forwards to the screen that owns the state. Start-up reads the extras' lists here.
#include "app/form1.h"
#include "script/command_table.h"

namespace glomix {

namespace {
std::string ScriptName(const char* arg) {
  std::string name = arg;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
  return name;
}
}  // namespace

void TForm1::InitExtrasLists() {
  Gallery.RegisterLists(*this);
  FlowchartScreen.Load(*this);
  Recollection.Load(*this);
}

int TForm1::ExtrasCommand(int index, const char* line) {
  const char* arg = CommandArgument(index, line);
  switch (index) {
    // A tree or a map the game does not have shows nothing, and play goes on.
    case Command::Seltree: return FlowchartScreen.Open(*this, ReadNumber(arg)) ? 1 : 0;
    case Command::Map: return MapView.Open(*this) ? 1 : 0;
    case Command::Roll: StaffRollScreen.Play(*this, ScriptName(arg)); return 1;
    case Command::Sroll: TextScrollScreen.Play(*this); return 1;
    case Command::Chgprm: host_.Present(StageSurface, StageSurface.Bounds()); return 1;
    default: return CommandResult(index);
  }
}

void TForm1::SeltreeHover(int x, int y) { FlowchartScreen.MouseMove(*this, x, y); }

void TForm1::InitMapScreen() { MapView.Load(*this); }
void TForm1::DrawDayPicture() { MapView.DrawDayPicture(*this); }
void TForm1::MapScreenStep() { MapView.IdleStep(*this); }
void TForm1::MapClick(MouseButton button, int, int) { MapView.MouseDown(*this, button == MouseButton::Left); }
void TForm1::MapMove(int x, int y) { MapView.MouseMove(*this, x, y); }

void TForm1::OpenPlugBoard() { PlugBoardScreen.Open(*this); }
void TForm1::PlugBoardClick(MouseButton button, int x, int y) { PlugBoardScreen.Close(*this, button == MouseButton::Left, x, y); }
void TForm1::PlugBoardMove(int x, int y) { PlugBoardScreen.MouseMove(*this, x, y); }

// The roll and the scroll run inside their commands; a pass that still finds their mode (a game
// saved during one and loaded later) returns to play.
void TForm1::StaffRollStep() {
  if (!StaffRollScreen.Running()) State.ScreenMode = Screen::Play;
}
void TForm1::StaffRollClick(MouseButton, int, int) {}  // a press does not touch the roll
void TForm1::StaffRollControl(int action) { StaffRollScreen.Control(action); }
void TForm1::SkipTextScroll(int how) { TextScrollScreen.Skip(*this, how != 0); }
void TForm1::TextScrollClick(MouseButton, int, int) {
  if (TextScrollScreen.Running()) TextScrollScreen.Skip(*this, false);
  else State.ScreenMode = Screen::Play;
}

}  // namespace glomix
