#pragma once
// Conversions between loose source files and archive entries, one pair per kind of entry.
// gmz's pack, extract and build call these; each kind lives in its own file
// (picture_convert.cpp, sound_convert.cpp).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace glomix::gmz {

using Bytes = std::vector<uint8_t>;

// Pictures: a .png or .bmp becomes a compressed bitmap entry; a .jpg is stored as it is.
// With `withMask`, transparency is kept in the form `maskForm` names ("separate" writes the mask
// as its own entry NAME + "M", returned in `maskEntry`; "side" and "stacked" put mask and colour in
// one picture).
struct PictureOptions {
  std::string maskForm;  // empty: no mask
};
bool EncodePictureFile(const std::filesystem::path& source, const PictureOptions& options,
                       Bytes* entry, Bytes* maskEntry, std::string* error);
// A .jpg is stored as it is, but only when play can show it: false with `error` saying why not.
bool CheckJpegFile(const Bytes& jpeg, std::string* error);
// Writes a picture entry (compressed bitmap or JPEG) as a PNG file.
bool WritePictureEntryAsPng(const Bytes& entry, const std::filesystem::path& target, std::string* error);
bool IsPictureEntry(const Bytes& entry);
// The entry name under which the engine looks up a picture's separate mask: the picture's name
// with its first character replaced by "M" (the name for `maskEntry` above).
std::string MaskEntryNameFor(const std::string& pictureName);

// Sounds: a .wav becomes a WADY entry with the effect codec, or with the music codec and a loop
// point (in frames; -1 for none); a .ogg is stored as it is.
enum class SoundCodec { Effect, Music };
bool EncodeWavFile(const std::filesystem::path& source, SoundCodec codec, int64_t loopFrame,
                   Bytes* entry, std::string* error);
// Writes a WADY entry as a WAV file.
bool WriteWadyEntryAsWav(const Bytes& entry, const std::filesystem::path& target, std::string* error);
bool IsWadyEntry(const Bytes& entry);
// The same with the codec known from the archive the entry came from (effect archives hold the
// effect codec, the music archive the music codec).
bool WriteWadyEntryAsWav(const Bytes& entry, SoundCodec codec, const std::filesystem::path& target,
                         std::string* error);
// Which codec a WADY entry most likely uses: music entries carry a step scale and exactly one
// encoded byte per sample.
SoundCodec GuessWadyCodec(const Bytes& entry);
// The loop point of a music entry in frames (0 when it loops to the start); -1 when not music.
int64_t WadyLoopFrame(const Bytes& entry);

}  // namespace glomix::gmz
