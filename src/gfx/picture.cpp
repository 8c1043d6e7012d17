#include "gfx/picture.h"

#include <utility>
#include <vector>

#include "gfx/compressed_picture.h"
#include "gfx/jpeg_picture.h"

namespace glomix {

PictureLocation FindPicture(const ArchiveSet& archives, std::string_view name) {
  if (int position = archives.Gjp.FindEntry(name); position >= 0) {
    return {PictureSource::Jpeg, &archives.Gjp, position};
  }
  for (int k = 2; k >= 0; --k) {  // gz_gra3, gz_gra2, gz_gra
    if (int position = archives.Gra[k].FindEntry(name); position >= 0) {
      return {PictureSource::CompressedBitmap, &archives.Gra[k], position};
    }
  }
  return {};
}

bool PictureExists(const ArchiveSet& archives, std::string_view name) {
  return FindPicture(archives, name).source != PictureSource::None;
}

bool LoadPicture(const ArchiveSet& archives, std::string_view name, Surface& surface) {
  const PictureLocation location = FindPicture(archives, name);
  if (location.source == PictureSource::None) return false;
  std::vector<uint8_t> entry;
  if (!ReadEntry(*location.archive, location.position, &entry)) return false;
  if (location.source == PictureSource::Jpeg) return DecodeJpegPicture(entry, surface);
  Surface picture;
  if (DecodeCompressedPicture(entry, picture) != DecodeResult::Complete) return false;
  surface = std::move(picture);
  return true;
}

bool DecodePictureEntry(std::span<const uint8_t> entry, Surface& surface) {
  if (LooksLikeJpeg(entry)) return DecodeJpegPicture(entry, surface);
  Surface picture;
  if (DecodeCompressedPicture(entry, picture) != DecodeResult::Complete) return false;
  surface = std::move(picture);
  return true;
}

std::string MaskEntryName(std::string_view pictureName) {
  std::string mask(pictureName);
  if (!mask.empty()) mask[0] = 'M';
  return mask;
}

}  // namespace glomix
