// AVX2 kernels of the pixel routines: 32 bytes (four 8-byte groups) per step. Only these
// functions are compiled for AVX2 (target attribute), so the rest of the program runs on any x86
// CPU; the entry points pick this table only when the CPU reports AVX2. Row tails shorter than a
// vector go to the SSE2 kernels.
#include "gfx/pixel_kernels.h"

#if defined(GLOMIX_PIXELS_AVX2)

#include <immintrin.h>

// Applied to every function below, so the compiler may emit AVX2 instructions in these functions
// alone and the rest of the program keeps to the base instruction set.
#define GLOMIX_AVX2 __attribute__((target("avx2")))

namespace glomix::pixel_kernels {
namespace {

// Unpacking and packing both work within 128-bit halves, so the byte order comes back unchanged.
GLOMIX_AVX2 inline __m256i WeightedLanes(__m256i p, __m256i q, __m256i wp, __m256i wq) {
  // Products are taken in 16-bit lanes. With wp + wq at most 256, the sum stays at or below 255 *
  // 256 = 65280, and the logical shift reads it as unsigned, so lanes above 32767 still come out
  // right. Example: p 200, q 100, wp 64, wq 192 gives (12800 + 19200) >> 8 = 125.
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(p, wp), _mm256_mullo_epi16(q, wq)),
                           8);
}

// Widens each byte to 16 bits by interleaving it with zero: lo holds bytes 0–7 and 16–23, hi holds
// bytes 8–15 and 24–31. Every result is at most 255, so the saturating pack never clips and puts
// each byte back at its own position.
GLOMIX_AVX2 inline __m256i WeightedBytes(__m256i p, __m256i q, __m256i wp, __m256i wq) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i lo = WeightedLanes(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi8(q, zero), wp, wq);
  __m256i hi = WeightedLanes(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi8(q, zero), wp, wq);
  return _mm256_packus_epi16(lo, hi);
}

// The weights are 255 - m and m, which sum to 255, so even m = 0 does not return the base exactly:
// a base of 200 gives 200 * 255 >> 8 = 199. Callers that need transparent bytes unchanged must go
// around this function.
GLOMIX_AVX2 inline __m256i MaskBlendVector(__m256i base, __m256i sprite, __m256i mask) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i all_255 = _mm256_set1_epi16(255);
  __m256i m_lo = _mm256_unpacklo_epi8(mask, zero), m_hi = _mm256_unpackhi_epi8(mask, zero);
  __m256i lo = WeightedLanes(_mm256_unpacklo_epi8(base, zero), _mm256_unpacklo_epi8(sprite, zero),
                             _mm256_sub_epi16(all_255, m_lo), m_lo);
  __m256i hi = WeightedLanes(_mm256_unpackhi_epi8(base, zero), _mm256_unpackhi_epi8(sprite, zero),
                             _mm256_sub_epi16(all_255, m_hi), m_hi);
  return _mm256_packus_epi16(lo, hi);
}

// Loads and stores are unaligned, so rows need no particular alignment.
GLOMIX_AVX2 inline __m256i Load(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
GLOMIX_AVX2 inline void Store(uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Handles two vectors per pass, then one, then passes any tail under 32 bytes to the SSE2 kernel,
// which applies the same formula byte for byte.
GLOMIX_AVX2 void Avx2WeightedSum(const uint8_t* p, const uint8_t* q, uint8_t* out, size_t bytes,
                                 int wp, int wq) {
  const __m256i vwp = _mm256_set1_epi16(static_cast<short>(wp));
  const __m256i vwq = _mm256_set1_epi16(static_cast<short>(wq));
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    __m256i first = WeightedBytes(Load(p + i), Load(q + i), vwp, vwq);
    __m256i second = WeightedBytes(Load(p + i + 32), Load(q + i + 32), vwp, vwq);
    Store(out + i, first);
    Store(out + i + 32, second);
  }
  for (; i + 32 <= bytes; i += 32) Store(out + i, WeightedBytes(Load(p + i), Load(q + i), vwp, vwq));
  if (i < bytes) kSse2Kernels.weighted_sum(p + i, q + i, out + i, bytes - i, wp, wq);
}

GLOMIX_AVX2 void Avx2MaskBlendBytes(const uint8_t* base, const uint8_t* sprite,
                                    const uint8_t* mask, uint8_t* out, size_t bytes) {
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    Store(out + i, MaskBlendVector(Load(base + i), Load(sprite + i), Load(mask + i)));
  }
  if (i < bytes) kSse2Kernels.mask_blend_bytes(base + i, sprite + i, mask + i, out + i, bytes - i);
}

GLOMIX_AVX2 void Avx2MaskBlendGroups(const uint8_t* base, const uint8_t* sprite,
                                     const uint8_t* mask, uint8_t* out, size_t groups) {
  const __m256i zero = _mm256_setzero_si256();
  // bytes is groups * 8 and i steps by 32, so the tail passed on below is always whole groups,
  // from 0 to 3 of them.
  size_t bytes = groups * 8, i = 0;
  for (; i + 32 <= bytes; i += 32) {
    __m256i m = Load(mask + i), b = Load(base + i);
    // All four groups transparent: the base goes through untouched, and the multiply is skipped.
    if (_mm256_testz_si256(m, m)) {
      // Working in place (out == base), the bytes are already right, so the store is skipped.
      if (out != base) Store(out + i, b);
      continue;
    }
    // Each 64-bit lane is one 8-byte group; it becomes all ones when that group's whole mask is
    // zero. The blend then takes the base bytes for those groups, keeping them exact where
    // MaskBlendVector would give 199 for a base of 200.
    __m256i zero_groups = _mm256_cmpeq_epi64(m, zero);
    __m256i blended = MaskBlendVector(b, Load(sprite + i), m);
    Store(out + i, _mm256_blendv_epi8(blended, b, zero_groups));
  }
  if (i < bytes) kSse2Kernels.mask_blend_groups(base + i, sprite + i, mask + i, out + i, (bytes - i) / 8);
}

// This is an unsigned saturating add: 200 + 100 gives 255 rather than wrapping to 44.
GLOMIX_AVX2 void Avx2AddSaturate(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t bytes) {
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) Store(out + i, _mm256_adds_epu8(Load(a + i), Load(b + i)));
  if (i < bytes) kSse2Kernels.add_saturate(a + i, b + i, out + i, bytes - i);
}

GLOMIX_AVX2 void Avx2AddConstantSaturate(const uint8_t* src, uint8_t v, uint8_t* out,
                                         size_t bytes) {
  const __m256i add = _mm256_set1_epi8(static_cast<char>(v));
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) Store(out + i, _mm256_adds_epu8(Load(src + i), add));
  if (i < bytes) kSse2Kernels.add_constant_saturate(src + i, v, out + i, bytes - i);
}

// This is an unsigned saturating subtract: 30 - 50 gives 0.
GLOMIX_AVX2 void Avx2SubtractConstantSaturate(const uint8_t* src, uint8_t v, uint8_t* out,
                                              size_t bytes) {
  const __m256i sub = _mm256_set1_epi8(static_cast<char>(v));
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) Store(out + i, _mm256_subs_epu8(Load(src + i), sub));
  if (i < bytes) kSse2Kernels.subtract_constant_saturate(src + i, v, out + i, bytes - i);
}

}  // namespace

// Aggregate initialisation is positional, so these six functions fill the Kernels members in
// declaration order, in the same order as kSse2Kernels.
const Kernels kAvx2Kernels = {Avx2WeightedSum,         Avx2MaskBlendGroups,
                              Avx2MaskBlendBytes,      Avx2AddSaturate,
                              Avx2AddConstantSaturate, Avx2SubtractConstantSaturate};

}  // namespace glomix::pixel_kernels

#endif  // GLOMIX_PIXELS_AVX2
