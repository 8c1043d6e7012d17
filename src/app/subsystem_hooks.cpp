// Entry points through which start-up, the frame loop and the input handlers reach the
// subsystems. Each forwards to the subsystem that owns it; a subsystem that is not built yet
// leaves its entry doing nothing, so the order of start-up and of every pass stays as it will be.
#include "app/form1.h"
#include "script/command_table.h"

namespace glomix {

// Graphics.
void TForm1::SelectPixelRoutines() {}

// Extras.
void TForm1::InitExtrasLists() {}

}  // namespace glomix
