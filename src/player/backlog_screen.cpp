/*
 * Lists the stored backlog records over a darkened copy of the scene. Open saves the stage, builds
 * that backdrop with the bar and both buttons already drawn into it, and loads the sprites. Each
 * Draw copies the backdrop onto the stage, writes the visible records, and adds the thumb and any
 * lit button before presenting. Click, Move, Release, RepeatTick and Wheel change the scroll
 * offset, the drag, or the hover state, and redraw only when something changed. Draw fills
 * rowVoices_, which Click, Move and ListFocusTargets then read, so they always answer for the last
 * drawing.
 */
#include "player/backlog_screen.h"

#include <algorithm>
#include <cstring>

#include "data/archive.h"
#include "data/game_config.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "platform/host.h"
#include "script/script_state.h"
#include "text/char_encoding.h"
#include "text/glyph_renderer.h"
#include "text/proportional_text.h"
#include "text/text_shaper.h"

namespace glomix {
namespace {

// Records moved per button press or repeat, and per wheel event whatever the size of its delta.
constexpr int kButtonStep = 2, kWheelStep = 4;
constexpr int kFirstRepeat = 13, kRepeatRestart = 8;  // first repeat 12 passes after the press, then every 5

struct Box {
  int x1, y1, x2, y2;
  // Half-open: the right and bottom edges are outside.
  bool Contains(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};
// Layout rectangles are stored as left, top, right, bottom corners.
Box BoxOf(const std::array<int32_t, 4>& r) { return {r[0], r[1], r[2], r[3]}; }

// A UTF-8 record in the text font's cells, `cellWidth` pixels a place (a full-width character
// takes two), without shadow; a malformed byte shows as U+FFFD.
void DrawUtf8Record(GlyphRenderer& font, std::string_view record, int cellWidth, Surface& stage, int x, int y) {
  font.SetTextColor(0, kWhite);
  const auto* p = reinterpret_cast<const uint8_t*>(record.data());
  for (size_t at = 0; at < record.size();) {
    const size_t available = record.size() - at;
    // `available` bounds each decode, so a character cut off at the end of a record is not read
    // past the record.
    font.PrepareCodepoint(DecodeChar(TextEncoding::Utf8, p + at, available));
    font.DrawGlyphPlain(stage, x, y);
    // CharCells gives one cell for a narrow character and two for a full-width one.
    x += cellWidth * CharCells(TextEncoding::Utf8, p + at, available);
    at += static_cast<size_t>(CharLength(TextEncoding::Utf8, p + at, available));
  }
}

// The clamp keeps rows within rowVoices_; a negative LOG_LINES shows no rows at all.
int Lines(const GameConfig& c) { return std::clamp<int>(c.LOG_LINES, 0, BacklogScreen::kMaxRows); }

// The records the line store holds in order; a count beyond the store is read as the store.
int RecordCount(const ScriptState& s) { return std::clamp<int>(s.BacklogCount, 0, kBacklogRecords); }

std::string_view Record(const ScriptState& s, int n) {
  // Records sit in fixed-size slots; strnlen stops at the terminator or at the slot's end, so a
  // full slot without one still ends inside its slot.
  const char* p = s.BacklogStore.data() + static_cast<size_t>(n) * kBacklogRecordSize;
  return {p, strnlen(p, kBacklogRecordSize)};
}

}  // namespace

int BacklogScreen::MaxOffset(const BacklogContext& c) const {
  // For example, 100 records on 20 lines give a largest offset of 80; with no more records than
  // lines it is 0.
  return std::max(0, RecordCount(c.script) - Lines(c.config));
}

int BacklogScreen::Travel(const BacklogContext& c) const {
  const auto& inside = c.config.LOG_BAR_INSIDE;
  // The inner track's height less the thumb's: an inner track from 10 to 210 with a 20-pixel thumb
  // gives 180.
  return std::max(0, (inside[3] - inside[1]) - thumb_.height);
}

void BacklogScreen::Open(BacklogContext c) {
  savedStage_ = c.stage;
  backdrop_ = Surface(c.scene.width, c.scene.height);
  // The bar and both buttons are drawn into the backdrop once here, so each Draw only has to copy
  // it.
  ScaleFrame(c.scene, backdrop_, 40);
  const std::pair<const char*, Surface*> pictures[] = {
      {"sys_bl_bar", &bar_},   {"sys_bl_cur", &thumb_},  {"sys_bl_VR1", &voice_},  {"sys_bl_VR2", &voiceLit_},
      {"sys_bl_up1", &up_},    {"sys_bl_up2", &upLit_},  {"sys_bl_down1", &down_}, {"sys_bl_down2", &downLit_}};
  for (auto [name, surface] : pictures) {
    *surface = Surface();
    LoadPicture(c.archives, name, *surface);
  }
  const auto& cfg = c.config;
  DrawSideBySideSprite(backdrop_, cfg.LOG_BAR[0], cfg.LOG_BAR[1], bar_);
  DrawSideBySideSprite(backdrop_, cfg.LOG_BAR_UP[0], cfg.LOG_BAR_UP[1], up_);
  DrawSideBySideSprite(backdrop_, cfg.LOG_BAR_DOWN[0], cfg.LOG_BAR_DOWN[1], down_);
  // Every opening starts with the newest record at the bottom, no drag, no repeat and nothing lit.
  offset_ = 0;
  drag_ = None;
  repeat_ = 0;
  hoveredRow_ = -1;
  litButton_ = 0;
  open_ = true;
  Draw(c);
}

void BacklogScreen::Close(Surface& stage, Host& host) {
  if (!open_) return;
  stage = savedStage_;
  // The restored stage is presented whole, because the backlog covered the entire stage.
  host.Present(stage, stage.Bounds());
  open_ = false;
  for (Surface* s : {&backdrop_, &savedStage_, &bar_, &thumb_, &voice_, &voiceLit_, &up_, &upLit_, &down_, &downLit_}) {
    *s = Surface();
  }
}

void BacklogScreen::Draw(BacklogContext c) {
  const auto& cfg = c.config;
  // c.stage is a reference, so this overwrites the caller's stage with the backdrop, and
  // everything below is drawn onto it.
  c.stage = backdrop_;
  const int count = RecordCount(c.script), lines = Lines(cfg);
  // With 100 records, 20 lines and offset 5, first is 75, so the rows show records 75 to 94.
  const int first = std::max(0, count - lines - offset_);
  const int pixels = PixelHeightForPoints(cfg.LOG_FONTSIZE > 0 ? cfg.LOG_FONTSIZE : 16);
  // Cleared on every drawing, so a row that now holds no voice record answers empty.
  for (std::string& voice : rowVoices_) voice.clear();
  for (int r = 0; r < lines && first + r < count; ++r) {
    const std::string_view record = Record(c.script, first + r);
    const int x = cfg.LOG_WINDOW[0], y = cfg.LOG_WINDOW[1] + r * cfg.LOG_PITCH;
    // A record starting with '@' is a voice record; its name is the rest of the record.
    if (c.measuredShaper && !record.empty() && record[0] != '@') {
      // The cell width is rounded up to an even number: 15 pixels give 16.
      c.measuredShaper->SetCellWidth(2 * ((pixels + 1) / 2));
      c.measuredFont->SetTextColor(0, kWhite);
      // A line stays inside the text area (when it has a right edge), clear of the scroll bar.
      const int areaWidth = cfg.LOG_WINDOW[2] > x ? cfg.LOG_WINDOW[2] - x : 0;
      DrawProportionalLine(*c.measuredFont, *c.measuredShaper, cfg.ENCODING, record, c.stage, x, y, false, areaWidth);
    } else if (cfg.ENCODING == TextEncoding::Utf8 && !record.empty() && record[0] != '@') {
      // A narrow cell is half the pixel height rounded up: 15 pixels give 8.
      DrawUtf8Record(c.font, record, (pixels + 1) / 2, c.stage, x, y);
    } else if (record.empty() || record[0] != '@') {
      c.font.DrawLine(record, pixels, &c.stage, x, y, kWhite);
    } else if (r != 0) {  // a voice record in the top row shows nothing
      rowVoices_[r] = std::string(record.substr(1));
      // The lit picture is used only for the hovered row, and only when it loaded.
      const Surface& button = r == hoveredRow_ && voiceLit_.width > 0 ? voiceLit_ : voice_;
      // The replay button stands 2 pixels above the row's text position.
      DrawStackedSprite(c.stage, x, y - 2, button);
    }
  }
  thumbY_ = -1;
  if (count > lines && thumb_.width > 0) {
    const int travel = Travel(c), max = MaxOffset(c);
    // At offset 0 the thumb sits at the bottom of its travel, and at the largest offset at the
    // top. With travel 180, largest offset 80 and offset 40, it stands 90 pixels above the bottom.
    thumbY_ = cfg.LOG_BAR[1] + cfg.LOG_BAR_INSIDE[1] + travel - (max > 0 ? offset_ * travel / max : 0);
    DrawSideBySideSprite(c.stage, cfg.LOG_BAR[0] + cfg.LOG_BAR_INSIDE[0], thumbY_, thumb_);
  }
  if (litButton_ == 1) DrawSideBySideSprite(c.stage, cfg.LOG_BAR_UP[0], cfg.LOG_BAR_UP[1], upLit_);
  if (litButton_ == 2) DrawSideBySideSprite(c.stage, cfg.LOG_BAR_DOWN[0], cfg.LOG_BAR_DOWN[1], downLit_);
  c.host.Present(c.stage, c.stage.Bounds());
}

void BacklogScreen::ScrollBy(BacklogContext c, int records) {
  // Clamped to 0 through MaxOffset, so scrolling past either end only redraws in place.
  offset_ = std::clamp(offset_ + records, 0, MaxOffset(c));
  Draw(c);
}

void BacklogScreen::OffsetFromPointer(BacklogContext c, int y) {
  const int travel = Travel(c);
  if (travel <= 0) return;  // a thumb as tall as its track cannot be dragged
  const int d = std::clamp(y - c.config.LOG_BAR[1] - c.config.LOG_BAR_INSIDE[1], 0, travel);
  // This is the inverse of Draw's thumb position: the pointer at the top of the track (d 0) gives
  // the largest offset. With travel 180, largest offset 80 and d 90, the offset is 40.
  const int offset = (travel - d) * MaxOffset(c) / travel;
  if (offset == offset_) return;
  offset_ = offset;
  Draw(c);
}

std::string BacklogScreen::Click(BacklogContext c, int x, int y) {
  if (!open_) return {};
  const auto& cfg = c.config;
  // The scroll buttons are tested before the track and the voice column; the first match wins.
  if (BoxOf(cfg.LOG_BAR_UP).Contains(x, y)) {
    litButton_ = 1;
    drag_ = UpHeld;
    repeat_ = 1;
    // A positive step raises the offset, which shows older records.
    ScrollBy(c, kButtonStep);
    return {};
  }
  if (BoxOf(cfg.LOG_BAR_DOWN).Contains(x, y)) {
    litButton_ = 2;
    drag_ = DownHeld;
    repeat_ = 1;
    ScrollBy(c, -kButtonStep);
    return {};
  }
  const Box track{cfg.LOG_BAR[0] + cfg.LOG_BAR_INSIDE[0], cfg.LOG_BAR[1] + cfg.LOG_BAR_INSIDE[1],
                  cfg.LOG_BAR[0] + cfg.LOG_BAR_INSIDE[2], cfg.LOG_BAR[1] + cfg.LOG_BAR_INSIDE[3]};
  if (track.Contains(x, y)) {
    // A click on the track jumps the thumb there; a drag starts only when the thumb has room to
    // move.
    if (Travel(c) > 0) drag_ = Thumb;
    OffsetFromPointer(c, y);
    return {};
  }
  const int lines = Lines(cfg);
  // The voice column is as wide as the replay picture, so it catches nothing when that picture did
  // not load.
  const Box voices{cfg.LOG_WINDOW[0], cfg.LOG_WINDOW[1], cfg.LOG_WINDOW[0] + voice_.width,
                   cfg.LOG_WINDOW[1] + lines * cfg.LOG_PITCH};
  if (cfg.LOG_PITCH > 0 && voices.Contains(x, y)) {
    const int row = (y - cfg.LOG_WINDOW[1]) / cfg.LOG_PITCH;
    // A row without a voice record holds an empty name, so a click on it returns empty.
    if (row >= 0 && row < lines) return rowVoices_[row];
  }
  return {};
}

void BacklogScreen::Move(BacklogContext c, int x, int y) {
  if (!open_) return;
  const auto& cfg = c.config;
  // While the thumb is dragged only the height matters; while a button is held the pointer changes
  // neither the hover nor the lit button.
  if (drag_ == Thumb) return OffsetFromPointer(c, y);
  if (drag_ != None) return;
  const int lit = BoxOf(cfg.LOG_BAR_UP).Contains(x, y) ? 1 : BoxOf(cfg.LOG_BAR_DOWN).Contains(x, y) ? 2 : 0;
  int row = -1;
  if (cfg.LOG_PITCH > 0 && x >= cfg.LOG_WINDOW[0] && x < cfg.LOG_WINDOW[0] + voice_.width && y >= cfg.LOG_WINDOW[1]) {
    const int r = (y - cfg.LOG_WINDOW[1]) / cfg.LOG_PITCH;
    // r cannot be negative here, since y is at or below the window's top.
    if (r < Lines(cfg) && !rowVoices_[r].empty()) row = r;
  }
  // Redraws only when the lit button or the hovered row has changed.
  if (lit == litButton_ && row == hoveredRow_) return;
  litButton_ = lit;
  hoveredRow_ = row;
  Draw(c);
}

void BacklogScreen::ListFocusTargets(const GameConfig& cfg, FocusTargets& targets) const {
  if (!open_) return;
  auto rectOf = [](const Box& b) { return Rect{b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1}; };
  AddAreaTarget(targets, "backlog up", rectOf(BoxOf(cfg.LOG_BAR_UP)), "上へ");
  // Targets come in screen order: up, the voiced rows from the top, then down.
  for (int row = 0; cfg.LOG_PITCH > 0 && row < Lines(cfg); ++row) {
    if (rowVoices_[row].empty()) continue;
    AddAreaTarget(targets, "backlog voice " + std::to_string(row + 1),
                  {cfg.LOG_WINDOW[0], cfg.LOG_WINDOW[1] + row * cfg.LOG_PITCH, voice_.width, cfg.LOG_PITCH}, "音声");
  }
  AddAreaTarget(targets, "backlog down", rectOf(BoxOf(cfg.LOG_BAR_DOWN)), "下へ");
}

void BacklogScreen::Release() {
  drag_ = None;
  repeat_ = 0;
}

void BacklogScreen::RepeatTick(BacklogContext c) {
  // repeat_ is nonzero only after a click on a scroll button, so drag_ here is UpHeld or DownHeld.
  if (!open_ || repeat_ == 0) return;
  if (++repeat_ < kFirstRepeat) return;
  repeat_ = kRepeatRestart;
  ScrollBy(c, drag_ == UpHeld ? kButtonStep : -kButtonStep);
}

void BacklogScreen::Wheel(BacklogContext c, int delta) {
  if (!open_ || delta == 0) return;
  // Only the sign of delta counts.
  ScrollBy(c, delta > 0 ? kWheelStep : -kWheelStep);
}

}  // namespace glomix
