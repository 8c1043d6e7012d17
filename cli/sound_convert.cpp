// Sounds: WAV files to WADY entries and back. The codecs themselves live in src/audio.
#include <cstring>

#include "audio/wady.h"
#include "audio/wady_encoder.h"
#include "audio/wav_file.h"
#include "converters.h"

namespace glomix::gmz {

// Effect encoding cannot fail once the WAV is read. Music encoding takes the loop frame, and its
// errors are prefixed with the source path.
bool EncodeWavFile(const std::filesystem::path& source, SoundCodec codec, int64_t loopFrame,
                   Bytes* entry, std::string* error) {
  WavSound wav;
  if (!ReadWavFile(source, &wav, error)) return false;
  if (codec == SoundCodec::Effect) {
    *entry = EncodeEffectWady(wav.Samples, wav.Channels, wav.Rate);
    return true;
  }
  MusicEncodeOptions options;
  options.LoopFrame = loopFrame;
  if (!EncodeMusicWady(wav.Samples, wav.Channels, wav.Rate, options, entry, error)) {
    *error = source.string() + ": " + *error;
    return false;
  }
  return true;
}

bool IsWadyEntry(const Bytes& entry) {
  // Needs at least a full header, starting with the four bytes "WADY".
  return entry.size() >= kWadyHeaderSize && std::memcmp(entry.data(), "WADY", 4) == 0;
}

SoundCodec GuessWadyCodec(const Bytes& entry) {
  WadyHeader header;
  if (!ReadWadyHeader(entry, &header)) return SoundCodec::Effect;
  // Music only when the step scale is non-zero, there are 1 or 2 channels, frames × channels
  // equals the encoded length, and that many bytes follow the header. Anything else, an unreadable
  // header included, is taken as an effect.
  const bool music = header.StepScale != 0 && (header.Channels == 1 || header.Channels == 2) &&
                     uint64_t(header.Frames) * header.Channels == header.EncodedLength &&
                     kWadyHeaderSize + uint64_t(header.EncodedLength) <= entry.size();
  return music ? SoundCodec::Music : SoundCodec::Effect;
}

int64_t WadyLoopFrame(const Bytes& entry) {
  WadyHeader header;
  if (GuessWadyCodec(entry) != SoundCodec::Music || !ReadWadyHeader(entry, &header)) return -1;
  // LoopStart counts samples across channels, so 88200 in stereo gives frame 44100. The guess has
  // already ensured 1 or 2 channels, so the division cannot be by zero; -1 means the entry is not
  // music.
  return header.LoopStart / header.Channels;
}

bool WriteWadyEntryAsWav(const Bytes& entry, SoundCodec codec, const std::filesystem::path& target,
                         std::string* error) {
  WadyHeader header;
  if (!ReadWadyHeader(entry, &header)) {
    *error = "not a WADY entry";
    return false;
  }
  const auto sound = codec == SoundCodec::Music ? DecodeMusicWhole(entry) : DecodeEffect(entry);
  if (!sound) {
    *error = "the WADY entry's channel count is neither 1 nor 2";
    return false;
  }
  // Music keeps its channel count in the header's own field; effects use the count in its Format
  // block.
  const int channels = codec == SoundCodec::Music ? header.Channels : header.Format.Channels;
  return WriteWavFile(target, channels, header.Format.SamplesPerSec, sound->Pcm, error);
}

bool WriteWadyEntryAsWav(const Bytes& entry, const std::filesystem::path& target, std::string* error) {
  // Picks the codec with GuessWadyCodec, so an entry that fails the music test is written as an
  // effect.
  return WriteWadyEntryAsWav(entry, GuessWadyCodec(entry), target, error);
}

}  // namespace glomix::gmz
