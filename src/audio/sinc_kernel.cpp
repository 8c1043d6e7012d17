#include "audio/sinc_kernel.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace glomix {
namespace {

// The filter at the lower of the two rates: flat to kPassband of its Nyquist frequency, down by
// kStopbandDb from its Nyquist frequency on. kBaseHalfWidth taps on either side reach that
// attenuation over a transition of 10% (the Kaiser estimate); resampling down widens the filter
// by the ratio of the rates.
constexpr double kPassband = 0.90;
constexpr double kStopbandDb = 100.0;
constexpr int kBaseHalfWidth = 64;
// Exact phase tables up to this many coefficients; beyond, kInexactPhases blended rows.
constexpr size_t kMaxExactCoefficients = size_t(1) << 18;
constexpr uint32_t kMaxExactPhases = 1024;
constexpr uint32_t kInexactPhases = 512;

// The modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  const double quarterSquare = x * x / 4.0;
  for (int k = 1; k < 200 && term > sum * 1e-17; ++k) {
    term *= quarterSquare / (double(k) * k);
    sum += term;
  }
  return sum;
}

}  // namespace

SincKernel::SincKernel(uint32_t sourceRate, uint32_t outputRate) : sourceRate_(sourceRate), outputRate_(outputRate) {
  // Cut-off relative to the source rate: below the source's Nyquist frequency when resampling
  // up, below the output's when resampling down.
  const double scale = std::min(1.0, double(outputRate) / double(sourceRate));
  const double cutoff = 0.5 * scale * (1.0 + kPassband) / 2.0;  // cycles per source frame
  halfWidth_ = std::min(kMaxSincHalfWidth, int(std::ceil(kBaseHalfWidth / scale / 4.0)) * 4);
  const double beta = 0.1102 * (kStopbandDb - 8.7);
  const double windowNorm = BesselI0(beta);

  const uint32_t gcd = std::gcd(sourceRate, outputRate);
  const uint32_t exactPhases = outputRate / gcd;
  exact_ = exactPhases <= kMaxExactPhases && size_t(exactPhases) * Taps() <= kMaxExactCoefficients;
  phases_ = exact_ ? exactPhases : kInexactPhases;
  phaseStep_ = exact_ ? gcd : 1;
  const uint32_t rows = exact_ ? phases_ : phases_ + 1;
  rows_.resize(size_t(rows) * Taps());

  std::vector<double> row(Taps());
  for (uint32_t p = 0; p < rows; ++p) {
    const double phase = double(p) / phases_;
    double sum = 0;
    for (int j = 0; j < Taps(); ++j) {
      const double u = double(j - halfWidth_ + 1) - phase;  // source frames from the position
      const double x = 2.0 * cutoff * u;
      const double sinc = u == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
      const double edge = u / halfWidth_;
      const double window = edge * edge >= 1.0 ? 0.0 : BesselI0(beta * std::sqrt(1.0 - edge * edge)) / windowNorm;
      row[j] = 2.0 * cutoff * sinc * window;
      sum += row[j];
    }
    // Each row's sum is exactly one, so a steady level stays that level at every phase.
    float* out = rows_.data() + size_t(p) * Taps();
    for (int j = 0; j < Taps(); ++j) out[j] = float(row[j] / sum);
  }
}

SincKernel::Rows SincKernel::At(uint32_t remainder) const {
  const uint64_t scaled = uint64_t(remainder) * phases_;
  const uint32_t phase = uint32_t(scaled / outputRate_);
  const uint32_t left = uint32_t(scaled % outputRate_);
  const float* row = rows_.data() + size_t(phase) * Taps();
  if (left == 0 || exact_) return {row, nullptr, 0.0f};
  return {row, row + Taps(), float(double(left) / outputRate_)};
}

float DotProduct(const float* a, const float* b, int n) {
  float sums[8] = {};
  for (int j = 0; j < n; j += 8) {
    for (int k = 0; k < 8; ++k) sums[k] += a[j + k] * b[j + k];
  }
  return ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));
}

}  // namespace glomix
