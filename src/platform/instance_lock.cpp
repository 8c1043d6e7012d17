/*
 * Makes the per-user lock folder and takes a non-blocking exclusive flock on a lock file in it;
 * the lock lasts as long as the object keeps its descriptor open.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace glomix {

std::string PrivateLockFolder(const std::string& parent) {
  const std::string folder = parent + "/glomix-" + std::to_string(getuid());
  // The result is ignored: an existing folder is fine, and the lstat check below judges whatever
  // is there.
  mkdir(folder.c_str(), 0700);
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return {};
  }
  return folder;
}

std::string InstanceLockFolder() {
  struct stat info;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime && *runtime && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
    return runtime;
  }
  return PrivateLockFolder("/tmp");
}

InstanceLock::InstanceLock(const std::string& name) : InstanceLock(name, InstanceLockFolder()) {}

InstanceLock::InstanceLock(const std::string& name, const std::string& folder) {
  if (folder.empty()) return;
  path_ = folder + "/" + name + ".lock";
  // O_NOFOLLOW refuses a symbolic link placed at the lock's name.
  int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only a lock held by another process counts as held elsewhere; any other flock failure leaves
    // the program unguarded.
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
