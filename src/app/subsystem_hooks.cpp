// Entry points through which start-up, the frame loop and the input handlers reach the
// subsystems. Each forwards to the subsystem that owns it; a subsystem that is not built yet
// leaves its entry doing nothing, so the order of start-up and of every pass stays as it will be.
#include "app/form1.h"
#include "script/command_table.h"

namespace glomix {

// Script engine.
void TForm1::MarkSceneReached(const std::string&) {}
void TForm1::MarkRecollectionReached(const std::string&) {}
void TForm1::EndReplay() {}

// Graphics.
void TForm1::SelectPixelRoutines() {}

// Extras.
void TForm1::InitExtrasLists() {}
void TForm1::NextRecollectionScene() {}
void TForm1::MarkPictureSeen(const std::string&) {}
void TForm1::MarkAllPicturesSeen() {}
void TForm1::ViewerStep() {}
void TForm1::ViewerMouseDown(MouseButton, int, int) {}
void TForm1::ViewerMove(int, int) {}
void TForm1::RecollectionTick() {}
void TForm1::RecollectionClick(MouseButton, int, int) {}
void TForm1::RecollectionRelease(int, int) {}
void TForm1::RecollectionMove(int, int) {}

}  // namespace glomix
