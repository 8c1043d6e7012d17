// What is heard and when: sound names resolved to archives and slots, the player's switches,
// music by number, voices, and the engine's entry points into the playback slots.
#include <cstdio>

#include "app/form1.h"
#include "audio/ogg_decode.h"
#include "audio/wady.h"

namespace glomix {
namespace {

// Music starts only while one of these has the focus; otherwise it waits for the game's return.
bool MusicWindow(ActiveWindow w) {
  return w == ActiveWindow::Main || w == ActiveWindow::Settings || w == ActiveWindow::SaveList;
}
// Sounds play only while the game window or its save/load list has the focus.
bool SoundWindow(ActiveWindow w) { return w == ActiveWindow::Main || w == ActiveWindow::SaveList; }

constexpr int kDeferTicks = 3;

}  // namespace

// ---- The device and the slots.

int TForm1::CountAudioOutputs() { return host_.CountAudioOutputs(); }

void TForm1::InitSound() {
  if (Sound.Started) return;
  Sound.Started = true;
  Sound.Device = host_.OpenAudio(Sound.Source, kDefaultOutputRate);
  if (!Sound.Device) return;  // no device: the game runs silently
  Sound.Output.mixer().SetOutputRate(Sound.Device->Rate());
  Sound.Output.SetAvailable(true);
  Sound.Output.ApplyVolumes();
  Sound.Device->Start();
}

void TForm1::PumpSound() { Sound.Output.Pump(Banks.S(57)); }
bool TForm1::IsVoicePlaying() { return Sound.Output.IsVoicePlaying(); }
void TForm1::StopVoice() { Sound.Output.StopVoice(); }
void TForm1::StopAnimSound() { Sound.Output.StopAnimSound(); }
void TForm1::StopMusic() { Sound.Output.StopMusicStream(); }
void TForm1::ApplyVolumes() { Sound.Output.ApplyVolumes(); }
void TForm1::Mute() { Sound.Output.Mute(); }
void TForm1::Unmute() { Sound.Output.Unmute(); }
void TForm1::FadeOutMusic(int step) { Sound.Output.FadeOutMusic(step); }

void TForm1::ReleaseAllSlots() {
  Sound.Output.ReleaseAllSlots();
  Sound.LoopingEffectName.clear();
}

void TForm1::StopLoopingEffect() {
  Sound.Output.ReleaseSlot(SoundSlot::LoopedEffect);
  Sound.LoopingEffectName.clear();
}

void TForm1::StartMusicStream(std::vector<uint8_t> entry, bool fromAnimationFile) {
  Sound.Output.StartMusicStream(std::move(entry), fromAnimationFile, Banks.S(57));
}

void TForm1::PlayAnimSound(std::span<const uint8_t> entry) {
  Sound.Output.PlayAnimSound(entry, Banks.S(57));
}

// ---- Names.

void TForm1::PlaySoundByName(const std::string& name) {
  if (!Sound.Output.Available()) return;
  if (name != "SAMPLECV" && !SoundWindow(host_.ActiveWindowKind())) return;
  const std::string upper = UpperCaseSjis(name);

  // Voices: the third archive first, so that a later disc's voice overrides an earlier one.
  if (Settings.CV1) {
    for (int archive = 3; archive >= 1; --archive) {
      if (archive == 2 && !Settings.CV2) continue;
      const ArchiveIndex& index = Archives.Ogg[archive - 1];
      const int position = index.FindEntry(upper);
      if (position < 0) continue;
      std::vector<uint8_t> entry;
      if (ReadEntry(index, position, &entry)) {
        if (std::optional<DecodedSound> voice = DecodeOgg(entry)) {
          Sound.Output.PlayPcm(*voice, SoundSlot::Voice, Settings.Vol[0], false);
        }
      }
      return;
    }
  }

  // Effects: the archive decides the slot. The third archive holds the looped ones.
  if (!Settings.SE_ENA) return;
  for (int archive = 0; archive < 3; ++archive) {
    const ArchiveIndex& index = Archives.Se[archive];
    const int position = index.FindEntry(upper);
    if (position < 0) continue;
    const bool looped = archive == 2;
    if (looped) Sound.LoopingEffectName = upper.substr(0, kLoopingEffectNameMax);
    std::vector<uint8_t> entry;
    if (!ReadEntry(index, position, &entry)) return;
    std::optional<DecodedSound> effect = DecodeEffect(entry);
    if (!effect) return;
    Sound.Output.PlayPcm(*effect, looped ? SoundSlot::LoopedEffect : SoundSlot::Effect,
                         Settings.Vol[1], looped);
    return;
  }
  Problems.push_back("sound " + name);  // neither a voice nor an effect of that name
}

void TForm1::PlaySystemSound(const char* name) {
  if (!State.SkipActive) PlaySoundByName(name);
}

void TForm1::PlayVoice(const std::string& name) { PlaySystemSound(name.c_str()); }

void TForm1::ReplayLastVoice() { PlaySystemSound(Script.LastVoiceName.c_str()); }

// ---- Music by number. S003 is the last request, S005 what plays.

void TForm1::MusicCommand(int number) { SetMusic(number); }

void TForm1::SetMusic(int number) {
  int fadeStep = 0;
  if (number < 0) {
    fadeStep = number == INT32_MIN ? INT32_MAX : -number;
    number = 0;
  }
  Banks.S(3) = number;
  if (number == Banks.S(5)) return;
  if (Settings.BGM_ENA) {
    if (number > 0) PlayMusic(number);
    else if (fadeStep) FadeOutMusic(fadeStep);
    else StopMusic();
    Banks.S(5) = number;
  } else {
    if (Banks.S(5) != 0) StopMusic();
    Banks.S(5) = 0;
  }
}

void TForm1::StopMusicTrack() {
  StopMusic();
  Banks.S(3) = 0;
  Banks.S(5) = 0;
}

void TForm1::RestartMusic() {
  const int requested = Banks.S(3);
  SetMusic(0);
  SetMusic(requested);
  Banks.S(3) = requested;
}

void TForm1::PlayMusic(int number) {
  if (!MusicWindow(host_.ActiveWindowKind())) {
    // The 55 ms tick counts this down and tries again.
    State.DeferredMusicNumber = number;
    State.DeferredMusicCountdown = kDeferTicks;
    return;
  }
  char name[16];
  std::snprintf(name, sizeof name, "M%02d", number);
  const int position = Archives.Bgm.FindEntry(name);
  if (position < 0) return Problems.push_back(std::string("music ") + name);
  std::vector<uint8_t> entry;
  if (!ReadEntry(Archives.Bgm, position, &entry)) return;
  StartMusicStream(std::move(entry), false);
}

}  // namespace glomix
