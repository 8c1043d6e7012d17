// The playback slots over the mixer: the music ring refilled on the 55 ms tick across its loop
// end, play-once, a second track replacing the first, the fade-out, volumes and mute.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "audio/sound_output.h"
#include "audio/wady_encoder.h"
#include "audio_test_util.h"

namespace glomix::testing {
namespace {

constexpr uint32_t kRate = 8000;          // one segment is one second of 8000 frames
constexpr size_t kTickFrames = kRate * 55 / 1000;

// Six seconds of a mono sine looping back to second two. 200 Hz repeats every 40 frames, so the
// looped signal is one unbroken sine.
Bytes MusicEntry(double hz, int64_t loopFrame = 2 * kRate, size_t seconds = 6) {
  const std::vector<int16_t> source = Sine(seconds * kRate, 1, hz, kRate, 12000);
  MusicEncodeOptions options;
  options.LoopFrame = loopFrame;
  Bytes entry;
  std::string error;
  EXPECT_TRUE(EncodeMusicWady(source, 1, kRate, options, &entry, &error)) << error;
  return entry;
}

// What the stream decodes, segment after segment, without the ring or the mixer.
std::vector<int16_t> StreamReference(const Bytes& entry, size_t segments, int32_t playOnce = 0) {
  MusicStream stream;
  EXPECT_TRUE(stream.Open(entry));
  const size_t bytes = stream.SegmentBytes();
  Bytes pcm(4 * bytes);
  stream.Start(pcm, playOnce);
  while (pcm.size() < segments * bytes) {
    Bytes segment(bytes);
    stream.NextSegment(segment, playOnce);
    pcm.insert(pcm.end(), segment.begin(), segment.end());
  }
  return Samples(pcm);
}

class OutputTest : public ::testing::Test {
 protected:
  OutputTest() {
    output.mixer().SetOutputRate(kRate);
    output.SetAvailable(true);
  }
  // Plays `ticks` timer periods: the device pulls 55 ms, then the tick pumps. Returns the left
  // channel of what was heard.
  std::vector<int16_t> Play(int ticks) {
    std::vector<int16_t> heard;
    std::vector<int16_t> out(kTickFrames * 2);
    for (int t = 0; t < ticks; ++t) {
      output.mixer().Mix(out.data(), kTickFrames);
      for (size_t i = 0; i < kTickFrames; ++i) heard.push_back(out[2 * i]);
      output.Pump(playOnce);
    }
    return heard;
  }

  std::array<int32_t, 4> volumes{};
  SoundOutput output{volumes};
  int32_t playOnce = 0;  // S057
};

TEST_F(OutputTest, MusicCrossesItsLoopEndSeamlesslyFromTheStoredLoopStartValues) {
  const Bytes entry = MusicEntry(200);
  ASSERT_TRUE(output.StartMusicStream(entry, false, playOnce));
  const std::vector<int16_t> heard = Play(250);  // 13.75 s: the loop end at 6 s and 10 s
  const std::vector<int16_t> expected = StreamReference(entry, 14);
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], expected[i]) << "frame " << i;

  // And the music is the unbroken sine across both loop ends: no step at 6 s or 10 s.
  for (size_t end : {size_t(6 * kRate), size_t(10 * kRate)}) {
    for (size_t i = end - 200; i < end + 200; ++i) {
      const double ideal = 12000 * std::sin(2 * M_PI * 200 * double(i) / kRate);
      ASSERT_NEAR(heard[i], ideal, 1500) << "frame " << i;
    }
  }
  EXPECT_EQ(playOnce, 0);
}

TEST_F(OutputTest, PlayOnceFallsSilentAfterTheLoopPoint) {
  playOnce = 1;
  const Bytes entry = MusicEntry(200);
  ASSERT_TRUE(output.StartMusicStream(entry, false, playOnce));
  const std::vector<int16_t> heard = Play(160);  // 8.8 s
  int loudBefore = 0;
  for (size_t i = 5 * kRate; i < 6 * kRate; ++i) loudBefore += std::abs(heard[i]) > 1000;
  EXPECT_GT(loudBefore, int(kRate) / 2);
  for (size_t i = 6 * kRate; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << "frame " << i;
  EXPECT_EQ(playOnce, 2);
  EXPECT_TRUE(output.Streaming());  // the stream runs on, silently
}

TEST_F(OutputTest, ASecondTrackReplacesTheFirstFromItsStart) {
  const Bytes first = MusicEntry(200);
  const Bytes second = MusicEntry(500, 0, 5);
  ASSERT_TRUE(output.StartMusicStream(first, false, playOnce));
  Play(30);
  ASSERT_TRUE(output.StartMusicStream(second, false, playOnce));
  const std::vector<int16_t> heard = Play(120);  // 6.6 s: past the second track's loop end
  const std::vector<int16_t> expected = StreamReference(second, 8);
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], expected[i]) << "frame " << i;
}

TEST_F(OutputTest, AnEntryThatCannotStreamStopsTheMusicAndPlaysNothing) {
  ASSERT_TRUE(output.StartMusicStream(MusicEntry(200), false, playOnce));
  Bytes damaged = MusicEntry(200);
  damaged[0] = 'X';
  EXPECT_FALSE(output.StartMusicStream(damaged, false, playOnce));
  EXPECT_FALSE(output.mixer().HasSound(SoundSlot::Music));
  EXPECT_FALSE(output.StartMusicStream(Bytes(10, 0), false, playOnce));
  for (int16_t v : Play(5)) ASSERT_EQ(v, 0);
}

TEST_F(OutputTest, AFadeOfStep300StopsTheMusicOnTheTenthTick) {
  ASSERT_TRUE(output.StartMusicStream(MusicEntry(200), false, playOnce));
  Play(2);
  output.FadeOutMusic(300);
  for (int tick = 1; tick <= 9; ++tick) {
    Play(1);
    ASSERT_TRUE(output.mixer().HasSound(SoundSlot::Music)) << tick;
    EXPECT_EQ(output.MusicVolume(), -1 - 300 * tick);
    EXPECT_EQ(output.mixer().Volume(SoundSlot::Music), -1 - 300 * tick);
  }
  Play(1);
  EXPECT_FALSE(output.mixer().HasSound(SoundSlot::Music));
  EXPECT_FALSE(output.Streaming());
  EXPECT_FALSE(output.Fading());
  // A new track plays at the music volume again.
  ASSERT_TRUE(output.StartMusicStream(MusicEntry(200), false, playOnce));
  Play(1);
  EXPECT_EQ(output.mixer().Volume(SoundSlot::Music), 0);
}

TEST_F(OutputTest, VolumesFollowTheSettingsByUseOfSlot) {
  volumes = {-100, -200, -300, -400};
  const DecodedSound tone{WaveFormat::Pcm16(1, kRate), Bytes(1000, 1)};
  for (int slot : {0, 1, 2, 5, 6}) output.PlayPcm(tone, slot, 0, slot == 2);
  output.ApplyVolumes();
  EXPECT_EQ(output.mixer().Volume(0), -100);
  EXPECT_EQ(output.mixer().Volume(1), -200);
  EXPECT_EQ(output.mixer().Volume(2), -200);
  EXPECT_EQ(output.mixer().Volume(5), -300);
  EXPECT_EQ(output.mixer().Volume(6), -400);
  EXPECT_TRUE(output.IsVoicePlaying());
  output.StopVoice();
  EXPECT_TRUE(output.IsVoicePlaying());  // the one-shot effect in slot 1 counts too
  output.ReleaseSlot(1);
  EXPECT_FALSE(output.IsVoicePlaying());
}

TEST_F(OutputTest, MuteSilencesAndUnmuteRestoresTheMasterVolume) {
  output.SetMasterVolume(-500);
  output.PlayPcm({WaveFormat::Pcm16(1, kRate), Bytes(20000, 0x40)}, 2, 0, true);
  output.Mute();
  EXPECT_EQ(output.mixer().MasterVolume(), -9999);
  std::vector<int16_t> out(200);
  output.mixer().Mix(out.data(), 100);
  for (int16_t v : out) ASSERT_EQ(v, 0);
  output.Unmute();
  EXPECT_EQ(output.mixer().MasterVolume(), -500);
  output.mixer().Mix(out.data(), 100);
  EXPECT_NEAR(out[0], 0x4040 * VolumeGain(-500), 1);
}

TEST(OutputWithoutDeviceTest, EveryRequestIsIgnored) {
  std::array<int32_t, 4> volumes{};
  SoundOutput output(volumes);
  int32_t playOnce = 0;
  output.PlayPcm({WaveFormat::Pcm16(1, 8000), Bytes(100, 1)}, 0, 0, false);
  EXPECT_FALSE(output.StartMusicStream(MusicEntry(200), false, playOnce));
  output.Pump(playOnce);
  EXPECT_FALSE(output.IsVoicePlaying());
  EXPECT_FALSE(output.mixer().HasSound(0));
}

}  // namespace
}  // namespace glomix::testing
