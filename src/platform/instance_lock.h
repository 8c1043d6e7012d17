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

  // True when another process holds the lock. When the lock file cannot be made at all (no
  // writable folder), nobody can hold it either, and the program starts unguarded.
  bool HeldElsewhere() const { return heldElsewhere_; }
  bool Acquired() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

// The folder for per-user locks: $XDG_RUNTIME_DIR when it is a folder, else a private folder
// under /tmp.
std::string InstanceLockFolder();

}  // namespace glomix
