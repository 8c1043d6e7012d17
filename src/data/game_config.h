#pragma once
// The game's fixed settings, read from the "_config" section of the script data. Every value
// starts as 0 or the empty string; strings are in the game's ENCODING (Shift-JIS unless it says UTF-8).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/char_encoding.h"

namespace glomix {

// One speaker of the NAME table: its name plate text and colour.
struct SpeakerEntry {
  std::string Name;
  uint32_t Color = 0;  // B * 65536 + G * 256 + R
  bool Defined = false;
};
inline constexpr int kSpeakerCount = 60;

struct GameConfig {
  std::string TITLE;
  std::string MAKER;
  std::string MAKER_REG;
  std::string GAME_ID;
  std::string DEFAULT_NAME;
  std::string DEFAULT_NAME2;
  std::string DEFAULT_NAME3;
  std::string DEFAULT_NAME4;

  // The adventure-layout text window.
  int32_t TXW_OFS_X = 0;
  int32_t TXW_OFS_Y = 0;
  int32_t TXW_SIZE_X = 0, TXW_SIZE_Y = 0;
  int32_t TXW_COLOR_R = 0, TXW_COLOR_G = 0, TXW_COLOR_B = 0;
  int32_t TXW_ALPHA = 0, TXW_ALPHA2 = 0;
  std::string FONT_NAME;
  int32_t FONT_SIZE = 0;

  // Choices.
  int32_t SELECT_Y_POS = 0, SELECT_Y_PITCH = 0;
  int32_t SELECT_EXPAND = 0;

  // Click-wait mark, name plate, text placement.
  int32_t CLICK_WAIT_OFS_X = 0, CLICK_WAIT_OFS_Y = 0;
  int32_t CLICK_WAIT_SIZE_X = 0, CLICK_WAIT_SIZE_Y = 0;
  int32_t CLICK_WAIT_PAT = 0, CLICK_WAIT_TIMING = 0;
  int32_t NP_OFS_X = 0, NP_OFS_Y = 0, NP_SZ_X = 0, NP_SZ_Y = 0;
  int32_t TX_OFS_X = 0, TX_OFS_Y = 0, TX_PITCH_X = 0, TX_PITCH_Y = 0;
  int32_t MOJI_MAX_X = 0, MOJI_MAX_Y = 0;
  int32_t TX2_OFS_X = 0, TX2_OFS_Y = 0, TX2_PITCH_X = 0, TX2_PITCH_Y = 0;
  int32_t MOJI_MAX2_X = 0, MOJI_MAX2_Y = 0;
  // 1: a run of Latin letters and digits is not broken across lines (a word longer than a whole
  // line still is). 0 keeps breaking at the line length.
  int32_t WORD_WRAP = 0;
  // 1: Latin, Cyrillic and Greek text stands at the font's advances with kerning and breaks
  // between words; full-width characters keep their cells. 0 keeps every character in its cells.
  int32_t PROPORTIONAL = 0;
  // The encoding of the scripts and of all text kept from them: "ENCODING:UTF-8" or Shift-JIS.
  TextEncoding ENCODING = TextEncoding::ShiftJis;

  // How many archives may be read from the CD folder.
  int32_t GZD_GRA = 0, GZD_GJP = 0, GZD_GDT = 0, GZD_WAV = 0, GZD_OGG = 0, GZD_SE = 0, GZD_ANIM = 0;

  std::array<int32_t, 4> VOLUME{};  // VOLUME1 ... VOLUME4
  int32_t TACHI_TYPE = 0;

  // The configuration screen.
  std::array<std::string, 2> CFG_GRA;
  std::array<int32_t, 4> CFG_WM_WIN{}, CFG_WM_FULL{}, CFG_GM_NORMAL{}, CFG_GM_FAST{}, CFG_TM_NORMAL{},
      CFG_TM_FAST{}, CFG_MS_STOP{}, CFG_MS_NONE{}, CFG_MW_SCENE{}, CFG_MW_LOG{}, CFG_CLOSE{},
      CFG_DETAIL{}, CFG_DEFAULT{};
  std::array<int32_t, 2> CFG_VOL_BAR{};
  std::string CFG_VOL_KNOB;
  std::array<std::array<int32_t, 2>, 4> CFG_VOL{};  // CFG_VOL1 ... CFG_VOL4
  std::array<int32_t, 4> CFG_VOL_DEFAULT{}, CFG_VOL_CVTEST{};
  std::array<int32_t, 4> CFG_AUTO{};
  std::string CFG_AUTO_KNOB;
  std::array<int32_t, 12> CFG_RIGHT_CLICK{};
  std::array<int32_t, 12> CFG_HSE{};
  std::array<int32_t, 10> CFG_SOUND{};
  std::array<int32_t, 2> CFG_SHASEL_SIZE{};
  std::array<int32_t, 6> CFG_SHASEL1{}, CFG_SHASEL2{}, CFG_SHASEL3{};

  // The on-stage yes/no panel.
  int32_t PANEL_USE = 0;
  std::array<int32_t, 2> PANEL_BASE{}, PANEL_YES{}, PANEL_NO{};

  // The backlog screen.
  std::array<int32_t, 4> LOG_BAR{}, LOG_BAR_INSIDE{}, LOG_BAR_UP{}, LOG_BAR_DOWN{}, LOG_WINDOW{};
  int32_t LOG_FONTSIZE = 0, LOG_PITCH = 0, LOG_LINES = 0;

  std::array<SpeakerEntry, kSpeakerCount> NAME{};
};

// ---- Reading the "_config" section (game_config.cpp).

// Applies one line of the section. False when the line ends the section ("END").
// `problem`, when given, is set to a description of a line the parser had to guess at (a number
// that is not decimal, a speaker number outside 0-59) and left empty otherwise.
bool ApplyConfigLine(std::string_view line, GameConfig* config, std::string* problem = nullptr);

// Applies every line of a section image (NUL-terminated lines, negation already undone) until
// the end of the image or "END". Problems found on the way are appended to `problems`.
void ParseConfigSection(std::string_view image, GameConfig* config,
                        std::vector<std::string>* problems = nullptr);

// The colour of a NAME entry's colour field: R, G, B characters, each 0-9 or A-F (times 16) or
// G (255); empty gives white.
uint32_t SpeakerColor(std::string_view field);

}  // namespace glomix
