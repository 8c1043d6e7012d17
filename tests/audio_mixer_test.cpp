// The mixer, pulled directly without a device: volumes as gains, looping, summing and clipping,
// mute, resampling to the output rate, and sounds replaced while another thread mixes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <thread>
#include <vector>

#include "audio/mixer.h"

namespace glomix::testing {
namespace {

std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) StoreSample(&bytes[i * 2], samples[i]);
  return bytes;
}

std::vector<int16_t> Sine(size_t frames, double hz, uint32_t rate, double amplitude, int channels = 1) {
  std::vector<int16_t> s(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      s[i * channels + c] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / rate + c)));
    }
  }
  return s;
}

std::vector<int16_t> Pull(Mixer& mixer, size_t frames) {
  std::vector<int16_t> out(frames * 2);
  mixer.Mix(out.data(), frames);
  return out;
}

// Left channel of interleaved stereo.
std::vector<int16_t> Left(const std::vector<int16_t>& stereo) {
  std::vector<int16_t> left(stereo.size() / 2);
  for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
  return left;
}

TEST(MixerTest, AtFullVolumeASoundAtTheOutputRateComesOutUnchanged) {
  Mixer mixer(44100);
  const std::vector<int16_t> stereo = Sine(1000, 440, 44100, 30000, 2);
  ASSERT_TRUE(mixer.Play(0, PcmBytes(stereo), WaveFormat::Pcm16(2, 44100), 0, false));
  EXPECT_EQ(Pull(mixer, 1000), stereo);

  // Mono goes to both channels at the same level.
  const std::vector<int16_t> mono = Sine(500, 300, 44100, 25000);
  mixer.Play(1, PcmBytes(mono), WaveFormat::Pcm16(1, 44100), 0, false);
  const std::vector<int16_t> out = Pull(mixer, 500);
  for (size_t i = 0; i < mono.size(); ++i) {
    ASSERT_EQ(out[2 * i], mono[i]) << i;
    ASSERT_EQ(out[2 * i + 1], mono[i]) << i;
  }
}

TEST(MixerTest, VolumeInHundredthsOfADecibelIsAGain) {
  struct Case {
    int32_t volume;
    double gain;
  };
  for (const Case& c : {Case{0, 1.0}, Case{-600, 0.501187}, Case{-2000, 0.1}, Case{-10000, 0.0},
                        Case{-12000, 0.0}}) {
    Mixer mixer(22050);
    const std::vector<int16_t> level(200, 20000);
    mixer.Play(2, PcmBytes(level), WaveFormat::Pcm16(1, 22050), c.volume, true);
    const std::vector<int16_t> out = Pull(mixer, 100);
    for (int16_t v : out) ASSERT_NEAR(v, 20000 * c.gain, 1.0) << c.volume;
  }
  // -600 is half the amplitude within rounding.
  EXPECT_NEAR(VolumeGain(-600), 0.5, 0.002);
}

TEST(MixerTest, OneShotEndsAndReportsItsPositionInBytes) {
  Mixer mixer(44100);
  mixer.Play(0, PcmBytes(std::vector<int16_t>(300, 1000)), WaveFormat::Pcm16(2, 44100), 0, false);
  Pull(mixer, 100);
  EXPECT_TRUE(mixer.IsPlaying(0));
  EXPECT_EQ(mixer.PlayPosition(0), 400u);  // 100 stereo frames
  const std::vector<int16_t> out = Pull(mixer, 100);
  EXPECT_FALSE(mixer.IsPlaying(0));
  EXPECT_TRUE(mixer.HasSound(0));  // a finished sound stays until the slot is reused
  EXPECT_EQ(out[98], 1000);        // frame 49, the last one
  EXPECT_EQ(out[100], 0);          // then silence
  mixer.Release(0);
  EXPECT_FALSE(mixer.HasSound(0));
  EXPECT_EQ(mixer.PlayPosition(0), 0u);
}

TEST(MixerTest, LoopingWrapsWithoutAClickEvenWhenResampled) {
  // Exactly one cycle of a sine per loop, at half the output rate: the resampler reads the
  // neighbours across the loop point, so the wrap is as smooth as the rest of the wave. (The
  // start is a step from silence, which the band-limited resampler spreads over its reach: the
  // first 200 output frames are left out.)
  Mixer mixer(44100);
  const std::vector<int16_t> cycle = Sine(100, 220.5, 22050, 20000);
  mixer.Play(2, PcmBytes(cycle), WaveFormat::Pcm16(1, 22050), 0, true);
  const std::vector<int16_t> left = Left(Pull(mixer, 2000));  // ten loops
  EXPECT_TRUE(mixer.IsPlaying(2));
  const double largestStep = 2 * M_PI * 220.5 / 44100 * 20000;  // steepest slope of the sine
  constexpr size_t kOnset = 200;
  for (size_t i = kOnset + 1; i < left.size(); ++i) {
    ASSERT_LE(std::abs(left[i] - left[i - 1]), largestStep + 2) << "at output frame " << i;
  }
  for (size_t i = kOnset; i < left.size(); ++i) {
    ASSERT_NEAR(left[i], 20000 * std::sin(2 * M_PI * 220.5 * double(i) / 44100), 40) << i;
  }
}

TEST(MixerTest, SlotsSumAndTheOutputClipsInsteadOfWrapping) {
  Mixer mixer(11025);
  mixer.Play(0, PcmBytes(std::vector<int16_t>(100, 10000)), WaveFormat::Pcm16(1, 11025), 0, true);
  mixer.Play(1, PcmBytes(std::vector<int16_t>(100, 5000)), WaveFormat::Pcm16(1, 11025), 0, true);
  EXPECT_EQ(Pull(mixer, 10)[0], 15000);
  mixer.Play(5, PcmBytes(std::vector<int16_t>(100, 20000)), WaveFormat::Pcm16(1, 11025), 0, true);
  EXPECT_EQ(Pull(mixer, 10)[0], 32767);
  mixer.Play(0, PcmBytes(std::vector<int16_t>(100, -30000)), WaveFormat::Pcm16(1, 11025), 0, true);
  mixer.Play(1, PcmBytes(std::vector<int16_t>(100, -30000)), WaveFormat::Pcm16(1, 11025), 0, true);
  EXPECT_EQ(Pull(mixer, 10)[0], -32768);  // -30000 - 30000 + 20000, clipped
}

TEST(MixerTest, MuteSilencesEverySlotAndTheSoundsPlayOn) {
  Mixer mixer(22050);
  mixer.Play(0, PcmBytes(Sine(22050, 500, 22050, 30000)), WaveFormat::Pcm16(1, 22050), 0, false);
  mixer.Play(2, PcmBytes(std::vector<int16_t>(50, 12345)), WaveFormat::Pcm16(1, 22050), 0, true);
  mixer.SetMasterVolume(-9999);
  mixer.SetMuted(true);
  for (int16_t v : Pull(mixer, 1000)) ASSERT_EQ(v, 0);
  EXPECT_TRUE(mixer.IsPlaying(0));
  EXPECT_EQ(mixer.PlayPosition(0), 2000u);
  mixer.SetMuted(false);
  mixer.SetMasterVolume(0);
  int loud = 0;
  for (int16_t v : Pull(mixer, 1000)) loud += std::abs(v) > 1000;
  EXPECT_GT(loud, 1000);
}

TEST(MixerTest, ResamplingKeepsASinesFrequencyAndShape) {
  // 1 kHz at 22 050 Hz mono into each output rate: the output is the same sine sampled at the
  // output rate (the start, a step from silence, is counted here; the test below measures the
  // resampler itself).
  for (uint32_t rate : {44100u, 48000u, 32000u}) {
    Mixer mixer(rate);
    mixer.Play(0, PcmBytes(Sine(22050, 1000, 22050, 16000)), WaveFormat::Pcm16(1, 22050), 0, false);
    const std::vector<int16_t> left = Left(Pull(mixer, rate / 2));
    double signal = 0, noise = 0;
    int crossings = 0;
    for (size_t i = 0; i < left.size(); ++i) {
      const double ideal = 16000 * std::sin(2 * M_PI * 1000 * double(i) / rate);
      signal += ideal * ideal;
      noise += (left[i] - ideal) * (left[i] - ideal);
      if (i > 0 && (left[i - 1] < 0) != (left[i] < 0)) ++crossings;
    }
    EXPECT_NEAR(crossings, 1000, 2) << rate;  // half a second of 1 kHz
    EXPECT_GT(10 * std::log10(signal / noise), 55.0) << rate;
  }
}

// Against an ideal resampler: a looped multi-tone of whole periods (so the ideal output is known
// exactly: the band-limited interpolation of the very samples played, from their period's
// discrete Fourier transform, everything at or above the output's Nyquist frequency removed) is
// resampled to 44.1 kHz and compared frame by frame. Tones run up to 90% of the lower Nyquist
// frequency; above the output's, tones must vanish rather than fold back into the band. The
// output's own 16-bit rounding is counted, which caps these levels at about 93-97 dB.
TEST(MixerTest, ResamplingMatchesAnIdealResamplerAtEveryRate) {
  struct Tone {
    double hz, amplitude;
  };
  struct Case {
    uint32_t rate;        // the sound's own rate
    uint32_t frequency;   // played at this rate (SetFrequency); 0 for its own
    double fundamental;   // every tone is a multiple of it: the period is rate / fundamental frames
    int channels;
    std::vector<Tone> tones;
  };
  const std::vector<Case> cases = {
      {22050, 0, 50, 1, {{1000, 15000}, {9900, 15000}}},
      {48000, 0, 50, 2, {{1000, 14000}, {19800, 14000}, {23000, 3000}}},
      {96000, 0, 50, 1, {{1000, 14000}, {19800, 13000}, {30000, 3000}, {45000, 2000}}},
      {11025, 0, 25, 1, {{1000, 15000}, {4950, 15000}}},
      {44100, 48000, 50, 1, {{1000, 14000}, {19800, 14000}, {23000, 3000}}},  // a 48 kHz sound played faster
      {44100, 44110, 10, 1, {{1000, 15000}, {19000, 15000}}},  // phases that never repeat
  };
  constexpr uint32_t kOutput = 44100;
  for (const Case& c : cases) {
    const uint32_t playedRate = c.frequency ? c.frequency : c.rate;
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz played at " << playedRate << " Hz");
    const size_t period = size_t(std::lround(playedRate / c.fundamental));
    std::vector<int16_t> samples(period * 4 * c.channels);  // four periods, looped
    for (size_t n = 0; n < samples.size() / c.channels; ++n) {
      double v = 0;
      for (const Tone& t : c.tones) v += t.amplitude * std::sin(2 * M_PI * t.hz * double(n) / playedRate + t.hz * 1e-3);
      for (int ch = 0; ch < c.channels; ++ch) samples[n * c.channels + ch] = int16_t(std::lround(ch == 0 ? v : -v));
    }
    // The period's spectrum below the output's Nyquist frequency, evaluated at the output's times.
    const size_t outPeriod = size_t(std::lround(kOutput / c.fundamental));
    std::vector<double> ideal(outPeriod, 0.0);
    for (size_t k = 0; k < period; ++k) {
      const double hz = (k <= period / 2 ? double(k) : double(k) - double(period)) * c.fundamental;
      if (std::abs(hz) >= kOutput / 2.0 || std::abs(hz) >= playedRate / 2.0) continue;
      std::complex<double> bin = 0;
      for (size_t n = 0; n < period; ++n) bin += double(samples[n * c.channels]) * std::polar(1.0, -2 * M_PI * double(k * n % period) / double(period));
      bin /= double(period);
      for (size_t m = 0; m < outPeriod; ++m) ideal[m] += (bin * std::polar(1.0, 2 * M_PI * hz * double(m) / kOutput)).real();
    }

    auto play = [&](const std::vector<size_t>& pulls) {
      Mixer mixer(kOutput);
      EXPECT_TRUE(mixer.Play(3, PcmBytes(samples), WaveFormat::Pcm16(uint16_t(c.channels), c.rate), 0, true));
      if (c.frequency) mixer.SetFrequency(3, c.frequency);
      std::vector<int16_t> out;
      for (size_t frames : pulls) {
        const std::vector<int16_t> part = Pull(mixer, frames);
        out.insert(out.end(), part.begin(), part.end());
      }
      return out;
    };
    const size_t total = outPeriod * 10;
    const std::vector<int16_t> out = play({total});
    double signal = 0, noise = 0;
    for (size_t m = outPeriod; m < total; ++m) {  // after the start, a step from silence
      const double want = ideal[m % outPeriod];
      for (int ch = 0; ch < 2; ++ch) {
        const double sign = c.channels == 2 && ch == 1 ? -1.0 : 1.0;
        signal += want * want;
        noise += (out[m * 2 + ch] - sign * want) * (out[m * 2 + ch] - sign * want);
      }
    }
    const double snr = 10 * std::log10(signal / noise);
    std::printf("  resampled from %u Hz: %.1f dB against the ideal\n", playedRate, snr);
    EXPECT_GE(snr, 90.0);

    // The same samples whatever size of pull the device asks for.
    std::vector<size_t> ragged;
    for (size_t done = 0, n = 1; done < total; done += n, n = n * 7 % 509 + 1) ragged.push_back(std::min(n, total - done));
    EXPECT_TRUE(play(ragged) == out);
  }
}

TEST(MixerTest, FrequencyChangesThePlaybackRate) {
  Mixer mixer(44100);
  mixer.Play(0, PcmBytes(Sine(22050, 1000, 22050, 16000)), WaveFormat::Pcm16(1, 22050), 0, false);
  mixer.SetFrequency(0, 44100);  // twice as fast: 2 kHz
  const std::vector<int16_t> left = Left(Pull(mixer, 22050));
  int crossings = 0;
  for (size_t i = 1; i < left.size(); ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
  EXPECT_NEAR(crossings, 2000, 2);
  EXPECT_EQ(mixer.PlayPosition(0), 22050u * 2);
}

TEST(MixerTest, FormatsItCannotPlayLeaveTheSlotEmpty) {
  Mixer mixer;
  const std::vector<uint8_t> pcm(400, 1);
  WaveFormat eight = WaveFormat::Pcm16(1, 22050);
  eight.BitsPerSample = 8;
  for (const WaveFormat& f : {WaveFormat::Pcm16(0, 22050), WaveFormat::Pcm16(6, 22050),
                              WaveFormat::Pcm16(2, 0), eight}) {
    mixer.Play(0, PcmBytes({1, 2, 3}), WaveFormat::Pcm16(1, 22050), 0, true);
    EXPECT_FALSE(mixer.Play(0, pcm, f, 0, false));
    EXPECT_FALSE(mixer.HasSound(0));
  }
  EXPECT_FALSE(mixer.Play(0, std::vector<uint8_t>(3, 0), WaveFormat::Pcm16(2, 22050), 0, false));
  EXPECT_FALSE(mixer.Play(9, pcm, WaveFormat::Pcm16(1, 22050), 0, false));
}

TEST(MixerTest, SoundsReplacedWhileAnotherThreadMixesAreNeverTorn) {
  // The device thread mixes all the time while the main thread swaps two looped sounds, writes
  // into the ring and changes volumes: every output sample is one whole sound's value.
  Mixer mixer(44100);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::atomic<int> passes{0};
  std::thread device([&] {
    std::vector<int16_t> out(512 * 2);
    while (!stop) {
      mixer.Mix(out.data(), 512);
      for (int16_t v : out) {
        if (v != 0 && v != 1111 && v != -2222) bad++;
      }
      passes++;
    }
  });
  const std::vector<uint8_t> a = PcmBytes(std::vector<int16_t>(4096, 1111));
  const std::vector<uint8_t> b = PcmBytes(std::vector<int16_t>(4096, -2222));
  for (int i = 0; i < 20000 || passes < 200; ++i) {
    mixer.Play(3, (i & 1) ? a : b, WaveFormat::Pcm16(1, 44100), 0, true);
    mixer.WriteSlot(3, 0, (i & 1) ? b : a);  // a whole-sound rewrite, as the ring does
    if (i % 7 == 0) mixer.Release(3);
  }
  stop = true;
  device.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace glomix::testing
