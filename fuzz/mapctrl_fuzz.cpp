// Map locations from arbitrary bytes, read as the table reader splits the "mapctrl" text.
#include <cstdint>
#include <cstdlib>

#include "extras/map_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const glomix::MapLocations locations = glomix::ParseMapControl({data, static_cast<int32_t>(size)});
  for (const glomix::MapLocation& location : locations) {
    if (location.target.size() > size) std::abort();
  }
  return 0;
}
