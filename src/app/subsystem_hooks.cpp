// Entry points through which start-up, the frame loop and the input handlers reach the
// subsystems. Each forwards to the subsystem that owns it; a subsystem that is not built yet
// leaves its entry doing nothing, so the order of start-up and of every pass stays as it will be.
#include "app/form1.h"
#include "script/command_table.h"

namespace glomix {

// Script engine.
int TForm1::ExtrasCommand(int index, const char*) { return CommandResult(index); }
void TForm1::SeltreeHover(int, int) {}

// Graphics.
void TForm1::SelectPixelRoutines() {}

// Extras.
void TForm1::InitExtrasLists() {}
void TForm1::InitMapScreen() {}
void TForm1::StaffRollStep() {}
void TForm1::StaffRollClick(MouseButton, int, int) {}
void TForm1::StaffRollControl(int) {}
void TForm1::SkipTextScroll(int) {}
void TForm1::TextScrollClick(MouseButton, int, int) {}
void TForm1::MapScreenStep() {}
void TForm1::MapClick(MouseButton, int, int) {}
void TForm1::MapMove(int, int) {}
const Surface* TForm1::MapPicture() { return nullptr; }
void TForm1::OpenPlugBoard() {}
void TForm1::PlugBoardClick(MouseButton, int, int) {}
void TForm1::PlugBoardMove(int, int) {}

}  // namespace glomix
