// WADY encoders: synthesised signals through each codec and back, the loop point, WAV files and
// gmz's sound conversions.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "audio/wady.h"
#include "audio/wady_encoder.h"
#include "audio/wav_file.h"
#include "audio_test_util.h"
#include "converters.h"
#include "engine_harness.h"

namespace glomix {
namespace {

using testing::Bytes;
using testing::Samples;
using testing::SnrDb;

// Sample rate shared by the generators and both codec tests; Chirp also uses it for its phase
// step.
constexpr uint32_t kRate = 22050;

// Sweeps linearly from 50 Hz towards 8000 Hz over the given frames at amplitude 16000,
// accumulating phase so the changing pitch never jumps; channel c is offset by c radians, so
// stereo channels differ.
std::vector<int16_t> Chirp(size_t frames, int channels) {
  std::vector<int16_t> s(frames * channels);
  double phase = 0;
  for (size_t i = 0; i < frames; ++i) {
    // Halfway through, for example, hz = 50 + 7950 × 0.5 = 4025.
    const double hz = 50 + (8000.0 - 50) * double(i) / double(frames);
    phase += 2 * M_PI * hz / kRate;
    for (int c = 0; c < channels; ++c) s[i * channels + c] = int16_t(std::lround(16000 * std::sin(phase + c)));
  }
  return s;
}
// The fixed seed gives the same noise on every run, so the measured floors stay reproducible;
// every interleaved sample, in either channel, is drawn independently from ±16000.
std::vector<int16_t> Noise(size_t frames, int channels) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> level(-16000, 16000);
  std::vector<int16_t> s(frames * channels);
  for (auto& x : s) x = int16_t(level(random));
  return s;
}
// Full-scale square whose sign flips every 110 frames, a period of 220 frames, about 100.2 Hz at
// 22050 Hz; both channels of a frame share the sign.
std::vector<int16_t> Square(size_t frames, int channels) {
  std::vector<int16_t> s(frames * channels);
  // i / channels is the frame index, and dividing that by 110 counts half periods.
  for (size_t i = 0; i < s.size(); ++i) s[i] = (i / channels / 110) % 2 ? int16_t(-32768) : int16_t(32767);
  return s;
}

// A generator plus the lowest SNR each codec must reach on it; each floor sits just below the
// figure measured for that signal.
struct Signal {
  const char* name;
  std::vector<int16_t> (*make)(size_t frames, int channels);
  double effectFloorDb;  // measured figures in the comments (mono / stereo)
  double musicFloorDb;
};

// Adapts testing::Sine to the generator signature that Signal::make expects.
std::vector<int16_t> Sine440(size_t frames, int channels) { return testing::Sine(frames, channels, 440, kRate, 16000); }

// One second at 22050 Hz, amplitude 16000 except the square. Measured (mono and stereo alike):
// effect codec 44.2 / 32.8 / 31.1 / 83.8 dB, music codec 54.6 / 41.4 / 39.4 / 69.8 dB.
const Signal kSignals[] = {
    {"sine 440 Hz", Sine440, 42, 52},
    {"chirp 50-8000 Hz", Chirp, 30, 39},
    {"white noise", Noise, 29, 37},
    {"full-scale square", Square, 80, 67},
};

// Each signal is one second long (kRate frames), in mono and stereo, and both decodes must give
// back exactly as many samples as went in.
TEST(WadyRoundTrip, EachCodecKeepsItsSignalToNoiseFloor) {
  for (int channels : {1, 2}) {
    for (const Signal& signal : kSignals) {
      const std::vector<int16_t> source = signal.make(kRate, channels);

      const Bytes effect = EncodeEffectWady(source, channels, kRate);
      const auto effectSound = DecodeEffect(effect);
      ASSERT_TRUE(effectSound);
      // Pcm holds bytes, two per 16-bit sample, hence the doubled size.
      ASSERT_EQ(effectSound->Pcm.size(), source.size() * 2);
      const double effectSnr = SnrDb(source, Samples(effectSound->Pcm));

      Bytes music;
      std::string error;
      ASSERT_TRUE(EncodeMusicWady(source, channels, kRate, {}, &music, &error)) << error;
      const auto musicSound = DecodeMusicWhole(music);
      ASSERT_TRUE(musicSound);
      ASSERT_EQ(musicSound->Pcm.size(), source.size() * 2);
      const double musicSnr = SnrDb(source, Samples(musicSound->Pcm));

      // music[5] is the step scale the encoder stored; the scale-search test reads the same byte.
      std::printf("  %-18s %d ch: effect %6.2f dB (%zu bytes), music %6.2f dB (scale %d)\n",
                  signal.name, channels, effectSnr, effect.size(), musicSnr, music[5]);
      EXPECT_GE(effectSnr, signal.effectFloorDb) << signal.name << " " << channels;
      EXPECT_GE(musicSnr, signal.musicFloorDb) << signal.name << " " << channels;
    }
  }
}

TEST(WadyRoundTrip, SilenceIsExactAndTheEffectCodecRampsOverIt) {
  for (int channels : {1, 2}) {
    const std::vector<int16_t> silence(kRate * channels, 0);
    // The size bound below works out to 566 bytes for mono: 48 + (10 + 2 × (86 + 16) + 300) + 4,
    // where 22050 / 256 gives 86 full ramps of two bytes each; stereo gives 48 + 2 × 514 + 4 =
    // 1080.
    const Bytes effect = EncodeEffectWady(silence, channels, kRate);
    // Silence must come back exactly, not merely above an SNR floor.
    EXPECT_EQ(Samples(DecodeEffect(effect)->Pcm), silence);
    // Mostly 256-sample ramps (a few shorter ones at the end), then the last 300 samples one code
    // each.
    EXPECT_LT(effect.size(), 48u + channels * (10 + 2 * (kRate / 256 + 16) + 300) + 4);
    Bytes music;
    std::string error;
    ASSERT_TRUE(EncodeMusicWady(silence, channels, kRate, {}, &music, &error));
    EXPECT_EQ(Samples(DecodeMusicWhole(music)->Pcm), silence);
  }
}

TEST(WadyRoundTrip, ShortEffectsAroundTheLastCodesRule) {
  // The last 300 codes decode from 0; the encoder has to plan for it at every length.
  for (size_t frames : {0, 1, 2, 3, 299, 300, 301, 302, 557}) {
    const auto source = testing::Sine(frames, 2, 700, kRate, 12000);
    const auto sound = DecodeEffect(EncodeEffectWady(source, 2, kRate));
    ASSERT_TRUE(sound);
    const auto decoded = Samples(sound->Pcm);
    ASSERT_EQ(decoded.size(), source.size()) << frames;
    // With no frames there is no first sample and no meaningful SNR, so only the length is
    // checked.
    if (frames > 0) {
      EXPECT_EQ(decoded[0], source[0]);
      EXPECT_GT(SnrDb(source, decoded), 35.0) << frames;
    }
  }
}

TEST(WadyRoundTrip, MusicStreamLoopsSeamlesslyFromTheEncodedLoopPoint) {
  // Five seconds at 8000 Hz: a tone that changes pitch, looping back to frame 12345.
  constexpr uint32_t rate = 8000;
  for (int channels : {1, 2}) {
    std::vector<int16_t> source = Chirp(5 * rate, channels);
    Bytes entry;
    std::string error;
    MusicEncodeOptions options;
    // LoopFrame counts frames, while the header's LoopStart counts samples, hence the factor of
    // channels when it is checked.
    options.LoopFrame = 12345;
    ASSERT_TRUE(EncodeMusicWady(source, channels, rate, options, &entry, &error)) << error;
    const auto whole = Samples(DecodeMusicWhole(entry)->Pcm);

    MusicStream stream;
    ASSERT_TRUE(stream.Open(entry));
    EXPECT_EQ(stream.Header().LoopStart, 12345u * channels);
    // Start fills four segments first; each NextSegment call then appends one more.
    std::vector<uint8_t> played(4 * stream.SegmentBytes());
    int32_t playOnce = 0;
    stream.Start(played, playOnce);
    for (int i = 0; i < 12; ++i) {  // into the third pass of the loop
      std::vector<uint8_t> segment(stream.SegmentBytes());
      stream.NextSegment(segment, playOnce);
      played.insert(played.end(), segment.begin(), segment.end());
    }
    // The whole decode, then its part from the loop point over and over.
    std::vector<int16_t> expected = whole;
    // Sample counts are byte counts halved; the loop region starts at sample 12345 × channels of
    // the whole decode.
    while (expected.size() < played.size() / 2)
      expected.insert(expected.end(), whole.begin() + 12345 * channels, whole.end());
    // Trimmed so it matches exactly the length that was played.
    expected.resize(played.size() / 2);
    EXPECT_EQ(Samples(played), expected) << channels;
  }
}

TEST(WadyEncoder, MusicScaleSearchAndLimits) {
  const auto source = Chirp(8000, 2);
  Bytes entry;
  std::string error;
  ASSERT_TRUE(EncodeMusicWady(source, 2, kRate, {}, &entry, &error));
  // With no forced scale, the stored scale must do no worse by MusicCodecError than any of the
  // sampled scales.
  const double chosen = MusicCodecError(source, 2, entry[5]);
  for (int scale : {1, 4, 16, 64, 128, 255}) EXPECT_LE(chosen, MusicCodecError(source, 2, scale)) << scale;

  MusicEncodeOptions forced;
  // A forced scale bypasses the search and must be stored unchanged.
  forced.Scale = 7;
  ASSERT_TRUE(EncodeMusicWady(source, 2, kRate, forced, &entry, &error));
  EXPECT_EQ(entry[5], 7);

  struct Bad {
    int channels;
    uint32_t rate;
    int64_t loop;
  } bad[] = {{3, kRate, -1}, {2, 44101, -1}, {1, 88201, -1}, {2, kRate, 8000}, {2, kRate, -2}};
  for (const Bad& b : bad) {
    MusicEncodeOptions options;
    options.LoopFrame = b.loop;
    // Cleared so that each rejection has to write its own message.
    error.clear();
    EXPECT_FALSE(EncodeMusicWady(source, b.channels, b.rate, options, &entry, &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(EncodeMusicWady(source, 2, 44100, {}, &entry, &error));
  EXPECT_TRUE(EncodeMusicWady(source, 1, 88200, {}, &entry, &error));
}

// ---- WAV files -------------------------------------------------------------------------------

// A WAV with the given format fields and data.
Bytes Wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data,
          bool extensible = false) {
  // The RIFF size at offset 4 stays zero until every chunk has been appended.
  Bytes b(12);
  std::memcpy(b.data(), "RIFF", 4);
  std::memcpy(b.data() + 8, "WAVE", 4);
  // Each chunk gets a 4-byte id and a size holding the unpadded body length, then the body, plus
  // one pad byte when the length is odd.
  auto chunk = [&](const char* id, const Bytes& body) {
    const size_t at = b.size();
    b.resize(at + 8);
    std::memcpy(&b[at], id, 4);
    testing::Put32(b, at + 4, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
  };
  // An unknown chunk ahead of fmt, so the parser must skip it and honour the padding.
  chunk("LIST", {'x', 'y', 'z'});  // odd-sized chunks are padded
  Bytes fmt;
  testing::Put16(fmt, 0, extensible ? 0xFFFE : tag);
  testing::Put16(fmt, 2, channels);
  testing::Put32(fmt, 4, rate);
  // Byte rate, for example 44100 × 2 × 16 / 8 = 176400 for 16-bit stereo.
  testing::Put32(fmt, 8, rate * channels * bits / 8);
  testing::Put16(fmt, 12, uint16_t(channels * bits / 8));
  testing::Put16(fmt, 14, bits);
  // WAVE_FORMAT_EXTENSIBLE: the extension size 22 sits at offset 16 and the real tag in the
  // subformat's first two bytes at 24; the rest of the 40 bytes stays zero.
  if (extensible) {
    testing::Put16(fmt, 16, 22);
    testing::Put16(fmt, 24, tag);
    fmt.resize(40);
  }
  chunk("fmt ", fmt);
  chunk("data", data);
  testing::Put32(b, 4, uint32_t(b.size() - 8));
  return b;
}

TEST(WavFile, ReadsIntegerPcm) {
  WavSound sound;
  std::string error;
  // 8-bit samples are unsigned and scale by 256 around 128: 0 gives -32768, 128 gives 0 and 255
  // gives 127 × 256 = 32512.
  ASSERT_TRUE(ParseWav(Wav(1, 1, 11025, 8, {0, 128, 255}), &sound, &error)) << error;
  EXPECT_EQ(sound.Channels, 1);
  EXPECT_EQ(sound.Rate, 11025u);
  EXPECT_EQ(sound.Samples, (std::vector<int16_t>{-32768, 0, 32512}));

  // Little-endian 16-bit pairs: 0x0001 is 1, 0xFFFF is -1, 0x8000 is -32768 and 0x7FFF is 32767.
  ASSERT_TRUE(ParseWav(Wav(1, 2, 48000, 16, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0x55}), &sound, &error));
  EXPECT_EQ(sound.Samples, (std::vector<int16_t>{1, -1, -32768, 32767}));  // the odd byte is no frame

  ASSERT_TRUE(ParseWav(Wav(1, 2, 44100, 16, {1, 0, 2, 0}, /*extensible=*/true), &sound, &error)) << error;
  EXPECT_EQ(sound.Samples, (std::vector<int16_t>{1, 2}));

  const std::vector<uint8_t> pcm = {1, 0, 2, 0, 3, 0, 4, 0};
  // BuildWav's output must parse back with the same channels, rate and samples.
  ASSERT_TRUE(ParseWav(BuildWav(2, 32000, pcm), &sound, &error));
  EXPECT_EQ(sound.Channels, 2);
  EXPECT_EQ(sound.Rate, 32000u);
  EXPECT_EQ(sound.Samples, (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(WavFile, RefusesWhatItCannotRead) {
  struct Case {
    Bytes bytes;
    const char* message;
  } cases[] = {
      {Bytes{'R', 'I', 'F', 'F'}, "not a RIFF WAVE"},
      {Wav(3, 1, 44100, 32, Bytes(8)), "format tag 3"},
      {Wav(3, 2, 44100, 32, Bytes(8), true), "format tag 3"},
      {Wav(1, 1, 44100, 24, Bytes(6)), "24-bit"},
      {Wav(1, 3, 44100, 16, Bytes(6)), "3 channels"},
      {Wav(1, 1, 0, 16, Bytes(6)), "sample rate 0"},
  };
  // Every case must fail, and its error must contain the expected phrase.
  for (const Case& c : cases) {
    WavSound sound;
    std::string error;
    EXPECT_FALSE(ParseWav(c.bytes, &sound, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // An empty data chunk still ends the file with its 8-byte header, so cutting 8 bytes removes the
  // chunk entirely.
  Bytes noData = Wav(1, 1, 8000, 16, {});
  noData.resize(noData.size() - 8);  // drop the data chunk's header
  WavSound sound;
  std::string error;
  EXPECT_FALSE(ParseWav(noData, &sound, &error));
  EXPECT_EQ(error, "no data chunk");
}

// ---- gmz's conversions -----------------------------------------------------------------------

TEST(GmzSoundConvert, WavToWadyAndBack) {
  testing::TempFolder folder;
  const auto source = testing::Sine(6000, 2, 500, kRate, 10000);
  std::vector<uint8_t> pcm(source.size() * 2);
  // StoreSample packs each sample into two PCM bytes for the WAV writer.
  for (size_t i = 0; i < source.size(); ++i) StoreSample(&pcm[2 * i], source[i]);
  std::string error;
  ASSERT_TRUE(WriteWavFile(folder.path() / "tone.wav", 2, kRate, pcm, &error));

  for (auto codec : {gmz::SoundCodec::Effect, gmz::SoundCodec::Music}) {
    gmz::Bytes entry;
    // Both codecs receive loop frame 1000, but only the music entry keeps it; the effect entry
    // reports -1.
    ASSERT_TRUE(gmz::EncodeWavFile(folder.path() / "tone.wav", codec, 1000, &entry, &error)) << error;
    EXPECT_TRUE(gmz::IsWadyEntry(entry));
    EXPECT_EQ(gmz::GuessWadyCodec(entry), codec);
    EXPECT_EQ(gmz::WadyLoopFrame(entry), codec == gmz::SoundCodec::Music ? 1000 : -1);
    ASSERT_TRUE(gmz::WriteWadyEntryAsWav(entry, folder.path() / "back.wav", &error)) << error;
    WavSound back;
    ASSERT_TRUE(ReadWavFile(folder.path() / "back.wav", &back, &error)) << error;
    EXPECT_EQ(back.Channels, 2);
    EXPECT_EQ(back.Rate, kRate);
    ASSERT_EQ(back.Samples.size(), source.size());
    // After WAV to WADY to WAV, either codec must keep the tone above 40 dB.
    EXPECT_GT(SnrDb(source, back.Samples), 40.0);
  }
  // The four mark bytes on their own are not accepted as an entry.
  EXPECT_FALSE(gmz::IsWadyEntry({'W', 'A', 'D', 'Y'}));
  gmz::Bytes entry;
  // A missing input must fail with the file's name in the error.
  EXPECT_FALSE(gmz::EncodeWavFile(folder.path() / "missing.wav", gmz::SoundCodec::Effect, -1, &entry, &error));
  EXPECT_NE(error.find("missing.wav"), std::string::npos);
  // Three arbitrary bytes are not a WADY entry, so nothing is written as WAV.
  EXPECT_FALSE(gmz::WriteWadyEntryAsWav({1, 2, 3}, folder.path() / "x.wav", &error));
}

}  // namespace
}  // namespace glomix
