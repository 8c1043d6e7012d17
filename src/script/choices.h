#pragma once
// The choice on screen: a `select` menu (adventure or novel layout) or a `clickmap` of areas,
// their cases and script positions, the hovered case and the surfaces the menu is drawn with.
// TForm1 owns one (`Choice`); the routines are TForm1 members (script/choices.cpp). The parsers
// of case lines and area lines are plain functions so they can be tested alone.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/surface.h"

namespace glomix {

constexpr int kMaxChoices = 32;
constexpr int kChoiceTextMax = 63;
constexpr size_t kRecordedChoicesSize = 4096;

enum class AreaKind { Rectangle, Colour, PartsRectangle };

struct ChoiceArea {
  AreaKind kind = AreaKind::Rectangle;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t colourKey = 0;  // colour areas: 0xR0G0B0
  int cursor = 0;
  int sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0, dx = 0, dy = 0;  // '#' areas: the part drawn when hovered
};

// One area line of the "map" table. False when the line is not an area line at all.
bool ParseAreaLine(std::string_view line, ChoiceArea* area);

// What a `{` case line says.
struct CaseLine {
  enum Kind { Text, Conditional, NameSlot, Timeout } kind = Text;
  std::string text;       // Text and Conditional: the case's text
  std::string condition;  // Conditional: from the '(' on
  int slot = 0;           // NameSlot
  int timeout = 0;        // Timeout: n (x 20 ticks)
  int targetOffset = 0;   // where the case begins, from the '{': 0 = the next line
};
// `line` starts at the '{'. `clickmap` also knows "@n".
CaseLine ParseCaseLine(std::string_view line, bool clickmap);

struct ChoiceState {
  int32_t Count = 0;
  int32_t Hovered = 0;  // from 1; 0 none; -1 right after a menu was drawn
  std::array<std::string, kMaxChoices + 1> Text;
  std::array<int32_t, kMaxChoices + 1> Target{};
  int32_t End = 0;
  int32_t PanelX = 0, PanelY = 0, PanelWidth = 0;
  std::array<ChoiceArea, kMaxChoices + 1> Areas;  // novel `select` rows and `clickmap` areas
  std::array<uint8_t, kMaxChoices + 1> Active{};
  int32_t TimeoutTicks = 0, TimeoutChoice = 0;

  Surface Backup, Highlight;
  Surface RowPicture, RowPictureHot, WideRowPicture, WideRowPictureHot;  // "sys_sw", "sys_sw2", ...

  // Confirmed `select` cases of the scene being recorded for the recollection (S161..S163).
  std::array<uint8_t, kRecordedChoicesSize> RecordedChoices{};
};

}  // namespace glomix
