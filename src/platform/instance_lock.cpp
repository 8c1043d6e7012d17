#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace glomix {

std::string InstanceLockFolder() {
  struct stat info;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime && *runtime && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
    return runtime;
  }
  std::string folder = "/tmp/glomix-" + std::to_string(getuid());
  mkdir(folder.c_str(), 0700);
  return folder;
}

InstanceLock::InstanceLock(const std::string& name) {
  path_ = InstanceLockFolder() + "/" + name + ".lock";
  int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    close(fd);
    return;
  }
  fd_ = fd;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) {
    flock(fd_, LOCK_UN);
    close(fd_);
  }
}

}  // namespace glomix
