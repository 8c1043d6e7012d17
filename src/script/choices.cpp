// Choices and branching: `select` menus, `clickmap` areas and `switch`.
#include "script/choices.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/form1.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/script_image.h"

namespace glomix {

namespace {

// Characters that are not hex digits count as 0, so "$G" gives the same digit value as "$0".
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// Copies a w-by-h block of 3-byte pixels one pixel at a time, skipping each pixel whose source or
// destination lies outside its surface; a zero or negative width or height copies nothing.
void CopyArea(const Surface& from, const Rect& r, Surface& to, int tx, int ty) {
  for (int y = 0; y < r.h; ++y) {
    const int sy = r.y + y, dy = ty + y;
    if (sy < 0 || sy >= from.height || dy < 0 || dy >= to.height) continue;
    for (int x = 0; x < r.w; ++x) {
      const int sx = r.x + x, dx = tx + x;
      if (sx < 0 || sx >= from.width || dx < 0 || dx >= to.width) continue;
      std::memcpy(to.Row(dy) + dx * 3, from.Row(sy) + sx * 3, 3);
    }
  }
}

}  // namespace

// Parses one area line of the map table: a label field up to the first comma (at most 64 bytes
// kept), then up to 10 comma-separated numbers. Always returns true; missing numbers stay 0.
bool ParseAreaLine(std::string_view line, ChoiceArea* area) {
  *area = ChoiceArea();
  size_t fieldEnd = line.find(',');
  if (fieldEnd == std::string_view::npos) fieldEnd = line.size();
  const std::string_view field = line.substr(0, std::min<size_t>(fieldEnd, 64));
  int numbers[10] = {};
  int count = 0;
  // count ends as the number of commas read, at most 10; for "#,1,2,3,4,5,6,7,8" the loop reads 8
  // numbers and count is 8.
  for (size_t p = fieldEnd; p < line.size() && count < 10; ++count) {
    const std::string text(line.substr(p + 1));
    numbers[count] = ReadNumber(text.c_str());
    p = line.find(',', p + 1);
    if (p == std::string_view::npos) {
      ++count;
      break;
    }
  }
  // Colour area: each of the three hex digits becomes the high nibble of the red, green and blue
  // bytes, matching the 0xF0F0F0 mask ClickmapHover applies to the parts sheet; "$F80" gives
  // 0xF08000. The first number is the cursor and the rectangle fields keep their defaults.
  if (!field.empty() && field[0] == '$') {
    area->kind = AreaKind::Colour;
    const int r = field.size() > 1 ? HexDigit(field[1]) : 0;
    const int g = field.size() > 2 ? HexDigit(field[2]) : 0;
    const int b = field.size() > 3 ? HexDigit(field[3]) : 0;
    area->colourKey = static_cast<uint32_t>(r * 0x100000 + g * 0x1000 + b * 0x10);
    area->cursor = numbers[0];
    return true;
  }
  // Corners are normalised, so either diagonal order works: 100,50,20,10 gives x from 20 to 100
  // and y from 10 to 50.
  area->x1 = std::min(numbers[0], numbers[2]);
  area->x2 = std::max(numbers[0], numbers[2]);
  area->y1 = std::min(numbers[1], numbers[3]);
  area->y2 = std::max(numbers[1], numbers[3]);
  // '#' areas also carry a parts-sheet source rectangle and a destination point, which defaults to
  // the source's top-left corner when the ninth or tenth number is absent.
  if (!field.empty() && field[0] == '#') {
    area->kind = AreaKind::PartsRectangle;
    area->sx1 = numbers[4];
    area->sy1 = numbers[5];
    area->sx2 = numbers[6];
    area->sy2 = numbers[7];
    area->dx = count > 8 ? numbers[8] : area->sx1;
    area->dy = count > 9 ? numbers[9] : area->sy1;
  }
  return true;
}

// Skips the line's first byte (the case's opening mark) and classifies the rest by its first
// character; `clickmap` enables the '@' timeout form.
CaseLine ParseCaseLine(std::string_view line, bool clickmap) {
  CaseLine c;
  const std::string_view rest = line.size() > 1 ? line.substr(1) : std::string_view();
  if (!rest.empty() && rest[0] == '(') {
    c.kind = CaseLine::Conditional;
    // The condition keeps the whole rest, text after the ')' included; the shown text is what
    // follows the first ')', or empty without one.
    c.condition = std::string(rest);
    const size_t close = rest.find(')');
    c.text = close == std::string_view::npos ? std::string() : std::string(rest.substr(close + 1));
  } else if (!rest.empty() && rest[0] == '$') {
    c.kind = CaseLine::NameSlot;
    const char d = rest.size() > 1 ? rest[1] : 0;
    // A missing or non-digit character selects slot 0.
    c.slot = (d >= '0' && d <= '9') ? d - '0' : 0;
    c.targetOffset = rest.size() > 1 ? 3 : 2;  // right after the digit
  } else if (clickmap && !rest.empty() && rest[0] == '@') {
    c.kind = CaseLine::Timeout;
    // The number after '@' is the timeout count that CollectCases multiplies by 20 into ticks.
    c.timeout = ReadNumber(std::string(rest.substr(1)).c_str());
  } else {
    // Plain case: everything after the opening mark is its text, even when that is empty.
    c.text = std::string(rest);
  }
  return c;
}

// ---- The commands.

int TForm1::ChoiceCommand(int index, const char* line) {
  switch (index) {
    case Command::Select: {
      // A preset expression starts at byte 8 when byte 6 is present and byte 7 is a space; a
      // non-zero value takes that case without showing the menu.
      const int32_t preset = line[6] != 0 && line[7] == ' ' ? Evaluate(Expr, line + 8) : 0;
      ShowSelect(preset);
      return 1;
    }
    case Command::Clickmap:
      // The cases are read only when the map table supplied the areas they attach to.
      if (ShowClickMap(CommandArgument(index, line))) ParseClickMapCases();
      return 1;
    case Command::Switch: SwitchCommand(CommandArgument(index, line)); return 1;
    // Any other command index is passed to CommandResult.
    default: return CommandResult(index);
  }
}

void TForm1::LoadChoicePictures() {
  ChoiceState& c = Choice;
  for (auto [name, surface] : {std::pair<const char*, Surface*>{"sys_sw", &c.RowPicture}, {"sys_sw2", &c.RowPictureHot}}) {
    *surface = Surface();
    LoadPicture(Archives, name, *surface);
  }
  c.WideRowPicture = Surface();
  c.WideRowPictureHot = Surface();
  // Wide pictures are loaded only when the configuration enables them; otherwise they stay empty.
  if (Config.SELECT_EXPAND != 0) {
    LoadPicture(Archives, "sys_sww", c.WideRowPicture);
    LoadPicture(Archives, "sys_sww2", c.WideRowPictureHot);
  }
}

// Collects up to 32 case lines from ReadPos. `clickmap`: the k-th case belongs to the k-th area and
// a false condition only marks it inactive.
void TForm1::CollectCases(bool clickmap) {
  ChoiceState& c = Choice;
  const ImageView image = MainImage();
  int32_t position = Script.ReadPos;
  int kept = 0;
  // End stays kNotFound unless the scan reaches a '}' before the next '{'.
  c.End = kNotFound;
  const bool novel = Banks.S(160) == 1;
  const int wideWidth = c.WideRowPicture.width, wideHeight = c.WideRowPicture.height;
  int row = State.TextRow;
  for (int n = 0; n < kMaxChoices; ++n) {
    // The next '{' and '}' from the current position: a '{' after the '}', or none at all, means
    // the block has no more cases.
    const int32_t open = SkipBlock(image, position, '{');
    const int32_t close = SkipBlock(image, position, '}');
    if (open == kNotFound || open >= close) {
      c.End = close;
      break;
    }
    // The next search starts one byte past this case's mark.
    position = open + 1;
    int32_t lineEnd = open;
    while (lineEnd < image.size && image.bytes[lineEnd] != 0) ++lineEnd;
    const std::string_view text(reinterpret_cast<const char*>(image.bytes) + open, lineEnd - open);
    const CaseLine line = ParseCaseLine(text, clickmap);
    // Case lines are NUL-terminated in the script image; the following line starts past the NUL.
    const int32_t nextLine = lineEnd + 1;
    if (clickmap) {
      const int k = n + 1;
      // k counts every case, active or not, so the k-th case stays bound to the k-th area; cases
      // past the map's area count are read and dropped.
      if (k > c.Count) continue;  // more cases than areas: nothing to attach them to
      c.Active[k] = 1;
      // A name-slot case jumps to the byte right after its digit within the case line; the others
      // jump to the next line.
      c.Target[k] = line.targetOffset ? open + line.targetOffset : nextLine;
      if (line.kind == CaseLine::Conditional) c.Active[k] = EvaluateCondition(Expr, line.condition) ? 1 : 0;
      if (line.kind == CaseLine::NameSlot) c.Text[k] = NameSlotText(line.slot);
      else c.Text[k] = line.text;
      if (line.kind == CaseLine::Timeout) {
        // A timeout of 3 becomes 60 ticks, counted down by ChoiceHoverTick.
        c.TimeoutTicks = line.timeout * 20;
        c.TimeoutChoice = k;
      }
      continue;
    }
    // In a select menu a false condition drops the case entirely, and kept renumbers the rest from
    // 1 without gaps: with cases A, false B and C, C becomes case 2.
    if (line.kind == CaseLine::Conditional && !EvaluateCondition(Expr, line.condition)) continue;
    const std::string caseText = line.kind == CaseLine::NameSlot ? NameSlotText(line.slot) : line.text;
    // Texts longer than kChoiceTextMax bytes are dropped the same way.
    if (caseText.size() > kChoiceTextMax) continue;
    ++kept;
    c.Text[kept] = caseText;
    c.Target[kept] = line.targetOffset ? open + line.targetOffset : nextLine;
    // In the novel layout each kept case gets a rectangle as wide as the wide row picture, centred
    // on the stage, one text row apart from the current text row on, and half that picture's
    // height tall.
    if (novel) {
      ChoiceArea& a = c.Areas[kept];
      a = ChoiceArea();
      a.x1 = (kStageWidth - wideWidth) / 2;
      a.x2 = a.x1 + wideWidth;
      a.y1 = row * Config.TX2_PITCH_Y + Config.TX2_OFS_Y;
      a.y2 = a.y1 + wideHeight / 2;
      ++row;
    }
  }
  // A click map's Count comes from its table and is kept.
  if (!clickmap) c.Count = kept;
}

void TForm1::ShowSelect(int32_t preset) {
  ChoiceState& c = Choice;
  EngineState& s = State;
  // A preset choice cancels skip and auto before the case is taken.
  if (preset != 0) StopSkipAndAuto(false);
  PlaySystemSound("SSE02");
  s.Busy = 1;
  const bool novel = Banks.S(160) == 1;
  s.ChoiceKind = novel ? 2 : 1;
  c.Count = 0;
  CollectCases(false);
  // Preset: the menu is never drawn; an index outside 1 to Count falls through to the line after
  // the command.
  if (preset != 0) {
    s.Busy = 0;
    s.ChoiceKind = 0;
    if (preset >= 1 && preset <= c.Count) GoToChoice(preset);
    else Script.NeedLine = 1;  // no such case: play goes on after the command
    return;
  }
  // Backup keeps the stage for restoring after the choice; Highlight is a second copy drawn with
  // the hot pictures and text, so hovering presents each row from one surface or the other.
  c.Backup = StageSurface;
  c.Highlight = StageSurface;
  Glyphs.SetPointSize(TextPointSize());
  if (!novel) {
    const int pitch = Config.SELECT_Y_PITCH;
    // The panel is centred on SELECT_Y_POS: with pitch 40 and 3 cases at 300, PanelY is 300 - 20 *
    // 3 = 240 and rows start at 240, 280 and 320.
    c.PanelY = Config.SELECT_Y_POS - (pitch / 2) * c.Count;
    size_t longest = 0;
    for (int i = 1; i <= c.Count; ++i) {
      longest = std::max(longest, Config.ENCODING == TextEncoding::Utf8 ? CountCells(Config.ENCODING, c.Text[i])
                                                                        : c.Text[i].size());
    }
    // Without wide pictures (SELECT_EXPAND 0) the normal rows serve every length.
    const bool wide = Config.SELECT_EXPAND != 0 && longest >= static_cast<size_t>(2 * Config.SELECT_EXPAND);
    // With SELECT_EXPAND 10 the wide pictures are used once any case reaches 20 bytes (cells for
    // UTF-8).
    const Surface& normal = wide ? c.WideRowPicture : c.RowPicture;
    const Surface& hot = wide ? c.WideRowPictureHot : c.RowPictureHot;
    c.PanelWidth = normal.width;
    c.PanelX = (kStageWidth - c.PanelWidth) / 2;
    // The text offset always comes from the normal row picture's height, even when wide pictures
    // are drawn.
    const int textOffset = c.RowPicture.height / 4 - Config.FONT_SIZE / 2 - 3;
    for (int i = 0; i < c.Count; ++i) {
      const int top = c.PanelY + i * pitch;
      if (normal.width > 0) DrawStackedSprite(StageSurface, c.PanelX, top, normal);
      if (hot.width > 0) DrawStackedSprite(c.Highlight, c.PanelX, top, hot);
      DrawTextCellsCentered(Glyphs, Config.ENCODING, c.Text[i + 1], StageSurface, 400, top + textOffset,
                            Config.TX_PITCH_X, 0, DefaultTextColor());
      DrawTextCellsCentered(Glyphs, Config.ENCODING, c.Text[i + 1], c.Highlight, 400, top + textOffset,
                            Config.TX_PITCH_X, 2, DefaultTextColor());
    }
  } else {
    for (int i = 1; i <= c.Count; ++i) {
      const ChoiceArea& a = c.Areas[i];
      if (c.WideRowPicture.width > 0) DrawStackedSprite(StageSurface, a.x1, a.y1, c.WideRowPicture);
      if (c.WideRowPictureHot.width > 0) DrawStackedSprite(c.Highlight, a.x1, a.y1, c.WideRowPictureHot);
      DrawTextCellsCentered(Glyphs, Config.ENCODING, c.Text[i], StageSurface, (a.x1 + a.x2) / 2, a.y1 + 5,
                            Config.TX_PITCH_X, 7, DefaultTextColor());
      DrawTextCellsCentered(Glyphs, Config.ENCODING, c.Text[i], c.Highlight, (a.x1 + a.x2) / 2, a.y1 + 5,
                            Config.TX_PITCH_X, 4, DefaultTextColor());
    }
  }
  Glyphs.SetTextColor(0, DefaultTextColor());
  host_.Present(StageSurface, StageSurface.Bounds());
  SayChoices();
  // S(161) 2 marks a replay, S(162) the record's length and S(163) the replay position; the novel
  // layout is never replayed.
  if (!novel && Banks.S(161) == 2) {
    // Recollection replay: the recorded case is taken without waiting for the player. A position
    // outside the record, or a case this menu does not have, ends the replay of choices and the
    // player chooses.
    const int32_t at = Banks.S(163);
    const int32_t recorded = std::clamp<int32_t>(Banks.S(162), 0, static_cast<int32_t>(kRecordedChoicesSize));
    const int chosen = at >= 0 && at < recorded ? c.RecordedChoices[at] : 0;
    if (chosen >= 1 && chosen <= c.Count) {
      Banks.S(163) = at + 1;
      if (Banks.S(163) >= recorded) {  // the last one: recording goes on behind it
        Banks.S(161) = 1;
        Banks.S(162) = Banks.S(163);
      }
      // The recorded case is confirmed as if hovered; ConfirmChoice(true) blinks longer and does
      // not record it again.
      c.Hovered = chosen;
      s.Busy = 0;
      ConfirmChoice(true);
      return;
    }
    // Fallback: back to recording from the clamped position, so later choices overwrite the record
    // from there.
    Banks.S(161) = 1;
    Banks.S(162) = Banks.S(163) = std::clamp<int32_t>(at, 0, recorded);
  }
  // -1 never equals a computed hover, so HoverChoice always draws the rows once here.
  c.Hovered = -1;
  HoverChoice(s.LastMouseX, s.LastMouseY);
  s.Busy = 0;
}

void TForm1::GoToChoice(int n) {
  // n is clamped to 0 to kMaxChoices before indexing Target.
  Script.ReadPos = Choice.Target[std::clamp(n, 0, kMaxChoices)];
  Banks.S(10) = 0;
  Script.NeedLine = 1;
}

// The strip of a `select` row, or its rectangle in the novel layout.
Rect TForm1::SelectRowArea(int n) {
  const ChoiceState& c = Choice;
  // Kind 2 is the novel layout, using the rectangles CollectCases built; otherwise rows are
  // 1-based strips of the panel, one pitch tall.
  if (State.ChoiceKind == 2) {
    const ChoiceArea& a = c.Areas[n];
    return ClipRect({a.x1, a.y1, a.x2 - a.x1, a.y2 - a.y1}, kStageWidth, kStageHeight);
  }
  return ClipRect({c.PanelX, c.PanelY + (n - 1) * Config.SELECT_Y_PITCH, c.PanelWidth, Config.SELECT_Y_PITCH},
                  kStageWidth, kStageHeight);
}

void TForm1::HoverChoice(int x, int y) {
  ChoiceState& c = Choice;
  // Click maps hit-test by colour and rectangle in ClickmapHover instead.
  if (State.ChoiceKind == 4) return ClickmapHover(x, y);
  int hovered = 0;
  if (State.ChoiceKind == 1) {
    const int pitch = Config.SELECT_Y_PITCH;
    if (pitch > 0 && 400 - c.PanelWidth / 2 < x && x < 400 + c.PanelWidth / 2 && c.PanelY < y &&
        y < c.PanelY + pitch * c.Count) {
      // Row from height: with PanelY 240 and pitch 40, y 325 gives 85 / 40 + 1 = 3. Edges are
      // exclusive, so a point on the panel's border hovers nothing.
      hovered = (y - c.PanelY) / pitch + 1;
    }
  } else if (State.ChoiceKind == 2) {
    for (int i = 1; i <= c.Count && hovered == 0; ++i) {
      const ChoiceArea& a = c.Areas[i];
      if (a.x1 < x && x < a.x2 && a.y1 < y && y < a.y2) hovered = i;
    }
  }
  // Nothing is redrawn or spoken while the hover stays on the same row.
  if (hovered == c.Hovered) return;
  // Every row is presented again, the hovered one from Highlight and the rest from the stage,
  // which also clears the previous highlight; hovered 0 shows all rows plain.
  for (int i = 1; i <= c.Count; ++i) {
    const Rect area = SelectRowArea(i);
    if (!area.Empty()) host_.Present(i == hovered ? c.Highlight : StageSurface, area);
  }
  c.Hovered = hovered;
  if (hovered > 0) SayGameText(c.Text[hovered]);
}

// Self-voicing: the cases as the choice appears, in their order.
void TForm1::SayChoices() {
  std::string cases;
  for (int k = 1; k <= Choice.Count; ++k) {
    // Inactive click-map cases are not read out.
    if (State.ChoiceKind == 4 && !Choice.Active[k]) continue;
    const std::string text = ChoiceLabel(k);
    if (!text.empty()) cases += (cases.empty() ? "" : "、") + SjisToUtf8(text);
  }
  if (!cases.empty()) Say("選択肢: " + cases);
}

// A case's text as the player sees it: a click map's '*' and '#' marks are not shown.
std::string TForm1::ChoiceLabel(int k) const {
  const std::string& text = Choice.Text[k];
  // Only click maps strip the first character; a select case keeps a leading '*' or '#'.
  const bool marked = State.ChoiceKind == 4 && !text.empty() && (text[0] == '*' || text[0] == '#');
  return marked ? text.substr(1) : text;
}

void TForm1::ConfirmChoice(bool replay) {
  ChoiceState& c = Choice;
  EngineState& s = State;
  const bool flowchart = s.ChoiceKind == 6;  // the flowchart keeps its own hover and is not recorded
  // Without a hovered case in 1 to kMaxChoices, a click confirms nothing.
  if (!flowchart && (c.Hovered <= 0 || c.Hovered > kMaxChoices)) return;
  // When name slot 7 is set, the sound named in slot 8 plays; otherwise the system confirm sound.
  if (!Script.NameSlots[7].empty()) PlaySoundByName(Script.NameSlots[8]);
  else PlaySystemSound("SSE01");
  if (flowchart) return FlowchartScreen.Choose(*this);
  // Only `select` cases are recorded, and a replayed case is in the record already: a replay feeds
  // the record to `select` menus alone.
  if (Banks.S(161) == 1 && !replay && (s.ChoiceKind == 1 || s.ChoiceKind == 2)) {
    const int32_t at = Banks.S(162);
    // Once the record is full, further choices are not recorded.
    if (at >= 0 && static_cast<size_t>(at) < kRecordedChoicesSize) {
      c.RecordedChoices[at] = static_cast<uint8_t>(c.Hovered);
      Banks.S(162) = at + 1;
    }
  }
  // A confirmed choice cancels any click-map timeout.
  c.TimeoutTicks = 0;
  const int chosen = c.Hovered;
  switch (s.ChoiceKind) {
    case 1: {
      s.Busy = 1;
      const Rect row = SelectRowArea(chosen);
      // The chosen row blinks between Highlight and the stage, 200 ms per blink: 4 blinks (800 ms)
      // normally, 14 (2800 ms) during a replay.
      for (int i = 0; i < (replay ? 14 : 4); ++i) {
        if (!row.Empty()) host_.Present(c.Highlight, row);
        WaitUntil(host_.Now() + 100);
        if (!row.Empty()) host_.Present(StageSurface, row);
        WaitUntil(host_.Now() + 100);
      }
      s.Busy = 0;
      Banks.S(15) = 0;
      s.ChoiceKind = 0;
      // The stage from before the menu is restored so play continues without the rows.
      CopyOverlapping(c.Backup, StageSurface);
      host_.Present(StageSurface, StageSurface.Bounds());
      if (s.TextWindowShown) NewPage();
      GoToChoice(chosen);
      break;
    }
    // The novel layout has no blink; the new page replaces the rows.
    case 2:
      Banks.S(15) = 0;
      NewPage();
      GoToChoice(chosen);
      s.ChoiceKind = 0;
      break;
    case 4:
      // CloseClickMap restores the stage from Backup and resets the cursor.
      CloseClickMap();
      Banks.S(15) = 0;
      GoToChoice(chosen);
      s.ChoiceKind = 0;
      break;
    default: break;
  }
}

// ---- Click maps.

// Reads the areas of `name` from the "map" table. False (and no choice open) when the table does
// not hold the name or ends before its areas do.
bool TForm1::ShowClickMap(const std::string& rawName) {
  ChoiceState& c = Choice;
  std::string name = rawName;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
  // Cleared first, so every early return below leaves no choice open.
  State.ChoiceKind = 0;
  c.Count = 0;
  c.TimeoutTicks = 0;
  c.TimeoutChoice = 0;
  // Loads the "map" table; false when it cannot be loaded.
  if (!LoadScript("map", 2)) return false;
  const ImageView table = TableImage();
  int32_t position = -1;
  // Finds the first ':' whose following bytes equal the name, ignoring case; the loop bound keeps
  // the compared bytes inside the table.
  for (int32_t p = 0; p + 1 + static_cast<int32_t>(name.size()) <= table.size; ++p) {
    if (table.bytes[p] != ':') continue;
    const std::string_view text(reinterpret_cast<const char*>(table.bytes) + p + 1, name.size());
    if (EqualsIgnoringCase(text, name)) {
      position = p;
      break;
    }
  }
  if (position < 0) return false;
  glomix::ReadTableLine(table, &position);  // the rest of the name line
  if (position >= table.size) return false;
  // The line after the name holds the number of areas, which must be 0 to kMaxChoices.
  const int count = ReadNumber(glomix::ReadTableLine(table, &position).c_str());
  if (count < 0 || count > kMaxChoices) return false;
  // Each area starts active and without text, aimed at the current read position, until
  // CollectCases supplies the cases.
  for (int k = 1; k <= count; ++k) {
    if (position >= table.size) return false;  // the table ends before the areas do
    const std::string line = glomix::ReadTableLine(table, &position);
    ParseAreaLine(line, &c.Areas[k]);
    c.Text[k].clear();
    c.Active[k] = 1;
    c.Target[k] = Script.ReadPos;
  }
  // Count is set only after every area was read, so a short table leaves Count at 0.
  c.Count = count;
  c.Hovered = 0;
  State.ChoiceKind = 4;
  return true;
}

void TForm1::ParseClickMapCases() {
  ChoiceState& c = Choice;
  CollectCases(true);
  c.Backup = StageSurface;
  c.Highlight = StageSurface;
  // Labels: centred in a box as wide as the text plus 32 pixels, (y2 - y1 - 24) / 2 below y1. A
  // colour area has no rectangle, so its box is centred on the stage's corner. The backup keeps
  // the stage without them for when the map is done.
  bool drew = false;
  for (int k = 1; k <= c.Count; ++k) {
    const std::string& label = c.Text[k];
    if (label.empty()) continue;  // a timeout case has no text
    // UTF-8 text is 8 pixels per cell; otherwise a byte of 0x80 or more with a byte after it
    // counts as a 16-pixel double-byte character. "AB" plus one such character is 8 + 8 + 16 = 32
    // pixels, a 64-pixel box.
    int textWidth = 0;
    if (Config.ENCODING == TextEncoding::Utf8) {
      textWidth = 8 * static_cast<int>(CountCells(Config.ENCODING, label));
    } else {
      for (size_t i = 0; i < label.size();) {
        const bool two = static_cast<uint8_t>(label[i]) >= 0x80 && i + 1 < label.size();
        textWidth += two ? 16 : 8;
        i += two ? 2 : 1;
      }
    }
    const ChoiceArea& a = c.Areas[k];
    const int boxWidth = textWidth + 32;
    const int boxX = a.x1 + (a.x2 - a.x1 - boxWidth) / 2;
    const int boxY = a.y1 + (a.y2 - a.y1 - 24) / 2;
    // Only the clipped box is dimmed, while the text below is placed from the unclipped box
    // position.
    const Rect box = ClipRect({boxX, boxY, boxWidth, 24}, StageSurface.width, StageSurface.height);
    for (int y = box.y; y < box.y + box.h; ++y) {
      uint8_t* p = StageSurface.Row(y) + box.x * 3;
      for (int i = 0; i < box.w * 3; ++i) p[i] = static_cast<uint8_t>(p[i] / 2);  // a dimmed plate
    }
    LabelGlyphs.SetTextColor(0, kWhite);
    int x = boxX + 16;
    const auto* bytes = reinterpret_cast<const uint8_t*>(label.data());
    for (size_t i = 0; i < label.size();) {
      int length = 0;
      if (Config.ENCODING == TextEncoding::Utf8) length = CharLength(Config.ENCODING, bytes + i, label.size() - i);
      else CharacterCode(bytes + i, label.size() - i, &length);
      // A zero length ends the label.
      if (length == 0) break;
      PrepareGameChar(LabelGlyphs, bytes + i, static_cast<int>(label.size() - i));
      LabelGlyphs.DrawGlyph(StageSurface, x, boxY + 2 - 2);
      // Advance 8 pixels per cell for UTF-8, else 8 per byte, so a double-byte character moves 16
      // pixels.
      x += 8 * (Config.ENCODING == TextEncoding::Utf8 ? CharCells(Config.ENCODING, bytes + i, length) : length);
      i += static_cast<size_t>(length);
    }
    drew = true;
  }
  if (drew) host_.Present(StageSurface, StageSurface.Bounds());
  SayChoices();
  // Highlight becomes the labelled stage, the base that ClickmapHover copies parts onto.
  c.Highlight = StageSurface;
  ClickmapHover(State.LastMouseX, State.LastMouseY);
}

void TForm1::ClickmapHover(int x, int y) {
  ChoiceState& c = Choice;
  if (State.ChoiceKind != 4) return;
  uint32_t pixel = 0;
  // Outside the parts sheet the pixel stays 0.
  if (x >= 0 && y >= 0 && x < PartsSheet.width && y < PartsSheet.height) {
    const uint8_t* p = PartsSheet.Row(y) + x * 3;
    // Surface bytes are blue, green, red; the mask keeps each channel's high nibble to compare
    // with the area's colour key.
    pixel = (static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0]) & 0xF0F0F0;
  }
  int hovered = 0;
  // First match wins. Colour areas ignore Active; rectangle areas need it and a point strictly
  // inside.
  for (int k = 1; k <= c.Count && hovered == 0; ++k) {
    const ChoiceArea& a = c.Areas[k];
    if (a.kind == AreaKind::Colour) {
      if (a.colourKey == pixel) hovered = k;
    } else if (c.Active[k] && a.x1 < x && x < a.x2 && a.y1 < y && y < a.y2) {
      hovered = k;
    }
  }
  if (hovered == c.Hovered) return;
  // A colour area asks for its own numbered cursor, a picture of the game we do not have; the
  // desktop's pointing hand says the same thing: this can be clicked.
  const bool colourArea = hovered > 0 && c.Areas[hovered].kind == AreaKind::Colour;
  host_.SetCursorShape(colourArea ? Host::CursorShape::PointingHand : Host::CursorShape::Arrow);
  auto marked = [&](int k) { return k > 0 && !c.Text[k].empty() && (c.Text[k][0] == '*' || c.Text[k][0] == '#'); };
  // The area of the previously hovered marked case is restored from the stage before the new hover
  // is drawn.
  if (marked(c.Hovered)) {
    const ChoiceArea& a = c.Areas[c.Hovered];
    const Rect r = ClipRect({a.x1, a.y1, a.x2 - a.x1, a.y2 - a.y1}, kStageWidth, kStageHeight);
    if (!r.Empty()) host_.Present(StageSurface, r);
  }
  c.Hovered = hovered;
  // Leaving every area shows the whole stage again.
  if (hovered == 0) {
    host_.Present(StageSurface, StageSurface.Bounds());
    return;
  }
  SayGameText(ChoiceLabel(hovered));
  // Highlight is rebuilt from the stage on each hover change, so only one case's parts show at a
  // time.
  CopyOverlapping(StageSurface, c.Highlight);
  // When name slot 6 is set, the sound named in slot 7 plays on each new hover.
  if (!Script.NameSlots[6].empty()) PlaySoundByName(Script.NameSlots[7]);
  // Parts come from TransitionWork when S(15) is 1, else from the parts sheet.
  const Surface& parts = Banks.S(15) == 1 ? TransitionWork : PartsSheet;
  const ChoiceArea& a = c.Areas[hovered];
  // Only marked cases show parts: the area itself is copied from the parts surface, and a
  // parts-rectangle area also copies its source rectangle to its destination point. An unmarked
  // case presents Highlight unchanged, which matches the stage.
  if (marked(hovered)) {
    CopyArea(parts, {a.x1, a.y1, a.x2 - a.x1, a.y2 - a.y1}, c.Highlight, a.x1, a.y1);
    if (c.Text[hovered][0] == '#' || a.kind == AreaKind::PartsRectangle) {
      if (a.kind == AreaKind::PartsRectangle) {
        CopyArea(parts, {a.sx1, a.sy1, a.sx2 - a.sx1, a.sy2 - a.sy1}, c.Highlight, a.dx, a.dy);
      }
    }
  }
  host_.Present(c.Highlight, c.Highlight.Bounds());
}

// ---- Entry points of the input and the timer.

void TForm1::ChoiceClick(int x, int y) {
  // The click position updates the hover first, so a click without an earlier mouse move still
  // picks the case under it.
  if (State.ChoiceKind == 4) ClickmapHover(x, y);
  else if (State.ChoiceKind == 1 || State.ChoiceKind == 2) HoverChoice(x, y);
  ConfirmChoice(false);
}

void TForm1::ChoiceRightClick(int x, int y) {
  // A right click confirms only in a click map.
  if (State.ChoiceKind == 4) ChoiceClick(x, y);
}

void TForm1::ChoiceHoverTick() {
  ChoiceState& c = Choice;
  // Counting runs only in an open click map that has a timeout case.
  if (State.ChoiceKind != 4 || c.TimeoutChoice == 0 || c.TimeoutTicks <= 0) return;
  // On the tick that reaches 0 the map closes and play jumps to the timeout case, without the
  // confirm sound or recording.
  if (--c.TimeoutTicks > 0) return;
  CloseClickMap();
  Banks.S(15) = 0;
  GoToChoice(c.TimeoutChoice);
  State.ChoiceKind = 0;
  c.TimeoutChoice = 0;
}

// The map is done: the stage without the labels is shown again.
void TForm1::CloseClickMap() {
  host_.SetCursorShape(Host::CursorShape::Arrow);
  // Backup holds the stage from before the labels were drawn.
  CopyOverlapping(Choice.Backup, StageSurface);
  host_.Present(StageSurface, StageSurface.Bounds());
}

// A click that lands on case n: the same confirmation, without aiming the mouse at it.
void TForm1::ConfirmChoiceCase(int n) {
  if (State.ChoiceKind != 1 && State.ChoiceKind != 2 && State.ChoiceKind != 4) return;
  // Cases outside 1 to Count are ignored.
  if (n < 1 || n > Choice.Count) return;
  Choice.Hovered = n;
  ConfirmChoice(false);
}

void TForm1::SelectHover(int x, int y) { HoverChoice(x, y); }
int TForm1::HoveredChoice() { return Choice.Hovered; }
int TForm1::ChoiceCount() { return Choice.Count; }

// The pointer position for a select row: 57 pixels in from the panel's right edge and 31 below the
// row top, with index counting pitches from PanelY.
void TForm1::SelectCursorPoint(int index, int* x, int* y) {
  *x = Choice.PanelX + Choice.PanelWidth - 57;
  *y = Choice.PanelY + index * Config.SELECT_Y_PITCH + 31;
}

// ---- switch.

void TForm1::SwitchCommand(const std::string& rawName) {
  std::string name = rawName;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
  const ImageView image = MainImage();
  auto lineAt = [&](int32_t p) {
    int32_t e = p;
    while (e < image.size && image.bytes[e] != 0) ++e;
    return std::pair<std::string_view, int32_t>(
        std::string_view(reinterpret_cast<const char*>(image.bytes) + p, e - p), e + 1);
  };
  // Set first: every path below moves ReadPos, and the next line is read from there.
  Script.NeedLine = 1;
  // Unnamed switch: scans '{' lines up to the block's '}'; a bare '{' is the default and a '{('
  // line is taken when its condition holds. The first match wins, so a default placed before a
  // true condition is taken.
  if (name.empty()) {
    const int32_t end = SkipBlock(image, Script.ReadPos, '}');
    int32_t p = Script.ReadPos;
    while (true) {
      const int32_t open = SkipBlock(image, p, '{');
      if (open == kNotFound || open >= end) break;
      auto [text, next] = lineAt(open);
      if (text.size() == 1) {  // the default
        Script.ReadPos = next;
        return;
      }
      if (text[1] == '(' && EvaluateCondition(Expr, text.substr(1))) {
        Script.ReadPos = next;
        return;
      }
      p = open + 1;
    }
    // No case matched: play continues at the block's closing '}'.
    Script.ReadPos = end;
    return;
  }
  // Named switch: case lines are found by the name, the first 2 + name-length bytes are skipped,
  // and an empty rest is the default while a '(' starts a condition.
  const int32_t end = FindBlockEnd(image, Script.ReadPos, name);
  int32_t p = Script.ReadPos;
  while (true) {
    const int32_t open = FindBlockStart(image, p, name);
    if (open == kNotFound || open >= end) break;
    auto [text, next] = lineAt(open);
    const std::string_view after = text.substr(std::min(text.size(), 2 + name.size()));
    if (after.empty() || (after[0] == '(' && EvaluateCondition(Expr, after))) {
      Script.ReadPos = next;
      return;
    }
    p = open + 1;
  }
  Script.ReadPos = end;
}

}  // namespace glomix
