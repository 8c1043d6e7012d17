#pragma once
// Byte-level blending on 24-bit surfaces: cross-fades, mask fades, masked sprites, brightening,
// darkening, scaling and additive mixing. Every routine treats a pixel as three independent bytes
// and applies the same integer arithmetic to each byte, truncating:
//
//   cross-fade   out = (P*w + Q*(256 - w)) >> 8        w in 0..256, so w = 256 gives P exactly
//   mask blend   out = (base*(255 - m) + sprite*m) >> 8  m is the mask byte; 255 gives sprite*255>>8
//
// The span routines count in groups of 8 bytes (2 2/3 pixels), not in pixels; for a span of n
// pixels callers pass (n / 8) * 3 groups. Span routines take raw rows and trust their caller; the
// frame and sprite routines take surfaces and never touch a byte outside them.
//
// Each routine has one entry point that runs the fastest implementation this CPU offers (AVX2,
// SSE2, or plain code); the plain versions stay callable in namespace `scalar` as the reference.
#include <cstdint>

#include "gfx/surface.h"

namespace glomix {

// Which implementation the entry points run. Higher is faster; every level gives the same bytes.
enum class PixelRoutineLevel { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

// The best level this build and CPU support.
PixelRoutineLevel BestPixelRoutineLevel();
// Selects `wanted`, or the best supported level below it; returns the level now in use.
PixelRoutineLevel SelectPixelRoutineLevel(PixelRoutineLevel wanted);
PixelRoutineLevel CurrentPixelRoutineLevel();
const char* PixelRoutineLevelName(PixelRoutineLevel level);

// The current weight pair (w, 256 - w) shared by BlendSpanPreset and set by every routine that
// takes a weight. Weights outside 0..256 are clamped.
void SetBlendWeight(int w);
int CurrentBlendWeight();

// ScaleFrame restarts the frame clock of the transitions; the transitions register that here so
// this library does not depend on them. Null (the default) does nothing.
using FrameClockResetHook = void (*)();
void SetFrameClockResetHook(FrameClockResetHook hook);

// Rows: out = (B*w + A*(256 - w)) >> 8 over `groups` groups, with the current weight pair.
void BlendSpanPreset(const uint8_t* row_a, const uint8_t* row_b, uint8_t* out, int groups);
// Sets the current pair from w, then as BlendSpanPreset.
void BlendSpan(const uint8_t* row_a, const uint8_t* row_b, uint8_t* out, int w, int groups);
// Sets the current pair from w, then blends all 3 * pixels bytes.
void BlendSpanPixels(const uint8_t* row_a, const uint8_t* row_b, uint8_t* out, int w, int pixels);
// Per group of 8 bytes: when all 8 mask bytes are 0, out = base unchanged; otherwise the mask
// blend of every byte of the group.
void MaskBlendSpan(const uint8_t* base, const uint8_t* sprite, const uint8_t* mask, uint8_t* out,
                   int groups);
// MaskBlendSpan over any number of bytes: the whole groups, then the last bytes (fewer than 8) as
// one more group whose missing mask bytes count as 0, so a transparent tail stays exact too.
void MaskBlendBytes(const uint8_t* base, const uint8_t* sprite, const uint8_t* mask, uint8_t* out,
                    int bytes);

// Full stage frames: the first 600 rows and first 2400 bytes of each row, cut to the area all the
// surfaces share. Cross-fade: A weighted w, B 256 - w. Mask fade: A weighted 255 - m, B m.
// Scale: out = src * v >> 8, v in 0..256.
void CrossFadeFrame(const Surface& a, const Surface& b, int w, Surface& out);
void MaskFadeFrame(const Surface& a, const Surface& b, const Surface& mask, Surface& out);
void ScaleFrame(const Surface& src, Surface& out, int v);
// One 80 x 60 block with its top-left corner at pixel (x, y), cut to the surfaces:
// work = (previous * w + stage * (256 - w)) >> 8.
void CrossFadeBlock(const Surface& previous, const Surface& stage, Surface& work, int x, int y,
                    int w);

// Every row, (width * 3) / 8 groups of the narrowest surface; bytes after the last whole group are
// left as they were.
void AddFrames(const Surface& a, const Surface& b, Surface& out);  // min(255, A + B)
void BrightenFrame(const Surface& src, Surface& out, uint8_t v);   // min(255, src + v)
void DarkenFrame(const Surface& src, Surface& out, uint8_t v);     // max(0, src - v)

// Masked sprites with the top-left corner at destination pixel (x, y), drawn in place. Each row
// goes through MaskBlendSpan over (drawn width / 8) * 3 groups; the last (drawn width % 8) * 3
// bytes are blended one by one with the mask blend, without the transparent shortcut.
//
// Clipped to the destination (and to the mask); the mask is a separate surface.
void DrawMaskedSprite(Surface& dest, const Surface& picture, const Surface& mask, int x, int y);
// Clipped; the picture is double width: colours in the left half, mask in the right half.
void DrawSideBySideSprite(Surface& dest, int x, int y, const Surface& picture);
// Not clipped; the picture is double height: colours in the upper half, mask in the lower half.
// A picture that would not lie wholly inside the destination (negative positions included) is not
// drawn and the call returns false: the "ILLEGAL BMP" case.
bool DrawStackedSprite(Surface& dest, int x, int y, const Surface& picture);

// The plain reference implementation of every routine above, byte for byte what they give.
namespace scalar {
void BlendSpanPreset(const uint8_t* row_a, const uint8_t* row_b, uint8_t* out, int groups);
void BlendSpan(const uint8_t* row_a, const uint8_t* row_b, uint8_t* out, int w, int groups);
void BlendSpanPixels(const uint8_t* row_a, const uint8_t* row_b, uint8_t* out, int w, int pixels);
void MaskBlendSpan(const uint8_t* base, const uint8_t* sprite, const uint8_t* mask, uint8_t* out,
                   int groups);
void CrossFadeFrame(const Surface& a, const Surface& b, int w, Surface& out);
void MaskFadeFrame(const Surface& a, const Surface& b, const Surface& mask, Surface& out);
void ScaleFrame(const Surface& src, Surface& out, int v);
void CrossFadeBlock(const Surface& previous, const Surface& stage, Surface& work, int x, int y,
                    int w);
void AddFrames(const Surface& a, const Surface& b, Surface& out);
void BrightenFrame(const Surface& src, Surface& out, uint8_t v);
void DarkenFrame(const Surface& src, Surface& out, uint8_t v);
void DrawMaskedSprite(Surface& dest, const Surface& picture, const Surface& mask, int x, int y);
void DrawSideBySideSprite(Surface& dest, int x, int y, const Surface& picture);
bool DrawStackedSprite(Surface& dest, int x, int y, const Surface& picture);
}  // namespace scalar

}  // namespace glomix
