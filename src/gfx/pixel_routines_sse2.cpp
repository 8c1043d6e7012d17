// SSE2 kernels of the pixel routines: 16 bytes (two 8-byte groups) per step, each byte widened to
// 16 bits for the multiply. The sums never exceed 255 * 256, so they fit 16 unsigned bits exactly.
#include "gfx/pixel_kernels.h"

#if defined(GLOMIX_PIXELS_SSE2)

#include <emmintrin.h>

#include <cstring>

namespace glomix::pixel_kernels {
namespace {

// (p*wp + q*wq) >> 8 for eight 16-bit lanes.
inline __m128i WeightedLanes(__m128i p, __m128i q, __m128i wp, __m128i wq) {
  // Lanes are multiplied as 16-bit values; sums stay at most 65280, and the logical shift treats
  // them as unsigned. Example: p 255, q 0, wp 256 gives 65280 >> 8 = 255.
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p, wp), _mm_mullo_epi16(q, wq)), 8);
}

// lo widens bytes 0–7 and hi widens bytes 8–15. After an 8-byte Load8 the upper half is zero, so
// hi is zero and Store8 discards it.
inline __m128i WeightedBytes(__m128i p, __m128i q, __m128i wp, __m128i wq) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = WeightedLanes(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero), wp, wq);
  __m128i hi = WeightedLanes(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero), wp, wq);
  return _mm_packus_epi16(lo, hi);
}

// (base*(255 - m) + sprite*m) >> 8 for sixteen bytes.
inline __m128i MaskBlendVector(__m128i base, __m128i sprite, __m128i mask) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i all_255 = _mm_set1_epi16(255);
  // The weights 255 - m and m add to 255, so m = 0 still scales the base down slightly (200
  // becomes 199). Only the zero-mask path of the group kernel keeps the base exact.
  __m128i m_lo = _mm_unpacklo_epi8(mask, zero), m_hi = _mm_unpackhi_epi8(mask, zero);
  __m128i lo = WeightedLanes(_mm_unpacklo_epi8(base, zero), _mm_unpacklo_epi8(sprite, zero),
                             _mm_sub_epi16(all_255, m_lo), m_lo);
  __m128i hi = WeightedLanes(_mm_unpackhi_epi8(base, zero), _mm_unpackhi_epi8(sprite, zero),
                             _mm_sub_epi16(all_255, m_hi), m_hi);
  return _mm_packus_epi16(lo, hi);
}

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Load8 reads only 8 bytes and zeroes the upper half; Store8 writes only the low 8 bytes, so
// neither touches memory past the 8-byte step.
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// Works 16 bytes per step, then finishes with a scalar tail that applies the same clamp, so the
// split point never changes a result.
void Sse2AddSaturate(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t bytes) {
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) Store(out + i, _mm_adds_epu8(Load(a + i), Load(b + i)));
  // The operands promote to int, so the sum can reach 510 before it is clamped to 255.
  for (; i < bytes; ++i) out[i] = static_cast<uint8_t>(a[i] + b[i] > 255 ? 255 : a[i] + b[i]);
}

void Sse2AddConstantSaturate(const uint8_t* src, uint8_t v, uint8_t* out, size_t bytes) {
  const __m128i add = _mm_set1_epi8(static_cast<char>(v));
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) Store(out + i, _mm_adds_epu8(Load(src + i), add));
  for (; i < bytes; ++i) out[i] = static_cast<uint8_t>(src[i] + v > 255 ? 255 : src[i] + v);
}

void Sse2SubtractConstantSaturate(const uint8_t* src, uint8_t v, uint8_t* out, size_t bytes) {
  const __m128i sub = _mm_set1_epi8(static_cast<char>(v));
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) Store(out + i, _mm_subs_epu8(Load(src + i), sub));
  // Equal values give 0 through the else branch, the same as the vector subtract.
  for (; i < bytes; ++i) out[i] = static_cast<uint8_t>(src[i] > v ? src[i] - v : 0);
}

// Works in stages of 32, 16 and 8 bytes, then single bytes. Each stage applies the same formula,
// so every byte gets the same value whichever stage handles it.
void Sse2WeightedSum(const uint8_t* p, const uint8_t* q, uint8_t* out, size_t bytes, int wp,
                     int wq) {
  const __m128i vwp = _mm_set1_epi16(static_cast<short>(wp));
  const __m128i vwq = _mm_set1_epi16(static_cast<short>(wq));
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    __m128i first = WeightedBytes(Load(p + i), Load(q + i), vwp, vwq);
    __m128i second = WeightedBytes(Load(p + i + 16), Load(q + i + 16), vwp, vwq);
    Store(out + i, first);
    Store(out + i + 16, second);
  }
  for (; i + 16 <= bytes; i += 16) Store(out + i, WeightedBytes(Load(p + i), Load(q + i), vwp, vwq));
  // After this step, at most 7 bytes remain for the scalar loop.
  if (i + 8 <= bytes) {
    Store8(out + i, WeightedBytes(Load8(p + i), Load8(q + i), vwp, vwq));
    i += 8;
  }
  // Example: p 10, q 250, wp 128, wq 128 gives (1280 + 32000) >> 8 = 130.
  for (; i < bytes; ++i) out[i] = static_cast<uint8_t>((p[i] * wp + q[i] * wq) >> 8);
}

// There is no transparent shortcut here: every byte is blended, including bytes whose mask is
// zero.
void Sse2MaskBlendBytes(const uint8_t* base, const uint8_t* sprite, const uint8_t* mask,
                        uint8_t* out, size_t bytes) {
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    Store(out + i, MaskBlendVector(Load(base + i), Load(sprite + i), Load(mask + i)));
  }
  if (i + 8 <= bytes) {
    Store8(out + i, MaskBlendVector(Load8(base + i), Load8(sprite + i), Load8(mask + i)));
    i += 8;
  }
  for (; i < bytes; ++i) {
    out[i] = static_cast<uint8_t>((base[i] * (255 - mask[i]) + sprite[i] * mask[i]) >> 8);
  }
}

void Sse2MaskBlendGroups(const uint8_t* base, const uint8_t* sprite, const uint8_t* mask,
                         uint8_t* out, size_t groups) {
  const __m128i zero = _mm_setzero_si128();
  // bytes is groups * 8 and the loop steps by 16, so at most one group is left after it.
  size_t bytes = groups * 8, i = 0;
  for (; i + 16 <= bytes; i += 16) {
    __m128i m = Load(mask + i), b = Load(base + i);
    // Both groups transparent: the base goes through untouched, and the multiply is skipped.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, zero)) == 0xFFFF) {
      if (out != base) Store(out + i, b);
      continue;
    }
    // A 64-bit lane is all ones where its group's mask is wholly zero.
    __m128i zero_dwords = _mm_cmpeq_epi32(m, zero);
    __m128i zero_groups =
        _mm_and_si128(zero_dwords, _mm_shuffle_epi32(zero_dwords, _MM_SHUFFLE(2, 3, 0, 1)));
    __m128i blended = MaskBlendVector(b, Load(sprite + i), m);
    // And, andnot and or act as a per-byte select, since SSE2 has no blend instruction: the base
    // where the group is transparent, the blended bytes elsewhere.
    Store(out + i, _mm_or_si128(_mm_and_si128(zero_groups, b), _mm_andnot_si128(zero_groups, blended)));
  }
  if (i < bytes) {  // one group left
    uint64_t mask_bits;
    // memcpy reads the 8 mask bytes as one integer with no alignment or aliasing concern; a value
    // of zero means the whole group is transparent.
    std::memcpy(&mask_bits, mask + i, 8);
    if (mask_bits == 0) {
      if (out != base) std::memcpy(out + i, base + i, 8);
    } else {
      Store8(out + i, MaskBlendVector(Load8(base + i), Load8(sprite + i), Load8(mask + i)));
    }
  }
}

}  // namespace

// Initialisation is positional; the AVX2 table uses the same order and falls back to these kernels
// for its tails.
const Kernels kSse2Kernels = {Sse2WeightedSum,         Sse2MaskBlendGroups,
                              Sse2MaskBlendBytes,      Sse2AddSaturate,
                              Sse2AddConstantSaturate, Sse2SubtractConstantSaturate};

}  // namespace glomix::pixel_kernels

#endif  // GLOMIX_PIXELS_SSE2
