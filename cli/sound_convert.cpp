#include "converters.h"

namespace glomix::gmz {

bool EncodeWavFile(const std::filesystem::path&, SoundCodec, int64_t, Bytes*, std::string* error) {
  *error = "sounds are not supported yet";
  return false;
}
bool WriteWadyEntryAsWav(const Bytes&, const std::filesystem::path&, std::string* error) {
  *error = "sounds are not supported yet";
  return false;
}
bool IsWadyEntry(const Bytes&) { return false; }

}  // namespace glomix::gmz
