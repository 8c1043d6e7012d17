#pragma once
// Pictures by name: the JPEG archive is searched first, then the compressed-bitmap archives from
// the highest-numbered down to gz_gra.gmz; the first archive that holds the name wins. There is no
// cache: every load reads and decodes the entry again.
#include <string>
#include <span>
#include <string_view>

#include "data/archive.h"
#include "gfx/surface.h"

namespace glomix {

enum class PictureSource { None, Jpeg, CompressedBitmap };

// Which archive and entry a picture name resolves to.
struct PictureLocation {
  PictureSource source = PictureSource::None;
  const ArchiveIndex* archive = nullptr;
  int position = -1;
};

PictureLocation FindPicture(const ArchiveSet& archives, std::string_view name);

// Loads the named picture into `surface`, which takes the picture's size. False when no archive
// holds the name or its entry cannot be read or decoded whole; the surface is then unchanged.
// A missing picture is silent (play goes on, as it always has); an entry that is there but cannot
// be read or decoded is a fault of the game's data and is reported (ReportDataFault).
bool LoadPicture(const ArchiveSet& archives, std::string_view name, Surface& surface);

// Reads and decodes the entry at `location` as LoadPicture does, without reporting: false (surface
// unchanged, `why` says what was wrong) when it cannot be read or decoded whole.
bool ReadPictureAt(const PictureLocation& location, Surface& surface, std::string* why = nullptr);

// The same search as LoadPicture, without reading anything.
bool PictureExists(const ArchiveSet& archives, std::string_view name);

// Decodes a picture entry of either kind: JPEG when it starts like one, else a compressed bitmap.
// False (surface unchanged, and `why` says what was wrong) when it cannot be decoded.
bool DecodePictureEntry(std::span<const uint8_t> entry, Surface& surface, std::string* why = nullptr);

// The separate mask of a sprite picture: the name with its first character replaced by "M".
std::string MaskEntryName(std::string_view pictureName);

}  // namespace glomix
