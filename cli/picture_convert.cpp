// Pictures between loose files and archive entries; the format work lives in src/gfx.
#include "converters.h"

#include "gfx/compressed_picture.h"
#include "gfx/jpeg_picture.h"
#include "gfx/picture.h"
#include "gfx/picture_encoder.h"
#include "gfx/png_file.h"
#include "platform/atomic_file.h"

namespace glomix::gmz {

// The mask form is parsed before the source is touched, so an unknown form fails without any
// encoding. maskEntry may be null, in which case an encoded mask is dropped.
bool EncodePictureFile(const std::filesystem::path& source, const PictureOptions& options,
                       Bytes* entry, Bytes* maskEntry, std::string* error) {
  MaskForm form;
  if (!ParseMaskForm(options.maskForm, &form)) {
    *error = "unknown mask form \"" + options.maskForm + "\" (separate, side or stacked)";
    return false;
  }
  EncodedPicture encoded;
  if (!EncodePictureSource(source, form, &encoded, error)) return false;
  *entry = std::move(encoded.entry);
  if (maskEntry) *maskEntry = std::move(encoded.maskEntry);
  return true;
}

bool CheckJpegFile(const Bytes& jpeg, std::string* error) {
  Surface picture;
  std::string why;
  // Decoding is bounded by kMaxPicturePixels. The decoded picture is discarded; only success
  // matters.
  if (DecodeJpegPicture(jpeg, picture, kMaxPicturePixels, &why)) return true;
  *error = "the JPEG cannot be decoded (" + why + ")";
  return false;
}

// Decodes, encodes as PNG, then writes. A failure in either of the first two steps returns before
// anything is written to `target`.
bool WritePictureEntryAsPng(const Bytes& entry, const std::filesystem::path& target, std::string* error) {
  Surface picture;
  std::string why;
  if (!DecodePictureEntry(entry, picture, &why)) {
    *error = "the picture entry cannot be decoded (" + why + ")";
    return false;
  }
  Bytes png;
  if (!EncodePng(picture, &png)) {
    *error = "cannot encode " + target.string() + " as PNG";
    return false;
  }
  return WriteFileAtomically(target, png, error);
}

// True when the bytes look like either picture format the archives hold.
bool IsPictureEntry(const Bytes& entry) { return LooksLikeJpeg(entry) || LooksLikeCompressedPicture(entry); }

std::string MaskEntryNameFor(const std::string& pictureName) { return MaskEntryName(pictureName); }

}  // namespace glomix::gmz
