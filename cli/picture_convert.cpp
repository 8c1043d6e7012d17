#include "converters.h"

namespace glomix::gmz {

bool EncodePictureFile(const std::filesystem::path&, const PictureOptions&, Bytes*, Bytes*, std::string* error) {
  *error = "pictures are not supported yet";
  return false;
}
bool WritePictureEntryAsPng(const Bytes&, const std::filesystem::path&, std::string* error) {
  *error = "pictures are not supported yet";
  return false;
}
bool IsPictureEntry(const Bytes&) { return false; }

}  // namespace glomix::gmz
