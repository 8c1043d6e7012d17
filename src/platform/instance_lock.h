#pragma once
// Keeps a second copy of the engine from starting. The lock is a per-user file locked with an
// advisory lock: the system drops the lock when the owning process ends, so a copy that crashed
// never blocks the next start.
#include <string>

namespace glomix {

class InstanceLock {
 public:
  explicit InstanceLock(const std::string& name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another process holds the lock (or it could not be taken at all).
  bool Acquired() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// The folder for per-user locks: $XDG_RUNTIME_DIR when set, else a private folder under /tmp.
std::string InstanceLockFolder();

}  // namespace glomix
