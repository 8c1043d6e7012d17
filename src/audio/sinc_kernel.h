#pragma once
// The mixer's band-limited resampler: a windowed-sinc (Kaiser) low-pass filter tabulated at the
// fractional source positions an output frame can fall on. The output frame at source position
// i + phase is the dot product of the source frames i - HalfWidth() + 1 .. i + HalfWidth() with
// the row of that phase. The filter passes 90% of the lower of the two Nyquist frequencies flat
// and stops everything above that Nyquist frequency by about 100 dB, so that nothing folds back
// when a sound is resampled down and no images appear when it is resampled up.
//
// A kernel depends only on the two rates; it is built on the main thread (a few milliseconds) and
// then only read, by the device thread too.
#include <cstdint>
#include <memory>
#include <vector>

namespace glomix {

// The widest reach of any kernel, in source frames on either side of the play position: a
// sound's frames further than this behind its play position are no longer read.
inline constexpr int kMaxSincHalfWidth = 320;

class SincKernel {
 public:
  // For playing a sound of `sourceRate` at `outputRate` (the two differ).
  SincKernel(uint32_t sourceRate, uint32_t outputRate);

  uint32_t SourceRate() const { return sourceRate_; }
  uint32_t OutputRate() const { return outputRate_; }
  int HalfWidth() const { return halfWidth_; }
  int Taps() const { return 2 * halfWidth_; }  // a multiple of 8

  // The coefficients for the source position whose fraction is `remainder` / OutputRate(), with
  // `remainder` below OutputRate(). When the phases are exact (the position always falls on a
  // tabulated phase) `next` is null; otherwise the output is row + blend * (next - row).
  struct Rows {
    const float* row;
    const float* next;
    float blend;
  };
  Rows At(uint32_t remainder) const;

  // The remainder on the phase grid at or below `remainder`: a position moved here (after the
  // rate changed) stays on tabulated phases from then on.
  uint32_t Snap(uint32_t remainder) const { return remainder - remainder % phaseStep_; }

 private:
  uint32_t sourceRate_;
  uint32_t outputRate_;
  int halfWidth_ = 0;
  uint32_t phases_ = 0;     // rows, one per phase (plus one more for the blend when inexact)
  uint32_t phaseStep_ = 1;  // remainder units per phase when exact; 1 otherwise
  bool exact_ = false;
  std::vector<float> rows_;
};

// A sum of products in a fixed order (eight running sums), so that the result does not depend
// on where the arrays lie in memory; `n` is a multiple of 8.
float DotProduct(const float* a, const float* b, int n);

}  // namespace glomix
