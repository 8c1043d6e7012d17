#pragma once
// Screen effects that the script plays over the stage. For now: where the sprite layouts stand
// until a script moves them.
#include <array>
#include <cstdint>

namespace glomix {

// S080-S099 as start-up, "gameinit" and a sprite-motion reset leave them: the centre x of each
// position of the 1-, 2-, 3- and 4-sprite layouts (S080, S081-S082, S083-S085, S086-S089), then
// their top y (S090-S099), all 0.
inline constexpr std::array<int32_t, 20> DefaultSpriteLayout = {
    400, 250, 550, 200, 400, 600, 100, 300, 500, 700, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace glomix
