// A staff roll script from arbitrary bytes: its lines, and each command's argument read as a
// window, a placement and a picture.
#include <cstdint>
#include <cstdlib>

#include "extras/credits.h"
#include "gfx/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const glomix::ImageView script{data, static_cast<int32_t>(size)};
  for (const glomix::StaffRollLine& line : glomix::ParseStaffRollScript(script)) {
    if (line.word.size() > 10) std::abort();
    glomix::Rect window{200, 200, 400, 400};
    glomix::ParseRollWindow(line.text, &window);
    if (window.x < 0 || window.y < 0 || window.x + window.w > glomix::kStageWidth ||
        window.y + window.h > glomix::kStageHeight) {
      std::abort();
    }
    glomix::ParseRollPlacement(line.text);
    std::string name;
    int effect = 0;
    glomix::ParseRollPicture(line.text, &name, &effect);
    if (name.size() > 64) std::abort();
  }
  for (const std::string& line : glomix::ReadScrollLines(script)) {
    if (line.size() > size) std::abort();
  }
  return 0;
}
