// What is heard and when: names resolved through the voice and effect archives with the player's
// switches, music by number with its fade and deferral, the window-focus rule, the voice wait,
// and a whole game run on the headless host whose mixer tap is written to a WAV file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/command_line.h"
#include "archive_files.h"
#include "archive_writer.h"
#include "audio/ogg_decode.h"
#include "audio/wady_encoder.h"
#include "audio/wav_file.h"
#include "audio_test_util.h"
#include "engine_harness.h"
#include "platform/headless/headless_runner.h"
#include "script/command_table.h"

namespace glomix::testing {
namespace {

constexpr uint32_t kRate = 22050;

std::vector<float> SineFloats(double seconds, double hz, uint32_t rate = kRate) {
  std::vector<float> s(size_t(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * float(std::sin(2 * M_PI * hz * double(i) / rate));
  return s;
}
Bytes VoiceEntry(double seconds, double hz) { return EncodeOgg(SineFloats(seconds, hz), 1, kRate); }
Bytes EffectEntry(double seconds, double hz) {
  return EncodeEffectWady(Sine(size_t(seconds * kRate), 1, hz, kRate, 12000), 1, kRate);
}
Bytes MusicEntry(double hz) {
  Bytes entry;
  std::string error;
  MusicEncodeOptions options;
  options.LoopFrame = kRate;  // the first second plays once, then seconds 1..5 loop
  EXPECT_TRUE(EncodeMusicWady(Sine(5 * kRate, 1, hz, kRate, 12000), 1, kRate, options, &entry, &error));
  return entry;
}

// A headless host whose focus and device count a test sets.
class SoundHost : public HeadlessHost {
 public:
  ActiveWindow active = ActiveWindow::Main;
  int devices = 1;
  ActiveWindow ActiveWindowKind() override { return active; }
  int CountAudioOutputs() override { return devices; }
  std::unique_ptr<AudioDevice> OpenAudio(AudioSource& source, uint32_t rate) override {
    return devices ? HeadlessHost::OpenAudio(source, rate) : nullptr;
  }
};

class SoundForm : public TForm1 {
 public:
  using TForm1::TForm1;
  using TForm1::IsVoicePlaying;
  using TForm1::PlaySoundByName;
  using TForm1::PlaySystemSound;
  using TForm1::RestartMusic;
  using TForm1::SetMusic;
  using TForm1::StepScript;
  using TForm1::StopVoice;
  using TForm1::ReleaseAllSlots;
  Mixer& mixer() { return Sound.Output.mixer(); }
};

class SoundRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Voices of different lengths say which archive a name was played from.
    WriteArchive(folder.path() / "gz_ogg1.gmz", {{"V1", voice1}, {"V2", voice1}});
    WriteArchive(folder.path() / "gz_ogg2.gmz", {{"V1", voice2}, {"V2", voice2}, {"SAMPLECV", voice2}});
    WriteArchive(folder.path() / "gz_ogg3.gmz", {{"V1", voice3}});
    WriteArchive(folder.path() / "gz_se0.gmz", {{"SEH2_ONCE", EffectEntry(0.1, 900)}, {"SSE05", EffectEntry(0.1, 900)}});
    WriteArchive(folder.path() / "gz_se2.gmz", {{"SEH2_LOOP", EffectEntry(0.1, 900)},
                                                {"SEH4_AAA1B2", EffectEntry(0.1, 900)}});
    WriteArchive(folder.path() / "gz_bgm.gmz", {{"M05", MusicEntry(300)}, {"M06", MusicEntry(400)}});
  }
  void Start(const std::string& script = "stop\\\n") {
    WriteScriptArchive(folder.path() / "gz_data.gmz", {{"main", script}});
    folder.Touch("gz_gra.gmz");
    host.SetEchoMessages(false);
    host.Attach(&form);
    form.RandomSeeded = true;
    form.FormCreate();
    host.Run(1);  // the first idle pass starts the game and the sound
  }
  int S(int n) { return form.Banks.S(n); }
  uint32_t Voice() { return form.mixer().SoundBytes(SoundSlot::Voice); }
  static uint32_t Length(const Bytes& voice) { return uint32_t(DecodeOgg(voice)->Pcm.size() / 2 * 2); }

  const Bytes voice1 = VoiceEntry(0.1, 500), voice2 = VoiceEntry(0.2, 500), voice3 = VoiceEntry(0.4, 500);

  TempFolder folder;
  SoundHost host;
  SoundForm form{host, folder.path()};
};

TEST_F(SoundRulesTest, VoicesComeFromTheThirdSecondThenFirstArchiveAsTheSwitchesAllow) {
  Start();
  form.PlaySoundByName("v1");
  EXPECT_EQ(Voice(), Length(voice3));
  form.PlaySoundByName("V2");  // only in the second and the first archive
  EXPECT_EQ(Voice(), Length(voice2));
  form.Settings.CV2 = 0;  // the second archive is skipped
  form.PlaySoundByName("V2");
  EXPECT_EQ(Voice(), Length(voice1));
  form.PlaySoundByName("V1");
  EXPECT_EQ(Voice(), Length(voice3));
  form.Settings.CV1 = 0;  // no voices at all
  form.StopVoice();
  form.PlaySoundByName("V1");
  EXPECT_FALSE(form.mixer().HasSound(SoundSlot::Voice));
}

TEST_F(SoundRulesTest, TheEffectsArchiveDecidesBetweenOnceAndLoopedAndTheCommandsApplyCategories) {
  Start("*se seh2_once\n*seloop seh2_loop\nstop\\\n");
  form.StepScript();
  EXPECT_TRUE(form.mixer().IsPlaying(SoundSlot::Effect));
  EXPECT_TRUE(form.mixer().IsPlaying(SoundSlot::LoopedEffect));
  EXPECT_EQ(form.Sound.LoopingEffectName, "SEH2_LOOP");

  char seoff[] = "*seoff";
  form.ExecuteCommand(Command::Seoff, seoff);
  EXPECT_FALSE(form.mixer().HasSound(SoundSlot::LoopedEffect));
  EXPECT_EQ(form.Sound.LoopingEffectName, "");

  // The ninth character '1' names SE_LVL0, which raises the eleventh from '0' to '2'.
  form.Settings.SE_LVL[0] = 2;
  char level[] = "*seloop SEH4_AAA1B0";
  form.ExecuteCommand(Command::Seloop, level);
  EXPECT_EQ(form.Sound.LoopingEffectName, "SEH4_AAA1B2");
  EXPECT_TRUE(form.mixer().IsPlaying(SoundSlot::LoopedEffect));

  form.ReleaseAllSlots();
  char once[] = "*se SEH2_ONCE";
  form.Settings.SE[2] = 0;  // category 2 off
  form.ExecuteCommand(Command::Se, once);
  EXPECT_FALSE(form.mixer().HasSound(SoundSlot::Effect));
  form.Settings.SE[2] = 1;
  form.Settings.SE_ENA = 0;  // effects off
  form.ExecuteCommand(Command::Se, once);
  EXPECT_FALSE(form.mixer().HasSound(SoundSlot::Effect));
}

TEST_F(SoundRulesTest, NothingPlaysWithTheGameInTheBackgroundButTheSettingsDialogsTestVoice) {
  Start();
  host.active = ActiveWindow::Settings;
  form.PlaySoundByName("V1");
  EXPECT_FALSE(form.mixer().HasSound(SoundSlot::Voice));
  form.PlaySoundByName("SAMPLECV");
  EXPECT_TRUE(form.mixer().IsPlaying(SoundSlot::Voice));
  host.active = ActiveWindow::SaveList;  // the save dialog's own sounds are heard
  form.PlaySystemSound("SSE05");
  EXPECT_TRUE(form.mixer().IsPlaying(SoundSlot::Effect));
  // While skipping, system sounds and voices are silent.
  form.mixer().Release(SoundSlot::Effect);
  form.State.SkipActive = 1;
  form.PlaySystemSound("SSE05");
  EXPECT_FALSE(form.mixer().HasSound(SoundSlot::Effect));
}

TEST_F(SoundRulesTest, MusicByNumberRepeatsNothingFadesAndDefersInTheBackground) {
  Start();
  form.SetMusic(5);
  EXPECT_EQ(S(3), 5);
  EXPECT_EQ(S(5), 5);
  ASSERT_TRUE(form.mixer().IsPlaying(SoundSlot::Music));
  host.Run(500);
  const uint32_t position = form.mixer().PlayPosition(SoundSlot::Music);
  form.SetMusic(5);  // the same track again changes nothing
  EXPECT_EQ(form.mixer().PlayPosition(SoundSlot::Music), position);

  form.SetMusic(-30);  // fades by 30 a tick from -1: gone after 100 ticks
  EXPECT_EQ(S(3), 0);
  EXPECT_EQ(S(5), 0);
  host.Run(99 * 55);
  EXPECT_TRUE(form.mixer().HasSound(SoundSlot::Music));
  host.Run(2 * 55);
  EXPECT_FALSE(form.mixer().HasSound(SoundSlot::Music));

  // In the background the start waits for the third tick and tries again.
  host.active = ActiveWindow::Other;
  form.SetMusic(6);
  EXPECT_EQ(form.State.DeferredMusicCountdown, 3);
  host.Run(3 * 55);
  EXPECT_FALSE(form.mixer().HasSound(SoundSlot::Music));
  host.active = ActiveWindow::Main;
  host.Run(4 * 55);
  EXPECT_TRUE(form.mixer().IsPlaying(SoundSlot::Music));
  EXPECT_EQ(S(5), 6);
}

TEST_F(SoundRulesTest, TheLargestFadeStepStopsTheMusicAtTheNextTick) {
  Start();
  form.SetMusic(5);
  host.Run(200);
  form.SetMusic(ReadNumber("-2147483648"));  // "music -2147483648": the lowest number there is
  EXPECT_EQ(S(5), 0);
  host.Run(2 * 55);
  EXPECT_FALSE(form.mixer().HasSound(SoundSlot::Music));
}

TEST_F(SoundRulesTest, MusicSwitchedOffRecordsTheRequestAndRestartPlaysIt) {
  Start();
  form.Settings.BGM_ENA = 0;
  form.SetMusic(5);
  EXPECT_EQ(S(3), 5);
  EXPECT_EQ(S(5), 0);
  EXPECT_FALSE(form.mixer().HasSound(SoundSlot::Music));
  form.Settings.BGM_ENA = 1;
  form.RestartMusic();
  EXPECT_TRUE(form.mixer().IsPlaying(SoundSlot::Music));
  EXPECT_EQ(S(3), 5);
  EXPECT_EQ(S(5), 5);
  form.Settings.BGM_ENA = 0;
  form.RestartMusic();
  EXPECT_FALSE(form.mixer().HasSound(SoundSlot::Music));
  EXPECT_EQ(S(3), 5);
}

TEST_F(SoundRulesTest, WithoutADeviceNothingPlaysAndVoiceWaitsDoNotWait) {
  host.devices = 0;
  Start("*cv V1\n*wait_v_end\n!V001=1\nstop\\\n");
  EXPECT_EQ(form.State.AudioPresent, 0);
  host.Run(200);
  EXPECT_EQ(form.Banks.V(1), 1);
  EXPECT_FALSE(form.IsVoicePlaying());
}

TEST_F(SoundRulesTest, WaitForTheVoiceHoldsTheScriptUntilTheVoiceEnds) {
  Start("*cv V1\n*wait_v_end\n!V001=1\nstop\\\n");  // the 0.4 s voice of the third archive
  host.Run(300);
  EXPECT_EQ(form.State.VoiceWait, 1);
  EXPECT_EQ(form.Banks.V(1), 0);
  host.Run(500);  // the voice keeps the decoder's silent tail: 0.6 s in all
  EXPECT_EQ(form.State.VoiceWait, 0);
  EXPECT_EQ(form.Banks.V(1), 1);
}

// ---- A whole game on the headless host, heard through the WAV of its mixer tap.

TEST(SoundGameTest, SoundsPackedIntoArchivesAreHeardAtTheirTimesInTheTapsRecording) {
  TempFolder game;
  WriteScriptArchive(game.path() / "gz_data.gmz",
                     {{"main", "*music 1\n*se CHIME\nfirst\\\n*cv HELLO\n*wait_v_end\n*seloop HUM\n"
                               "second\\\n*seoff\n*music -300\nthird\\\n"}});
  game.Touch("gz_gra.gmz");
  WriteArchive(game.path() / "gz_bgm.gmz", {{"M01", MusicEntry(300)}});
  WriteArchive(game.path() / "gz_se0.gmz", {{"CHIME", EffectEntry(0.3, 1000)}});
  WriteArchive(game.path() / "gz_se2.gmz", {{"HUM", EffectEntry(0.2, 3000)}});
  WriteArchive(game.path() / "gz_ogg1.gmz", {{"HELLO", VoiceEntry(0.5, 2000)}});
  std::ofstream(game.path() / "input.txt") << "wait 2000\nclick\nwait 2000\nclick\n";

  const std::string wavPath = (game.path() / "heard.wav").string();
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--headless", game.path().string(), "--input",
                                (game.path() / "input.txt").string(), "--time-limit", "6000",
                                "--audio-out", wavPath, "--quiet"}, &cl, &error)) << error;
  ASSERT_EQ(RunHeadless(cl, cl.gameDir), ExitCode::Ok);

  WavSound wav;
  ASSERT_TRUE(ReadWavFile(wavPath, &wav, &error)) << error;
  ASSERT_EQ(wav.Channels, 2);
  EXPECT_NEAR(double(wav.Samples.size() / 2) / wav.Rate, 6.0, 0.01);  // the clock is virtual time

  struct Heard {
    double hz, from, to;
    bool present;
  };
  const Heard expectations[] = {
      {300, 0.1, 1.9, true},    {300, 2.1, 3.9, true},  {300, 4.8, 6.0, false},  // music, faded
      {1000, 0.0, 0.25, true},  {1000, 0.4, 1.9, false},                         // the chime
      {2000, 2.05, 2.45, true}, {2000, 0.0, 1.95, false}, {2000, 2.7, 6.0, false},  // the voice
      {3000, 2.7, 3.9, true},   {3000, 0.0, 2.45, false}, {3000, 4.2, 6.0, false},  // the loop
  };
  for (const Heard& h : expectations) {
    const double level = ToneLevel(wav, h.from, h.to, h.hz);
    if (h.present) EXPECT_GT(level, 0.05) << h.hz << " Hz in " << h.from << "-" << h.to << " s";
    else EXPECT_LT(level, 0.01) << h.hz << " Hz in " << h.from << "-" << h.to << " s";
  }
}

}  // namespace
}  // namespace glomix::testing
