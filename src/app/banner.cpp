// A short notice faded in and out across the middle of the window ("セーブしました"). It is drawn
// on the window only: the stage surfaces keep what they hold.
#include <algorithm>
#include <cstring>

#include "app/form1.h"
#include "gfx/pixel_routines.h"

namespace glomix {
namespace {

constexpr int kBannerY = 214, kBannerHeight = 52, kBannerTextHeight = 48;
constexpr int kGroups = 300;  // 8-byte groups in a row of 800 pixels

}  // namespace

void TForm1::ShowBanner(std::string_view textSjis, int milliseconds) {
  Say(SjisToUtf8(textSjis));
  State.MenuLock = 1;
  RefreshMenus();
  Surface frame;  // what the window shows; only the banner's rows change
  host_.CaptureWindow(frame);
  if (frame.width < 800 || frame.height < kBannerY + kBannerHeight) {
    State.MenuLock = 0;
    RefreshMenus();
    return;
  }
  const Rect area{0, kBannerY, 800, kBannerHeight};
  Surface original(800, kBannerHeight), tinted(800, kBannerHeight), shown(800, kBannerHeight);
  for (int r = 0; r < kBannerHeight; ++r) {
    std::memcpy(original.Row(r), frame.Row(kBannerY + r), original.Stride());
  }
  tinted = original;
  Surface blue(800, kBannerHeight);
  blue.Fill(0x80, 0x40, 0x00);
  for (int r = 0; r < kBannerHeight; ++r) {
    const int edge = std::min(r, kBannerHeight - 1 - r);
    BlendSpan(tinted.Row(r), blue.Row(r), tinted.Row(r), edge < 8 ? 20 * edge : 160, kGroups);
  }
  const int width = Glyphs.DrawLine(textSjis, kBannerTextHeight, nullptr, 0, 0, 0);
  const int x = (800 - width) / 2;
  Glyphs.DrawLine(textSjis, kBannerTextHeight, &tinted, x + 3, 6, 0x000000);
  Glyphs.DrawLine(textSjis, kBannerTextHeight, &tinted, x, 3, kWhite);

  auto present = [&](const Surface& strip) {
    for (int r = 0; r < kBannerHeight; ++r) {
      std::memcpy(frame.Row(kBannerY + r), strip.Row(r), strip.Stride());
    }
    host_.Present(frame, area);
  };
  auto fadeFrame = [&](int level) {
    SetBlendWeight(level);
    for (int r = 0; r < kBannerHeight; ++r) {
      BlendSpanPreset(original.Row(r), tinted.Row(r), shown.Row(r), kGroups);
    }
    present(shown);
  };
  ResetFrameClock();
  for (int level = 0; level < 256; level += 16 * FramePace(20)) fadeFrame(level);
  present(tinted);
  if (milliseconds > 0) host_.Sleep(static_cast<uint32_t>(milliseconds));
  ResetFrameClock();
  for (int level = 240; level >= 0; level -= 16 * FramePace(20)) fadeFrame(level);
  present(original);
  State.MenuLock = 0;
  RefreshMenus();
}

}  // namespace glomix
