/*
 * Routes the engine's sounds into mixer slots. It plays whole PCM sounds, streams music through a
 * four-segment ring and applies volumes per group of slots, mute and fades. Every call does
 * nothing while available_ is false. StartMusicStream opens the stream and plays the ring from
 * work_ as a looped sound. Pump, called over and over, advances a fade, refills the segments
 * already played and sets the music volume again.
 */
#include "audio/sound_output.h"

#include <algorithm>
#include <utility>

namespace glomix {
namespace {
constexpr int kRingSegments = 4;
constexpr int32_t kMutedMaster = -9999;
constexpr int32_t kFadeFloor = -3000;  // a fade below this stops the music
}  // namespace

SoundOutput::SoundOutput(const std::array<int32_t, 4>& volumes)
    : volumes_(volumes), work_(MusicStream::kMaxRingBytes) {}

// Four volume groups: slot 0, slots 1 and 2, slots 3 to 5, and all other slots.
int32_t SoundOutput::SlotVolume(int slot) const {
  switch (slot) {
    case 0: return volumes_[0];
    case 1: case 2: return volumes_[1];
    case 3: case 4: case 5: return volumes_[2];
    default: return volumes_[3];
  }
}

void SoundOutput::PlayPcm(const DecodedSound& sound, int slot, int32_t volume, bool looping) {
  if (!available_) return;
  mixer_.Play(slot, sound.Pcm, sound.Format, volume, looping);
}

void SoundOutput::ReleaseSlot(int slot) {
  if (!available_) return;
  mixer_.Release(slot);
}

bool SoundOutput::IsVoicePlaying() const {
  return available_ && (mixer_.IsPlaying(SoundSlot::Voice) || mixer_.IsPlaying(SoundSlot::Effect));
}

void SoundOutput::StopMusicStream() {
  if (!available_) return;
  mixer_.Release(SoundSlot::Music);
  stream_ = MusicStream();  // the source is closed
  streaming_ = false;
}

void SoundOutput::ReleaseAllSlots() {
  if (!available_) return;
  for (int slot = 0; slot < kMixerSlots; ++slot) mixer_.Release(slot);
  stream_ = MusicStream();
  streaming_ = false;
}

void SoundOutput::ApplyVolumes() {
  if (!available_) return;
  // Muting lowers the master volume and also sets the mixer's mute switch.
  mixer_.SetMasterVolume(muted_ ? kMutedMaster : masterVolume_);
  mixer_.SetMuted(muted_);
  for (int slot = 0; slot < kMixerSlots; ++slot) {
    // Empty slots are skipped; a sound played later gets the volume given to Play.
    if (mixer_.HasSound(slot)) mixer_.SetVolume(slot, SlotVolume(slot));
  }
}

void SoundOutput::Mute() {
  muted_ = true;
  ApplyVolumes();
}

void SoundOutput::Unmute() {
  muted_ = false;
  ApplyVolumes();
}

void SoundOutput::SetMasterVolume(int32_t volume) {
  // Kept between silence (-10000) and 0 hundredths of a decibel.
  masterVolume_ = std::clamp(volume, kVolumeSilent, 0);
  ApplyVolumes();
}

bool SoundOutput::StartMusicStream(std::vector<uint8_t> entry, bool fromAnimationFile,
                                   int32_t& playOnce) {
  if (!available_) return false;
  // A new stream cancels any fade and frees the Music and Spare slots first.
  fadingLevel_ = 0;
  musicVolume_ = volumes_[2];
  mixer_.Release(SoundSlot::Music);
  mixer_.Release(SoundSlot::Spare);
  stream_ = MusicStream();
  streaming_ = false;
  if (!stream_.Open(std::move(entry), fromAnimationFile)) return false;

  const size_t segment = stream_.SegmentBytes();
  std::span<uint8_t> ring(work_.data(), segment * kRingSegments);
  stream_.Start(ring, playOnce);
  // If Play fails, the stream is reset and streaming_ stays false.
  if (!mixer_.Play(SoundSlot::Music, ring, stream_.Header().Format, musicVolume_, true)) {
    stream_ = MusicStream();
    return false;
  }
  streaming_ = true;
  // The next segment to refill; Pump refills segments until it reaches the one playing.
  nextSegment_ = 0;
  return true;
}

void SoundOutput::FadeOutMusic(int32_t step) {
  // One below the current volume, so a fade that starts at 0 still begins at -1; any nonzero value
  // marks a fade.
  fadingLevel_ = musicVolume_ - 1;
  fadeStep_ = step;
}

void SoundOutput::Pump(int32_t& playOnce) {
  if (!available_ || !mixer_.HasSound(SoundSlot::Music)) return;
  // Every eighth call sets the master volume again, unless muted.
  if (++pumpCalls_ % 8 == 0 && !muted_) mixer_.SetMasterVolume(masterVolume_);

  if (fadingLevel_ != 0) {
    // A step as large as the script may ask must not wrap the level.
    const int64_t level = int64_t{fadingLevel_} - fadeStep_;
    // From -2900 a step of 200 gives -3100, which is below the floor and stops the music. A
    // negative step that would pass INT32_MAX stops it too.
    if (level < kFadeFloor || level > INT32_MAX) {
      StopMusicStream();
      fadingLevel_ = 0;
      return;
    }
    fadingLevel_ = static_cast<int32_t>(level);
    musicVolume_ = fadingLevel_;
  } else {
    musicVolume_ = volumes_[2];
  }

  if (streaming_) {
    // Refill every segment the play position has left: the segment being played is never
    // rewritten, so the ring stays three segments ahead of what is heard. A resampled ring is
    // still read a little behind the play position; until the position is that far into its
    // segment, the one before counts as played too.
    const size_t segment = stream_.SegmentBytes();
    // Reach is converted to bytes and capped at half a segment.
    const size_t reach = std::min<size_t>(size_t(mixer_.ReachFrames(SoundSlot::Music)) *
                                              stream_.Header().Format.Channels * 2, segment / 2);
    const size_t position = mixer_.PlayPosition(SoundSlot::Music);
    // With 1000-byte segments and a 100-byte reach, position 1050 maps to segment 0. Segment 1 is
    // not counted as playing until position 1100. Below the reach, the playing segment is taken as
    // nextSegment_, so nothing is refilled.
    const int playingSegment =
        position < reach ? nextSegment_
                         : std::min<int>(static_cast<int>((position - reach) / segment), kRingSegments - 1);
    while (playingSegment != nextSegment_) {
      std::span<uint8_t> part(work_.data() + nextSegment_ * segment, segment);
      stream_.NextSegment(part, playOnce);
      // Each refilled segment is copied into the slot at the same byte offset it has in work_.
      mixer_.WriteSlot(SoundSlot::Music, nextSegment_ * segment, part);
      nextSegment_ = (nextSegment_ + 1) % kRingSegments;
    }
  }

  mixer_.SetVolume(SoundSlot::Music, musicVolume_);
  // The animation sound follows the music's volume, fade included.
  if (mixer_.HasSound(SoundSlot::AnimSound)) mixer_.SetVolume(SoundSlot::AnimSound, musicVolume_);
}

void SoundOutput::PlayAnimSound(std::span<const uint8_t> entry, int32_t playOnce) {
  if (!available_) return;
  // If decoding fails, nothing plays. Otherwise the sound plays once at the second group's volume.
  std::optional<DecodedSound> sound = DecodeMusicWhole(entry, playOnce);
  if (!sound) return;
  PlayPcm(*sound, SoundSlot::AnimSound, volumes_[1], false);
}

}  // namespace glomix
