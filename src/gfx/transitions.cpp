// Screen transitions from PreviousScreen to StageSurface, and the frame clock every paced loop
// shares. Every loop here waits and pumps only through the host's clock (Now, Sleep,
// ProcessMessages), so on the headless host a transition runs in virtual time, and a click that
// arrives meanwhile only sets EffectInterrupt.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "app/form1.h"
#include "gfx/pixel_routines.h"
#include "gfx/stage.h"

namespace glomix {

namespace {
constexpr std::array<FadeSpeed, 17> kFadeSpeedTable = {{
    {4, 8, 20}, {32, 4, 1}, {32, 8, 2}, {32, 12, 3}, {16, 8, 5}, {16, 12, 8},
    {8, 8, 12}, {8, 12, 16}, {4, 8, 20}, {4, 10, 30}, {4, 12, 40}, {2, 8, 60},
    {2, 12, 70}, {1, 8, 80}, {1, 12, 100}, {1, 16, 120}, {1, 20, 140},
}};
constexpr FadeSpeed kOtherFadeSpeed = {4, 8, 20};

// Sleeps longer than this are cut into slices with the messages pumped between them, so that a
// huge period from a script can still be cut short by the player.
constexpr uint32_t kLongSleepMs = 250;
constexpr uint32_t kSleepSliceMs = 100;
}  // namespace

FadeSpeed FadeSpeedFor(int32_t s016) {
  if (s016 >= 0 && s016 < static_cast<int32_t>(kFadeSpeedTable.size())) return kFadeSpeedTable[s016];
  return kOtherFadeSpeed;
}

FadeSpeed CrossFadeSpeedForKind(int32_t kind) {
  if (kind >= 6400) return {1, kind / 256, 0};
  if (kind >= 3200) return {2, kind / 128, 0};
  if (kind >= 1600) return {4, kind / 64, 0};
  if (kind >= 800) return {8, kind / 32, 0};
  return {16, kind / 16, 0};
}

void TForm1::ResetFrameClock() { Stage.FrameClock = host_.Now(); }

bool TForm1::WaitingMustEnd() {
  if (!host_.StopWaiting()) return false;
  if (State.EffectRunning && State.EffectInterrupt == 0) State.EffectInterrupt = 1;
  return true;
}

bool TForm1::PassTime(uint32_t ms) {
  if (WaitingMustEnd()) return false;
  if (ms > 0) host_.Sleep(ms);
  host_.ProcessMessages();
  return !WaitingMustEnd();
}

TForm1::ClickableEffect::ClickableEffect(TForm1& form)
    : form_(form), busy_(form.State.Busy), running_(form.State.EffectRunning) {
  form_.State.Busy = std::max<uint8_t>(busy_, 1);
  form_.State.EffectRunning = 1;
  form_.State.EffectInterrupt = 0;  // a click that ended an earlier effect must not end this one
}

TForm1::ClickableEffect::~ClickableEffect() {
  form_.State.Busy = busy_;
  form_.State.EffectRunning = running_;
}

bool TForm1::ClickableEffect::Ended() {
  if (form_.WaitingMustEnd()) return true;  // the window closes or a headless run's time is up
  if (form_.State.EffectInterrupt == 0) return false;
  form_.Banks.S(19) = 1;
  return true;
}

int TForm1::FramePace(int64_t wanted) {
  // The clock counts milliseconds in 32 bits: a longer period is cut to what it can measure.
  const int period = static_cast<int>(std::min<int64_t>(wanted, INT32_MAX));
  host_.ProcessMessages();
  if (WaitingMustEnd()) return 1;  // the effect has been told to finish: no more sleeping
  const uint32_t now = host_.Now();
  const uint32_t elapsed = now - Stage.FrameClock;
  if (period <= 0) {  // no period: nothing to wait for
    Stage.FrameClock = now;
    return 1;
  }
  const uint32_t p = static_cast<uint32_t>(period);
  uint32_t sleep;
  int periods;
  if (elapsed < p) {
    sleep = p - elapsed;
    periods = 1;
  } else {
    const uint32_t n = elapsed / p + 1;
    sleep = n * p - elapsed;
    periods = static_cast<int>(std::min<uint32_t>(n, INT32_MAX));
  }
  Stage.FrameClock += static_cast<uint32_t>(periods) * p;
  if (sleep <= kLongSleepMs) {
    host_.Sleep(sleep);
    return periods;
  }
  const uint32_t until = now + sleep;
  while (static_cast<int32_t>(until - host_.Now()) > 0) {
    if (!PassTime(std::min<uint32_t>(kSleepSliceMs, until - host_.Now()))) break;
    if (State.EffectRunning && State.EffectInterrupt != 0) break;
  }
  return periods;
}

void TForm1::WaitUntil(uint32_t deadline) {
  for (;;) {
    const int32_t left = std::max(static_cast<int32_t>(deadline - host_.Now()), 0);
    const uint32_t slice = left <= static_cast<int32_t>(kLongSleepMs) ? left : kSleepSliceMs;
    if (!PassTime(slice) || static_cast<int32_t>(deadline - host_.Now()) <= 0) return;
  }
}

void TForm1::ShowOnWindow(const Surface& surface, const Rect& area) { host_.Present(surface, area); }

void TForm1::CrossFadeLoop(int step, int period) {
  step = std::max(step, 1);
  ResetFrameClock();
  State.Busy = 1;
  State.EffectRunning = 1;
  State.EffectInterrupt = 0;
  KeepStageSize(TransitionWork);
  int level = 0;
  do {
    CrossFadeFrame(StageSurface, PreviousScreen, level, TransitionWork);
    ShowOnWindow(TransitionWork, TransitionWork.Bounds());
    if (State.EffectInterrupt != 0) break;
    level += step * FramePace(period);
  } while (level <= 256);
  State.Busy = 0;
  State.EffectRunning = 0;
  ShowOnWindow(StageSurface, StageSurface.Bounds());
}

void TForm1::CrossFadeToScreen(int type) {
  switch (type) {
    case 1: CrossFadeLoop(24, 40); break;
    case 3: CrossFadeLoop(5, 50); break;
    case 4: CrossFadeLoop(2, 50); break;
    default: CrossFadeLoop(12, 40); break;
  }
}

void TForm1::DrawMosaic(const Surface& surface, int size) {
  const int n = std::max(size, 1);
  for (int by = 0; by < kStageHeight; by += n) {
    const int bh = std::min(n, kStageHeight - by);
    for (int bx = 0; bx < kStageWidth; bx += n) {
      const int bw = std::min(n, kStageWidth - bx);
      const uint8_t* p = surface.Row(by) + bx * 3;
      for (int y = by; y < by + bh; ++y) {
        uint8_t* out = TransitionWork.Row(y) + bx * 3;
        for (int x = 0; x < bw; ++x, out += 3) {
          out[0] = p[0];
          out[1] = p[1];
          out[2] = p[2];
        }
      }
    }
  }
  ShowOnWindow(TransitionWork, TransitionWork.Bounds());
}

void TForm1::RunTransition(int kind) {
  State.Busy = 1;
  State.EffectRunning = 1;
  State.EffectInterrupt = 0;
  Banks.S(19) = 0;
  // Every kind works on whole stage frames; a surface a load gave another size is put back first.
  KeepStageSize(StageSurface);
  KeepStageSize(PreviousScreen);
  KeepStageSize(TransitionWork);
  KeepStageSize(WipeMask);
  if (kind < 0) kind = 1;
  if (Settings.GMode == 1 || State.SkipActive) kind = 4;
  if (kind >= 128) {
    const FadeSpeed speed = CrossFadeSpeedForKind(kind);
    CrossFadeLoop(speed.step, speed.period);
  } else {
    ResetFrameClock();
    RunTransitionKind(kind, FadeSpeedFor(Banks.S(16)));
  }
  Banks.S(16) = 0;
  if (Banks.S(160) != 0) CopyOverlapping(StageSurface, PreviousScreen);
  State.Busy = 0;
  State.EffectRunning = 0;
}

// Kinds 1 to 22; every other kind draws nothing.
void TForm1::RunTransitionKind(int kind, const FadeSpeed& speed) {
  const Surface& oldPicture = PreviousScreen;
  const Surface& newPicture = StageSurface;
  const int step = std::max(speed.step, 1), period = speed.period, tick = speed.tick;
  const Rect whole = StageSurface.Bounds();
  auto showNew = [&](int x, int y, int w, int h) { ShowOnWindow(newPicture, {x, y, w, h}); };
  // After each drawn step: a click or key cuts the transition short and shows the new stage.
  auto interrupted = [&](bool recordCut = true) {
    if (State.EffectInterrupt == 0) return false;
    ShowOnWindow(newPicture, whole);
    if (recordCut) Banks.S(19) = 1;
    return true;
  };

  switch (kind) {
    case 1: CrossFadeLoop(16, 10); return;
    case 2: CrossFadeLoop(8, 15); return;
    case 3: CrossFadeLoop(step, period); return;
    case 4: ShowOnWindow(newPicture, whole); return;

    case 5: {  // mask wipe: the bright parts of WipeMask change first
      for (int v = 256 - step; v > 0; v -= step * FramePace(period)) {
        DarkenFrame(WipeMask, TransitionWork, static_cast<uint8_t>(v));
        MaskFadeFrame(oldPicture, newPicture, TransitionWork, TransitionWork);
        ShowOnWindow(TransitionWork, whole);
        if (interrupted()) return;
      }
      for (int v = 0; v < 256; v += step * FramePace(period)) {
        BrightenFrame(WipeMask, TransitionWork, static_cast<uint8_t>(v));
        MaskFadeFrame(oldPicture, newPicture, TransitionWork, TransitionWork);
        ShowOnWindow(TransitionWork, whole);
        if (interrupted()) return;
      }
      ShowOnWindow(newPicture, whole);
      return;
    }

    case 6:  // strip reveal: 16-pixel column blocks widen from their left edges
      for (int i = 0; i < 70; ++i) {
        const uint32_t deadline = host_.Now() + tick;
        for (int j = 0; j < 16; ++j) {
          const int s = i + j - 15;
          if (s >= 0 && s < 80) showNew(16 * s, 0, 16 - j, kStageHeight);
        }
        if (interrupted()) return;
        WaitUntil(deadline);
      }
      return;

    case 7: {  // iris: a disc around the centre grows; S020 and S021 only lengthen the run
      const int radius = std::max(std::abs(Banks.S(20) - 400), std::abs(Banks.S(21) - 300)) + 500;
      auto spans = [&](int x, int y) {
        if (y <= 300) {
          const int cx = std::min(x, 400);
          showNew(400 - cx, 300 - y, 2 * cx + 1, 1);
          showNew(400 - cx, 300 + y, 2 * cx + 1, 1);
        }
        if (x <= 300) {
          const int cy = std::min(y, 400);
          showNew(400 - cy, 300 - x, 2 * cy + 1, 1);
          showNew(400 - cy, 300 + x, 2 * cy + 1, 1);
        }
      };
      for (int r = 5; r < radius; r += 10) {
        const uint32_t deadline = host_.Now() + tick;
        int x = r, y = 0, e = r;
        while (x >= y) {
          spans(x, y);
          e -= 2 * y - 1;
          y += 1;
          if (e < 0) {
            e += 2 * (x - 1);
            x -= 1;
          }
        }
        if (interrupted()) return;
        WaitUntil(deadline);
      }
      return;
    }

    case 8: {  // block dissolve: 100 blocks in random order, each fading over 16 steps
      TransitionWork.pixels = oldPicture.pixels;
      std::array<int, 100> order;
      std::iota(order.begin(), order.end(), 0);
      for (int i = 0; i < 100; ++i) std::swap(order[i], order[Random.Next(100)]);
      std::array<int, 132> list;
      list.fill(-1);
      std::copy(order.begin(), order.end(), list.begin() + 16);
      auto block = [&](int b, int weight) {
        if (b < 0) return;
        const int bx = (b % 10) * 80, by = (b / 10) * 60;
        CrossFadeBlock(oldPicture, newPicture, TransitionWork, bx, by, weight);
        ShowOnWindow(TransitionWork, {bx, by, 80, 60});
      };
      for (int t = 0; t < 116;) {
        if (t >= 4) {
          for (int k = -3; k <= 0; ++k) block(list[t + k], 0);
        }
        for (int k = 0; k <= 16; ++k) block(list[t + k], 16 * k);
        if (interrupted()) return;
        t += FramePace(tick);
      }
      return;
    }

    case 9:  // horizontal interlace: even rows from the top, odd rows from the bottom
      for (int t = 0; t < kStageHeight;) {
        const uint32_t deadline = host_.Now() + tick / 2;
        for (int k = 0; k < 5; ++k, t += 2) {
          showNew(0, t, kStageWidth, 1);
          showNew(0, kStageHeight - 1 - t, kStageWidth, 1);
        }
        if (interrupted()) return;
        WaitUntil(deadline);
      }
      return;

    case 10:  // vertical interlace
      for (int t = 0; t < kStageWidth;) {
        const uint32_t deadline = host_.Now() + tick / 3;
        for (int k = 0; k < 5; ++k, t += 2) {
          showNew(t, 0, 1, kStageHeight);
          showNew(kStageWidth - 1 - t, 0, 1, kStageHeight);
        }
        if (interrupted()) return;
        WaitUntil(deadline);
      }
      return;

    case 11:  // diagonal squares growing from the top left
      for (int s = 0; s <= 56; ++s) {
        const uint32_t deadline = host_.Now() + tick;
        for (int j = 0; j < 32; ++j) {
          for (int i = 0; i < 10; ++i) {
            const int c = s + j - 32 - i;
            if (c < 0 || c >= 25) continue;
            const int h = 32 - j;
            showNew(64 * c + 32 - h, 64 * i + 32 - h, 2 * h, 2 * h);
          }
        }
        if (interrupted()) return;
        WaitUntil(deadline);
      }
      return;

    case 12: {  // mosaic: the old picture coarsens, then the new one sharpens
      static constexpr int kSizes[10] = {2, 3, 4, 6, 8, 12, 16, 20, 28, 40};
      for (int t = 0; t < 10;) {
        DrawMosaic(oldPicture, kSizes[t]);
        if (interrupted()) return;
        t += FramePace(3 * tick);
      }
      for (int t = 9; t >= 0;) {
        DrawMosaic(newPicture, kSizes[t]);
        if (interrupted()) return;
        t -= FramePace(3 * tick);
      }
      ShowOnWindow(newPicture, whole);
      return;
    }

    case 13: {  // soft wipe left to right: a 288-pixel band ramps from new to old
      TransitionWork.pixels = oldPicture.pixels;
      std::array<uint8_t, 288 * 3> mask{};
      for (int i = 0; i < 256; ++i) std::memset(&mask[(32 + i) * 3], i, 3);
      for (int x = -280; x < kStageWidth;) {
        const int x0 = std::max(x, 0), x1 = std::min(x + 288, kStageWidth);
        if (x1 > x0) {
          const int groups = ((x1 - x0) * 3) / 8;
          for (int r = 0; r < kStageHeight; ++r) {
            MaskBlendSpan(newPicture.Row(r) + x0 * 3, oldPicture.Row(r) + x0 * 3,
                          mask.data() + (x0 - x) * 3, TransitionWork.Row(r) + x0 * 3, groups);
          }
        }
        ShowOnWindow(TransitionWork, whole);
        if (interrupted()) return;
        x += 8 * FramePace(tick);
      }
      return;
    }

    case 14: {  // line segments: every row in two pieces at random times
      std::vector<int> entries(1200), split(600);
      for (int i = 0; i < 600; ++i) {
        entries[2 * i] = i;
        entries[2 * i + 1] = 600 + i;
        split[i] = Random.Next(600) + 20;
      }
      for (int i = 0; i < 1200; ++i) std::swap(entries[i], entries[2 * Random.Next(600)]);
      for (int t = 0; t < 1200; t += 24) {
        for (int e = t; e < t + 24; ++e) {
          const int v = entries[e];
          if (v < 600) showNew(0, v, split[v], 1);
          else showNew(split[v - 600], v - 600, kStageWidth - split[v - 600], 1);
        }
        if (interrupted()) return;
        PassTime(static_cast<uint32_t>(std::max(tick, 0)));
      }
      return;
    }

    case 15:  // melt: a band of rows moves towards the new picture by 16 per step
      for (int t = -124; t < 664; t += 8) {
        const uint32_t deadline = host_.Now() + tick;
        for (int r = std::max(t, 0); r < std::min(t + 128, kStageHeight); ++r) {
          uint8_t* p = PreviousScreen.Row(r);
          const uint8_t* q = newPicture.Row(r);
          for (int b = 0; b < kStageWidth * 3; ++b) {
            if (p[b] < q[b]) p[b] = static_cast<uint8_t>(std::min(p[b] + 16, int{q[b]}));
            else if (p[b] > q[b]) p[b] = static_cast<uint8_t>(std::max(p[b] - 16, int{q[b]}));
          }
        }
        ShowOnWindow(PreviousScreen, whole);
        if (interrupted()) return;
        WaitUntil(deadline);
      }
      return;

    case 16:  // slanted strips widening one pixel a step
      for (int t = 0; t <= 94; ++t) {
        const uint32_t deadline = host_.Now() + tick;
        for (int j = 0; j < 20; ++j) {
          const int d = t + j - 19, w = 20 - j;
          for (int r = 0; r < kStageHeight; ++r) {
            const int x0 = std::max(20 * d - r, 0), x1 = std::min(20 * d - r + w, kStageWidth);
            if (x1 > x0) {
              std::memcpy(PreviousScreen.Row(r) + x0 * 3, newPicture.Row(r) + x0 * 3,
                          static_cast<size_t>(x1 - x0) * 3);
            }
          }
        }
        if (t % 2 == 1) {
          ShowOnWindow(PreviousScreen, whole);
          if (interrupted()) return;
          WaitUntil(deadline);
        } else if (interrupted()) {
          return;
        }
      }
      return;

    case 17: {  // dithered fade in N levels, each in four interleaved quarters
      TransitionWork.pixels = oldPicture.pixels;
      const int32_t s016 = Banks.S(16);
      const int levels = s016 >= 1 && s016 <= 128 ? s016 : 16;
      std::vector<uint8_t> table(65536);
      for (int k = 1; k <= levels; ++k) {
        for (int p = 0; p < 4; ++p) {
          const uint32_t deadline = host_.Now() + 2 * tick;
          for (int n = 0; n < 256; ++n) {
            for (int o = 0; o < 256; ++o) table[n * 256 + o] = static_cast<uint8_t>((n * k + o * (levels - k)) / levels);
          }
          const int firstPixel = (p == 0 || p == 3) ? 0 : 1;
          for (int r = p % 2; r < kStageHeight; r += 2) {
            uint8_t* out = TransitionWork.Row(r);
            const uint8_t* o = oldPicture.Row(r);
            const uint8_t* n = newPicture.Row(r);
            for (int x = firstPixel; x < kStageWidth; x += 2) {
              for (int c = 0; c < 3; ++c) out[x * 3 + c] = table[n[x * 3 + c] * 256 + o[x * 3 + c]];
            }
          }
          ShowOnWindow(TransitionWork, whole);
          if (interrupted(false)) return;
          WaitUntil(deadline);
          host_.ProcessMessages();
        }
      }
      return;
    }

    case 18:  // closing halves: the new picture slides in from both edges
      for (int t = 32; t <= 400; t += 32 * FramePace(2 * tick)) {
        for (int r = 0; r < kStageHeight; ++r) {
          std::memcpy(TransitionWork.Row(r), newPicture.Row(r) + (400 - t) * 3, static_cast<size_t>(t) * 3);
          std::memcpy(TransitionWork.Row(r) + (800 - t) * 3, newPicture.Row(r) + 400 * 3, static_cast<size_t>(t) * 3);
        }
        ShowOnWindow(TransitionWork, {0, 0, t, kStageHeight});
        ShowOnWindow(TransitionWork, {kStageWidth - t, 0, t, kStageHeight});
        if (interrupted()) return;
      }
      ShowOnWindow(newPicture, whole);
      return;

    case 19:  // push right: the new picture pushes the old one out to the right
      for (int t = 0; t < kStageWidth; t += 20 * FramePace(tick)) {
        for (int r = 0; r < kStageHeight; ++r) {
          std::memcpy(TransitionWork.Row(r), newPicture.Row(r) + (kStageWidth - t) * 3, static_cast<size_t>(t) * 3);
          std::memcpy(TransitionWork.Row(r) + t * 3, oldPicture.Row(r), static_cast<size_t>(kStageWidth - t) * 3);
        }
        ShowOnWindow(TransitionWork, whole);
        if (interrupted()) return;
      }
      ShowOnWindow(newPicture, whole);
      return;

    case 20: {  // zoom fade: the old picture grows about the centre while the new one fades in
      std::vector<uint8_t> zoomed(kStageWidth * 3);
      std::vector<int> sourceColumn(kStageWidth);
      for (int k = 8; k < 256; k += 8 * FramePace(tick)) {
        // Source offsets shrink by 76800 / (k + 300) / 256; both divisions truncate toward zero.
        for (int x = 0; x < kStageWidth; ++x) sourceColumn[x] = 400 + ((x - 400) * 76800 / (k + 300)) / 256;
        SetBlendWeight(k);
        for (int r = 0; r < kStageHeight; ++r) {
          const int sr = 300 + ((r - 300) * 76800 / (k + 300)) / 256;
          const uint8_t* src = oldPicture.Row(sr);
          for (int x = 0; x < kStageWidth; ++x) std::memcpy(&zoomed[x * 3], src + sourceColumn[x] * 3, 3);
          BlendSpanPreset(zoomed.data(), newPicture.Row(r), TransitionWork.Row(r), 300);
        }
        ShowOnWindow(TransitionWork, whole);
        if (interrupted()) return;
      }
      ShowOnWindow(newPicture, whole);
      return;
    }

    case 21:
    case 22: {  // slide-fades; pixels from outside the pictures are black
      std::vector<uint8_t> oldRow(1056 * 3), newRow(1056 * 3);
      auto shifted = [](const uint8_t* row, int from, uint8_t* out) {
        // out[x] = row[x + from] for the 800 pixels, black outside the row
        std::memset(out, 0, kStageWidth * 3);
        const int x0 = std::max(0, -from), x1 = std::min(kStageWidth, kStageWidth - from);
        if (x1 > x0) std::memcpy(out + x0 * 3, row + (x0 + from) * 3, static_cast<size_t>(x1 - x0) * 3);
      };
      for (int k = 8; k < 256; k += 8 * FramePace(tick)) {
        SetBlendWeight(k);
        for (int r = 0; r < kStageHeight; ++r) {
          if (kind == 21) {
            shifted(oldPicture.Row(r), k, oldRow.data());
            shifted(newPicture.Row(r), k - 256, newRow.data());
          } else {
            shifted(oldPicture.Row(r), -k, oldRow.data());
            shifted(newPicture.Row(r), 245 - k, newRow.data());
          }
          BlendSpanPreset(oldRow.data(), newRow.data(), TransitionWork.Row(r), 300);
        }
        ShowOnWindow(TransitionWork, whole);
        if (interrupted()) return;
      }
      ShowOnWindow(newPicture, whole);
      return;
    }

    default:  // 0 and 23 to 127: nothing is drawn
      return;
  }
}

}  // namespace glomix
