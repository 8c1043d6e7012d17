/*
 * Resolves picture names to archive entries and turns those entries into surfaces. FindPicture
 * picks the archive and position, ReadPictureAt reads the entry and hands it to the JPEG or
 * compressed-bitmap decoder, and LoadPicture chains the two, reporting only entries that exist but
 * fail. DecodePictureEntry works on bytes already in memory and picks the decoder from the bytes'
 * own start. Nothing is kept between calls.
 */
#include "gfx/picture.h"

#include <utility>
#include <vector>

#include "data/data_faults.h"
#include "gfx/compressed_picture.h"
#include "gfx/jpeg_picture.h"

namespace glomix {

namespace {

// A compressed bitmap taken only when it decodes whole.
bool DecodeCompressedEntry(std::span<const uint8_t> entry, Surface& surface, std::string* why) {
  // Decoding into a local and moving it out only on Complete leaves the caller's surface untouched
  // by a partial decode.
  Surface picture;
  if (DecodeCompressedPicture(entry, picture) != DecodeResult::Complete) {
    if (why) *why = "the compressed bitmap is damaged";
    return false;
  }
  surface = std::move(picture);
  return true;
}

}  // namespace

PictureLocation FindPicture(const ArchiveSet& archives, std::string_view name) {
  if (int position = archives.Gjp.FindEntry(name); position >= 0) {
    return {PictureSource::Jpeg, &archives.Gjp, position};
  }
  for (int k = 2; k >= 0; --k) {  // gz_gra3, gz_gra2, gz_gra
    if (int position = archives.Gra[k].FindEntry(name); position >= 0) {
      return {PictureSource::CompressedBitmap, &archives.Gra[k], position};
    }
  }
  // The empty location: source None, null archive, position -1.
  return {};
}

bool PictureExists(const ArchiveSet& archives, std::string_view name) {
  return FindPicture(archives, name).source != PictureSource::None;
}

bool ReadPictureAt(const PictureLocation& location, Surface& surface, std::string* why) {
  std::vector<uint8_t> entry;
  if (!ReadEntry(*location.archive, location.position, &entry)) {
    if (why) *why = "the entry cannot be read from the archive";
    return false;
  }
  std::string decodeError;
  // The decoder is chosen by which archive held the name, not by the bytes, unlike
  // DecodePictureEntry.
  const bool decoded = location.source == PictureSource::Jpeg
                           ? DecodeJpegPicture(entry, surface, kMaxPicturePixels, &decodeError)
                           : DecodeCompressedEntry(entry, surface, &decodeError);
  if (!decoded && why) *why = "the picture cannot be decoded (" + decodeError + ")";
  return decoded;
}

bool LoadPicture(const ArchiveSet& archives, std::string_view name, Surface& surface) {
  const PictureLocation location = FindPicture(archives, name);
  // A name no archive holds returns false without a report.
  if (location.source == PictureSource::None) return false;
  std::string why;
  if (ReadPictureAt(location, surface, &why)) return true;
  ReportDataFault(location.archive->FileName, location.archive->Names[location.position], why);
  return false;
}

bool DecodePictureEntry(std::span<const uint8_t> entry, Surface& surface, std::string* why) {
  if (LooksLikeJpeg(entry)) return DecodeJpegPicture(entry, surface, kMaxPicturePixels, why);
  return DecodeCompressedEntry(entry, surface, why);
}

std::string MaskEntryName(std::string_view pictureName) {
  std::string mask(pictureName);
  // Example: "SPR01" gives "MPR01"; an empty name stays empty.
  if (!mask.empty()) mask[0] = 'M';
  return mask;
}

}  // namespace glomix
