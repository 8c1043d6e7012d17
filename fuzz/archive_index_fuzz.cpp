// Archive indexes of both layouts from arbitrary bytes, then every entry read back through the
// file reader: nothing may read outside the file or allocate from an unchecked count.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/archive.h"

namespace {

// One in-memory file for the whole run; each input replaces its contents.
const std::string& ScratchFile() {
  static const std::string path = [] {
    int fd = memfd_create("archive", 0);
    if (fd < 0) std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchFile();
  const int fd = std::stoi(path.substr(path.rfind('/') + 1));
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

  for (glomix::ArchiveLayout layout : {glomix::ArchiveLayout::A, glomix::ArchiveLayout::B}) {
    glomix::ArchiveIndex index;
    glomix::ReadArchiveIndexFile(path, layout, &index);
    if (index.Names.size() != static_cast<size_t>(index.Count)) std::abort();
    std::vector<uint8_t> entry;
    const int limit = index.Count < 64 ? index.Count : 64;
    for (int i = 0; i < limit; ++i) {
      if (glomix::ReadEntry(index, i, &entry) && entry.size() != static_cast<size_t>(index.Sizes[i]))
        std::abort();
      if (index.FindEntry(index.Names[i]) > i) std::abort();  // the first of equal names wins
    }
    glomix::ReadEntry(index, index.Count, &entry);
  }
  return 0;
}
