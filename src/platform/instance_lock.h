#pragma once
// Keeps a second copy of the engine from starting. The lock is a per-user file locked with an
// advisory lock: the system drops the lock when the owning process ends, so a copy that crashed
// never blocks the next start.
#include <string>

namespace glomix {

class InstanceLock {
 public:
  explicit InstanceLock(const std::string& name);
  // The lock file `name`.lock in `folder`; an empty folder makes no lock.
  InstanceLock(const std::string& name, const std::string& folder);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another process holds the lock. When the lock file cannot be made at all (no
  // writable folder, or none that can be trusted), nobody can hold it either, and the program
  // starts unguarded.
  bool HeldElsewhere() const { return heldElsewhere_; }
  bool Acquired() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

// The folder for per-user locks: $XDG_RUNTIME_DIR when it is a folder, else PrivateLockFolder
// under /tmp. Empty when there is none to trust.
std::string InstanceLockFolder();

// "glomix-UID" under `parent`, made when missing. Since anyone may create names in a shared
// folder such as /tmp, a name that is already there is used only when it is a real folder (not a
// link) owned by this user that nobody else may write into; otherwise the result is empty.
std::string PrivateLockFolder(const std::string& parent);

}  // namespace glomix
