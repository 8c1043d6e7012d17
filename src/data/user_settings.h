#pragma once
// The player's settings as the engine uses them after start-up has read them. The store that
// keeps them on disk fills this struct and writes single values back.
#include <array>
#include <cstdint>
#include <string>

namespace glomix {

struct UserSettings {
  std::string CDDir = "NULL";
  std::string GameDir;
  int32_t Left = -1, Top = -1;  // -1: centred on the screen
  int32_t BGM_ENA = 1;
  int32_t SE_ENA = 1;
  int32_t Delay = 0;
  int32_t GMode = 0;
  int32_t SMode = 0;
  int32_t Clear = 0;
  int32_t Seen = 1;
  int32_t SkipMode = 0;
  int32_t BreakonSelect = 1;
  int32_t MemorySaveMode = 0;
  std::string FontName;
  int32_t DirectSoundGlobal = 0;
  int32_t AnimQuality = 0;
  int32_t RC_MODE = 0;
  int32_t WHEEL_MODE = 0;
  int32_t CS_SWAP = 0;
  int32_t EFX_CUT = 1;
  int32_t CONFIG_MODE = 0;
  int32_t DatePanel = 1;
  int32_t TXWStyle = 1;
  int32_t CV_THROUGH = 0;
  int32_t CV1 = 1, CV2 = 1;
  std::array<int32_t, 5> SE{1, 1, 1, 1, 1};
  std::array<int32_t, 5> SE_LVL{};
  std::array<int32_t, 4> Vol{};
  int32_t FONTAA = 0;
  int32_t FONTSIZE = 0;
  int32_t FONTBold = 0;
  std::string PlayerName;
  std::string PlayerName2;
  int32_t LastSaveSlot = 0;
  std::array<int32_t, 10> GV{};
  int32_t TXBG_R = 0, TXBG_G = 0, TXBG_B = 0;
  int32_t TXBG_A = 0, TXBG_A2 = 0;
  int32_t TextExport = 0;  // 1: every finished page's text goes to the clipboard
  int32_t SelfVoicing = 0;  // 1: what the player would read is spoken
};

}  // namespace glomix
