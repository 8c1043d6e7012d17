/*
 * Reads a file's bytes with plain POSIX calls: the path is opened without blocking, checked
 * through the open descriptor to be a regular file, then read in 64 KiB pieces until end of file
 * or until `maxBytes` bytes are held.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace glomix {

bool ReadRegularFile(const std::filesystem::path& file, std::string* bytes, std::string* error, size_t maxBytes) {
  bytes->clear();
  auto fail = [&](const std::string& why) {
    if (error) *error = file.string() + ": " + why;
    return false;
  };
  // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  // fstat looks at what was actually opened, so the check and the reads concern the same file even
  // if the path changes meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  // st_size only sizes the reservation; the loop itself reads until read() returns 0.
  bytes->reserve(std::min(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), maxBytes));
  char piece[65536];
  while (bytes->size() < maxBytes) {
    const ssize_t n = ::read(fd, piece, std::min(sizeof piece, maxBytes - bytes->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int why = errno;
      ::close(fd);
      // A failed read leaves `bytes` empty rather than partly filled.
      bytes->clear();
      return fail(std::strerror(why));
    }
    if (n == 0) break;
    bytes->append(piece, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace glomix
