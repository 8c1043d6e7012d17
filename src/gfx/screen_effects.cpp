// Screen effects: the sprite layout defaults.
#include "gfx/screen_effects.h"

#include "app/form1.h"

namespace glomix {

void TForm1::ResetSpriteMotion() {
  for (size_t i = 0; i < DefaultSpriteLayout.size(); ++i) {
    Banks.S(80 + static_cast<int>(i)) = DefaultSpriteLayout[i];
  }
}

}  // namespace glomix
