#pragma once
// The game's fixed settings, read from the "_config" section of the script data.
#include <cstdint>
#include <string>

namespace glomix {

struct GameConfig {
  std::string TITLE;  // Shift-JIS
  std::string MAKER_REG;
  std::string GAME_ID;
  std::string DEFAULT_NAME;
  std::string DEFAULT_NAME2;
  std::string FONT_NAME;
  int32_t FONT_SIZE = 22;
  int32_t TXW_OFS_X = 0;
  int32_t TXW_OFS_Y = 0;
  int32_t PANEL_USE = 0;
  int32_t SELECT_EXPAND = 0;
};

}  // namespace glomix
