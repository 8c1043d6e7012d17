#include "app/confirm_panel.h"

#include <algorithm>
#include <cstring>

#include "data/archive.h"
#include "data/game_config.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "platform/host.h"
#include "text/glyph_renderer.h"

namespace glomix {
namespace {

constexpr uint32_t kGrey = 0x808080, kYellow = 0x00FFFF;  // 0xBBGGRR
constexpr char kYes[] = "\x82\xCD\x82\xA2";              // はい
constexpr char kNo[] = "\x82\xA2\x82\xA2\x82\xA6";       // いいえ

// The drawn strip: 800 x 88 at y 150, the words at (300, 44) and (390, 44) inside it.
constexpr int kStripY = 150, kStripHeight = 88, kWordsY = 44, kYesX = 300, kNoX = 390;
constexpr int kWordPitch = 16;  // per byte: a full-width character at 24 points is 32 pixels
constexpr int kStripMessageY = 12;
// On the picture panel the question stands at y 13, centred 10 pixels left of the middle.
constexpr int kPanelMessageY = 13, kPanelMessageShift = 10;

// Copies the `area` of `from` into `to` at (x, y); both clipped.
void CopyArea(const Surface& from, Rect area, Surface& to, int x, int y) {
  area = ClipRect(area, from.width, from.height);
  for (int r = 0; r < area.h; ++r) {
    const int ty = y + r;
    if (ty < 0 || ty >= to.height) continue;
    for (int c = 0; c < area.w; ++c) {
      const int tx = x + c;
      if (tx < 0 || tx >= to.width) continue;
      std::memcpy(to.Row(ty) + tx * 3, from.Row(area.y + r) + (area.x + c) * 3, 3);
    }
  }
}

Surface CutArea(const Surface& from, Rect area) {
  Surface out(area.w, area.h);
  CopyArea(from, area, out, 0, 0);
  return out;
}

// Scales each colour byte of a row by factor/256.
void DarkenRow(uint8_t* row, int bytes, int factor) {
  for (int i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] * factor / 256);
}

// The strings are drawn at a fixed pitch per byte, up to a NUL.
int TextWidth(std::string_view sjis, int pitch) {
  return static_cast<int>(std::min(sjis.size(), sjis.find('\0'))) * pitch;
}

// The question in white, centred on `centreX`; DrawTextLeft puts the first character one pitch
// right of its x.
void DrawMessage(GlyphRenderer& font, std::string_view sjis, Surface& on, int centreX, int y) {
  const int width = TextWidth(sjis, kWordPitch);
  font.DrawTextLeft(sjis, centreX - width / 2 - kWordPitch, on, 0, y, kWordPitch, kWhite);
}

}  // namespace

void ConfirmPanel::Open(ConfirmPanelContext c, std::string_view messageSjis) {
  if (open_) Close(c.stage, c.host);
  hover_ = 0;
  pictures_ = c.config.PANEL_USE != 0 && LoadPanelPictures(c, messageSjis);
  if (!pictures_) {
    area_ = ClipRect({0, kStripY, 800, kStripHeight}, c.stage.width, c.stage.height);
    under_ = CutArea(c.stage, area_);
    panel_ = under_;
    for (int r = 0; r < panel_.height; ++r) {
      const int edge = std::min(r, kStripHeight - 1 - r);
      DarkenRow(panel_.Row(r), panel_.Stride(), edge < 16 ? 255 - 12 * edge : 63);
    }
    DrawMessage(c.font, messageSjis, panel_, panel_.width / 2, kStripMessageY);
  }
  open_ = true;
  DrawStripWords(c);
}

bool ConfirmPanel::LoadPanelPictures(ConfirmPanelContext c, std::string_view messageSjis) {
  Surface base, yes1, no1, yes2, no2;
  if (!LoadPicture(c.archives, "sys_panel", base) || !LoadPicture(c.archives, "sys_panel_y1", yes1) ||
      !LoadPicture(c.archives, "sys_panel_n1", no1)) {
    return false;
  }
  LoadPicture(c.archives, "sys_panel_y2", yes2);
  LoadPicture(c.archives, "sys_panel_n2", no2);
  const auto& cfg = c.config;
  const Rect wanted{cfg.PANEL_BASE[0], cfg.PANEL_BASE[1], base.width, base.height / 2};
  area_ = ClipRect(wanted, c.stage.width, c.stage.height);
  if (area_.w != wanted.w || area_.h != wanted.h) return false;  // a panel must lie on the stage
  under_ = CutArea(c.stage, area_);
  panel_ = under_;
  if (!DrawStackedSprite(panel_, 0, 0, base)) return false;
  // The question, before the buttons so that they stay whole over it.
  DrawMessage(c.font, messageSjis, panel_, panel_.width / 2 - kPanelMessageShift, kPanelMessageY);
  // Buttons first unlit; the lit ones are the same area with the second picture over it.
  const Rect yesArea{cfg.PANEL_YES[0], cfg.PANEL_YES[1], yes1.width, yes1.height / 2};
  const Rect noArea{cfg.PANEL_NO[0], cfg.PANEL_NO[1], no1.width, no1.height / 2};
  yesHot_ = Surface();
  noHot_ = Surface();
  auto button = [&](const Rect& at, const Surface& lit, Surface& hot) {
    hot = CutArea(panel_, at);
    if (lit.width > 0 && !DrawStackedSprite(hot, 0, 0, lit)) hot = Surface();
  };
  button(yesArea, yes2, yesHot_);
  button(noArea, no2, noHot_);
  DrawStackedSprite(panel_, yesArea.x, yesArea.y, yes1);
  DrawStackedSprite(panel_, noArea.x, noArea.y, no1);
  yes_ = {area_.x + yesArea.x, area_.y + yesArea.y, yesArea.w, yesArea.h};
  no_ = {area_.x + noArea.x, area_.y + noArea.y, noArea.w, noArea.h};
  return true;
}

void ConfirmPanel::DrawStripWords(ConfirmPanelContext c) {
  Surface shown = panel_;
  if (pictures_) {
    if (hover_ == 1 && yesHot_.width > 0) CopyArea(yesHot_, yesHot_.Bounds(), shown, yes_.x - area_.x, yes_.y - area_.y);
    if (hover_ == 2 && noHot_.width > 0) CopyArea(noHot_, noHot_.Bounds(), shown, no_.x - area_.x, no_.y - area_.y);
  } else {
    const bool yes = hover_ == 1;
    c.font.DrawTextLeft(kYes, kYesX - kWordPitch, shown, 0, kWordsY, kWordPitch, yes ? kYellow : kGrey);
    c.font.DrawTextLeft(kNo, kNoX - kWordPitch, shown, 0, kWordsY, kWordPitch, yes ? kGrey : kYellow);
  }
  CopyArea(shown, shown.Bounds(), c.stage, area_.x, area_.y);
  c.host.Present(c.stage, area_);
}

void ConfirmPanel::HoverAt(ConfirmPanelContext c, int x, int y) {
  if (!open_) return;
  auto inside = [&](const Rect& r) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
  int hover;
  if (pictures_) hover = inside(yes_) ? 1 : inside(no_) ? 2 : 0;
  else hover = (x >= kYesX && x < kYesX + 70 && y >= kStripY + kWordsY && y < kStripY + kWordsY + 30) ? 1 : 0;
  if (hover == hover_) return;
  hover_ = hover;
  DrawStripWords(c);
}

void ConfirmPanel::ListFocusTargets(FocusTargets& targets) const {
  if (!open_) return;
  // On the drawn strip only "はい" answers; a click anywhere else, "いいえ" too, says no.
  const Rect yes = pictures_ ? yes_ : Rect{kYesX, kStripY + kWordsY, 70, 30};
  const Rect no = pictures_ ? no_ : Rect{kNoX, kStripY + kWordsY, 70, 30};
  AddAreaTarget(targets, "panel yes", yes, "はい");
  AddAreaTarget(targets, "panel no", no, "いいえ");
}

void ConfirmPanel::Close(Surface& stage, Host& host) {
  if (!open_) return;
  CopyArea(under_, under_.Bounds(), stage, area_.x, area_.y);
  host.Present(stage, area_);
  open_ = false;
  hover_ = 0;
  under_ = panel_ = yesHot_ = noHot_ = Surface();
}

}  // namespace glomix
