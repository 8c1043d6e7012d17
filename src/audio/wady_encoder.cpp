#include "audio/wady_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "audio/wady.h"

namespace glomix {

namespace {

int16_t Wrap16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }

// ---- Effect codec -------------------------------------------------------------------------

// The last 300 codes of a block decode from 0.
constexpr size_t kEffectTailCodes = 300;

struct EffectCode {
  uint8_t byte;
  int16_t value;
};

// The one-byte code (a step from v or an absolute level) whose value is nearest to x.
EffectCode NearestEffectCode(int16_t v, int x) {
  const int level = std::clamp(int(std::lround(x / 1024.0)), -32, 31);
  EffectCode best{uint8_t(((64 | (level & 63)) << 1) | 1), int16_t(level * 1024)};
  int bestError = std::abs(best.value - x);
  for (int c = 0; c < 64 && bestError > 0; ++c) {
    const int16_t r = Wrap16(v + kEffectSteps[c]);
    const int error = std::abs(r - x);
    if (error < bestError) {
      bestError = error;
      best = {uint8_t((c << 1) | 1), r};
    }
  }
  return best;
}

// The nearest ramp target: a multiple of 16 in 16-bit range.
int16_t RampTarget(int x) { return int16_t(std::min(((x + 8) >> 4) << 4, 32752)); }

std::vector<uint8_t> EncodeEffectChannel(const std::vector<int16_t>& x) {
  std::vector<uint8_t> codes;
  uint32_t codeCount = 0;
  const size_t count = x.size();
  int16_t v = count ? x[0] : 0;
  const int16_t first = v;
  // With enough samples the last 300 are one code each, decoding from 0 onwards; ramps stay
  // in the part before them.
  const bool hasTail = count > kEffectTailCodes;
  const size_t headEnd = hasTail ? count - kEffectTailCodes : count;

  auto sq = [](double d) { return d * d; };
  std::vector<double> greedyError;  // running error of one-byte codes from the current position
  size_t p = 1;
  while (p < headEnd) {
    // Try ramps from the shortest; keep the longest that is no worse than one-byte codes.
    int bestIndex = -1;
    int16_t bestTarget = 0;
    greedyError.clear();
    int16_t greedyValue = v;
    double greedySum = 0;
    for (int index = 0; index < 8; ++index) {
      const int n = kRampLengths[index];
      if (p + n > headEnd) break;
      while (greedyError.size() < size_t(n)) {
        const int xi = x[p + greedyError.size()];
        greedyValue = NearestEffectCode(greedyValue, xi).value;
        greedySum += sq(greedyValue - xi);
        greedyError.push_back(greedySum);
      }
      const int16_t target = RampTarget(x[p + n - 1]);
      int16_t ramp[256];
      EffectRamp(v, target, n, ramp);
      double rampSum = 0;
      for (int k = 0; k < n; ++k) rampSum += sq(ramp[k] - x[p + k]);
      if (rampSum > greedyError[n - 1]) break;
      bestIndex = index;
      bestTarget = target;
    }
    if (bestIndex >= 0) {
      const uint16_t w = uint16_t((uint16_t(bestTarget) & 0xFFF0) | (bestIndex << 1));
      codes.push_back(uint8_t(w));
      codes.push_back(uint8_t(w >> 8));
      v = bestTarget;
      p += kRampLengths[bestIndex];
    } else {
      const EffectCode code = NearestEffectCode(v, x[p]);
      codes.push_back(code.byte);
      v = code.value;
      ++p;
    }
    ++codeCount;
  }
  if (hasTail) {
    v = 0;
    for (size_t i = headEnd; i < count; ++i) {
      const EffectCode code = NearestEffectCode(v, x[i]);
      codes.push_back(code.byte);
      v = code.value;
      ++codeCount;
    }
  }
  // Block: its code bytes' length (not read by the decoder), the code count, the first sample.
  std::vector<uint8_t> block(10 + codes.size());
  WriteLe32(&block[0], uint32_t(codes.size()));
  WriteLe32(&block[4], codeCount);
  WriteLe16(&block[8], uint16_t(first));
  std::copy(codes.begin(), codes.end(), block.begin() + 10);
  return block;
}

std::vector<int16_t> Channel(std::span<const int16_t> interleaved, int channels, int channel) {
  std::vector<int16_t> out(interleaved.size() / channels);
  for (size_t i = 0; i < out.size(); ++i) out[i] = interleaved[i * channels + channel];
  return out;
}

// ---- Music codec --------------------------------------------------------------------------

// The 128 step codes of one scale, sorted by their (unwrapped) step.
struct MusicSearchTable {
  std::array<int32_t, 128> steps;
  std::array<uint8_t, 128> codes;

  explicit MusicSearchTable(int scale) {
    std::array<uint8_t, 128> order;
    for (int b = 0; b < 128; ++b) order[b] = uint8_t(b);
    std::sort(order.begin(), order.end(),
              [](uint8_t a, uint8_t b) { return kMusicSteps[a] < kMusicSteps[b]; });
    for (int i = 0; i < 128; ++i) {
      codes[i] = order[i];
      steps[i] = scale * kMusicSteps[order[i]];
    }
  }
};

struct MusicCode {
  uint8_t byte;
  int16_t value;
};

// The code (a scaled step from v or an absolute level) whose value is nearest to x. Of the steps
// only the two around x - v can win once wrapping is accounted for.
MusicCode NearestMusicCode(const MusicSearchTable& table, int16_t v, int x) {
  const int level = std::clamp(int(std::lround(x / 512.0)), -64, 63);
  MusicCode best{uint8_t(0x80 | (level & 0x7F)), int16_t(level * 512)};
  int bestError = std::abs(best.value - x);
  const int32_t wanted = x - v;
  const auto above = std::lower_bound(table.steps.begin(), table.steps.end(), wanted);
  const size_t i = size_t(above - table.steps.begin());
  for (size_t j : {i, i - 1}) {
    if (j >= table.steps.size()) continue;
    const int16_t r = Wrap16(v + table.steps[j]);
    const int error = std::abs(r - x);
    if (error < bestError) {
      bestError = error;
      best = {table.codes[j], r};
    }
  }
  return best;
}

// Encodes frames [from, to) continuing from `values`; appends bytes when `out` is given.
double EncodeMusicRange(const MusicSearchTable& table, std::span<const int16_t> interleaved,
                        int channels, size_t from, size_t to, std::array<int16_t, 2>& values,
                        std::vector<uint8_t>* out) {
  double error = 0;
  for (size_t f = from; f < to; ++f) {
    for (int c = 0; c < channels; ++c) {
      const int x = interleaved[f * channels + c];
      const MusicCode code = NearestMusicCode(table, values[c], x);
      values[c] = code.value;
      const double d = code.value - x;
      error += d * d;
      if (out) out->push_back(code.byte);
    }
  }
  return error;
}

// Picks the step scale: every scale on a sample of the signal, then the best few on all of it.
int ChooseMusicScale(std::span<const int16_t> interleaved, int channels) {
  const size_t frames = interleaved.size() / channels;
  constexpr size_t kWindowFrames = 2048, kWindows = 16;
  std::vector<std::pair<size_t, size_t>> windows;
  if (frames <= kWindowFrames * kWindows) {
    windows.push_back({0, frames});
  } else {
    for (size_t w = 0; w < kWindows; ++w) {
      const size_t start = (frames - kWindowFrames) * w / (kWindows - 1);
      windows.push_back({start, start + kWindowFrames});
    }
  }
  std::vector<std::pair<double, int>> ranked;
  for (int scale = 1; scale <= 255; ++scale) {
    const MusicSearchTable table(scale);
    double error = 0;
    for (auto [from, to] : windows) {
      std::array<int16_t, 2> values{};
      error += EncodeMusicRange(table, interleaved, channels, from, to, values, nullptr);
    }
    ranked.push_back({error, scale});
  }
  std::stable_sort(ranked.begin(), ranked.end());
  if (windows.size() == 1) return ranked.front().second;
  int bestScale = ranked.front().second;
  double bestError = -1;
  for (size_t k = 0; k < 4; ++k) {
    const double error = MusicCodecError(interleaved, channels, ranked[k].second);
    if (bestError < 0 || error < bestError) {
      bestError = error;
      bestScale = ranked[k].second;
    }
  }
  return bestScale;
}

}  // namespace

std::vector<uint8_t> EncodeEffectWady(std::span<const int16_t> interleaved, int channels, uint32_t rate) {
  if (channels != 1 && channels != 2) return {};
  const size_t frames = interleaved.size() / channels;
  std::vector<uint8_t> data;
  if (channels == 1) {
    data = EncodeEffectChannel(Channel(interleaved, 1, 0));
  } else {
    // The first block's length less 4 at 48, so that the second block starts at 56 + that length.
    const std::vector<uint8_t> left = EncodeEffectChannel(Channel(interleaved, 2, 0));
    const std::vector<uint8_t> right = EncodeEffectChannel(Channel(interleaved, 2, 1));
    data.resize(4);
    WriteLe32(&data[0], uint32_t(left.size() - 4));
    data.insert(data.end(), left.begin(), left.end());
    data.insert(data.end(), right.begin(), right.end());
  }
  WadyHeader header;
  header.Channels = uint16_t(channels);
  header.SegmentFrames = rate;
  header.EncodedLength = uint32_t(data.size());
  header.Frames = uint32_t(frames);
  header.DecodedLength = uint32_t(frames * channels * 2);
  header.Format = WaveFormat::Pcm16(uint16_t(channels), rate);
  std::vector<uint8_t> entry(kWadyHeaderSize);
  WriteWadyHeader(header, entry.data());
  entry.insert(entry.end(), data.begin(), data.end());
  return entry;
}

double MusicCodecError(std::span<const int16_t> interleaved, int channels, int scale) {
  const MusicSearchTable table(scale);
  std::array<int16_t, 2> values{};
  return EncodeMusicRange(table, interleaved, channels, 0, interleaved.size() / channels, values,
                          nullptr);
}

bool EncodeMusicWady(std::span<const int16_t> interleaved, int channels, uint32_t rate,
                     const MusicEncodeOptions& options, std::vector<uint8_t>* entry,
                     std::string* error) {
  if (channels != 1 && channels != 2) {
    *error = "music needs one or two channels";
    return false;
  }
  if (rate == 0 || uint64_t(rate) * channels > MusicStream::kMaxRingBytes / 8) {
    *error = "music at " + std::to_string(rate) + " Hz with " + std::to_string(channels) +
             " channel(s) does not fit the stream's segments (at most 44100 Hz stereo or 88200 Hz mono)";
    return false;
  }
  const size_t frames = interleaved.size() / channels;
  if (options.LoopFrame < -1 || (options.LoopFrame >= 0 && uint64_t(options.LoopFrame) >= frames)) {
    *error = "loop frame " + std::to_string(options.LoopFrame) + " is outside the sound's " +
             std::to_string(frames) + " frames";
    return false;
  }
  if (options.Scale < 0 || options.Scale > 255) {
    *error = "step scale must be 1 to 255";
    return false;
  }
  const int scale = options.Scale ? options.Scale : ChooseMusicScale(interleaved, channels);
  const MusicSearchTable table(scale);
  const size_t loopFrame = options.LoopFrame < 0 ? 0 : size_t(options.LoopFrame);

  std::vector<uint8_t> data;
  data.reserve(frames * channels);
  std::array<int16_t, 2> values{};
  EncodeMusicRange(table, interleaved, channels, 0, loopFrame, values, &data);
  // The stream restores these values when it jumps back to the loop start.
  const std::array<int16_t, 2> loopValues = values;
  EncodeMusicRange(table, interleaved, channels, loopFrame, frames, values, &data);

  WadyHeader header;
  header.StepScale = uint8_t(scale);
  header.Channels = uint16_t(channels);
  header.SegmentFrames = rate;
  header.EncodedLength = uint32_t(data.size());
  header.Frames = uint32_t(frames);
  header.DecodedLength = uint32_t(frames * channels * 2);
  header.LoopStart = uint32_t(loopFrame * channels);
  header.LoopValues = loopValues;
  header.Format = WaveFormat::Pcm16(uint16_t(channels), rate);
  entry->assign(kWadyHeaderSize, 0);
  WriteWadyHeader(header, entry->data());
  entry->insert(entry->end(), data.begin(), data.end());
  return true;
}

}  // namespace glomix
