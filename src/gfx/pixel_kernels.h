#pragma once
// The byte loops under the pixel routines, one table per implementation level. Each kernel runs
// over whole rows given as raw pointers; `out` may be the same memory as an input (same offsets).
// Internal to the pixel routines.
#include <cstddef>
#include <cstdint>

namespace glomix::pixel_kernels {

struct Kernels {
  // out = (p*wp + q*wq) >> 8 per byte; wp, wq >= 0 and wp + wq <= 256.
  void (*weighted_sum)(const uint8_t* p, const uint8_t* q, uint8_t* out, size_t bytes, int wp,
                       int wq);
  // Groups of 8 bytes: all 8 mask bytes 0 -> out = base, else the mask blend per byte.
  void (*mask_blend_groups)(const uint8_t* base, const uint8_t* sprite, const uint8_t* mask,
                            uint8_t* out, size_t groups);
  // out = (base*(255 - m) + sprite*m) >> 8 per byte, no shortcut.
  void (*mask_blend_bytes)(const uint8_t* base, const uint8_t* sprite, const uint8_t* mask,
                           uint8_t* out, size_t bytes);
  void (*add_saturate)(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t bytes);
  void (*add_constant_saturate)(const uint8_t* src, uint8_t v, uint8_t* out, size_t bytes);
  void (*subtract_constant_saturate)(const uint8_t* src, uint8_t v, uint8_t* out, size_t bytes);
};

extern const Kernels kScalarKernels;

#if defined(__SSE2__) || defined(_M_X64)
#define GLOMIX_PIXELS_SSE2 1
extern const Kernels kSse2Kernels;
#endif

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    defined(GLOMIX_PIXELS_SSE2)
#define GLOMIX_PIXELS_AVX2 1
extern const Kernels kAvx2Kernels;
#endif

}  // namespace glomix::pixel_kernels
