#pragma once
// Writing compressed bitmap entries (the authoring tool's side of the picture format). Every
// stage of the format is available; EncodeCompressedPicture tries each combination of the
// run-length and delta stages and keeps the smallest entry.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/png_file.h"
#include "gfx/surface.h"

namespace glomix {

// The dictionary stage: literals, literal runs of 9 to 40 bytes and back-references (distance 1
// to 32 with length 2 to 4, distance up to 1024 with length 3 to 18, distance up to 16384 with
// length 3 to 255, 256, 1024 or 4096).
std::vector<uint8_t> PackDictionary(std::span<const uint8_t> data);
// The run-length stage: copies of 1 to 128 bytes and repeats of a 1- to 4-byte unit.
std::vector<uint8_t> PackRunLength(std::span<const uint8_t> data);
// The delta stage: each byte minus the byte three places before it (modulo 256).
std::vector<uint8_t> DeltaEncode(std::span<const uint8_t> data);

// One entry with the stages `flags` selects (kRunLengthStageFlag, kDeltaStageFlag). Pictures
// wider or taller than the engine reads give an empty result.
std::vector<uint8_t> EncodeCompressedPictureWithStages(const Surface& picture, uint8_t flags);
// The smallest entry over all stage combinations.
std::vector<uint8_t> EncodeCompressedPicture(const Surface& picture);

// How a picture with transparency is stored. The mask is a grey picture of the same size as the
// colours (255 opaque, 0 transparent): as its own entry, in the right half of a double-width
// picture, or in the lower half of a double-height picture.
enum class MaskForm { None, Separate, SideBySide, Stacked };
// "" none, "separate", "side", "stacked"; false for anything else.
bool ParseMaskForm(std::string_view text, MaskForm* form);

// Splits an RGBA picture into the colour picture and the mask in the given form. With
// MaskForm::None the alpha is dropped; with Separate, `mask` gets the mask picture.
void ArrangeMaskedPicture(const RgbaImage& image, MaskForm form, Surface* picture, Surface* mask);

struct EncodedPicture {
  std::vector<uint8_t> entry;
  std::vector<uint8_t> maskEntry;  // with MaskForm::Separate only
};
// A .png or .bmp file becomes a compressed bitmap; a .jpg/.jpeg file is stored as it is (and
// cannot carry a mask).
bool EncodePictureSource(const std::filesystem::path& source, MaskForm form, EncodedPicture* out,
                         std::string* error);

}  // namespace glomix
