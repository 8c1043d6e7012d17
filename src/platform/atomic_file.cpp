#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace glomix {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp";
constexpr size_t kTemporaryUniqueChars = 6;  // the XXXXXX of mkstemp

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         std::string* error, const std::function<void()>& beforeReplacing) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // mkstemp creates the file with O_EXCL, so nothing that already exists is opened.
  std::string temp = (folder / ("." + target.filename().string() + std::string(kTemporaryMark) +
                                 std::string(kTemporaryUniqueChars, 'X'))).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    if (error) *error = "cannot create a file in " + folder.string();
    return false;
  }
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok && beforeReplacing) beforeReplacing();
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    if (error) *error = "cannot write " + target.string();
    return false;
  }
  // Make the rename itself durable.
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return true;
}

bool KeepAside(const std::filesystem::path& file, std::filesystem::path* keptAs, std::string* error) {
  constexpr int kMostKept = 100;
  for (int n = 1; n <= kMostKept; ++n) {
    std::filesystem::path target = file;
    target += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
    int moved = ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL) {
      // A file system that cannot rename without replacing: look first, then rename.
      struct stat info {};
      if (::lstat(target.c_str(), &info) == 0) {
        errno = EEXIST;
      } else {
        moved = std::rename(file.c_str(), target.c_str());
      }
    }
    if (moved == 0) {
      if (keptAs) *keptAs = target;
      return true;
    }
    if (errno != EEXIST) break;
  }
  if (error) *error = "cannot keep " + file.string() + " beside it: " + std::strerror(errno);
  return false;
}

void RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view fileName)>& isOurs) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // ".NAME.tmpXXXXXX": the target's name lies between the leading dot and the mark.
    const std::string name = it->path().filename().string();
    const size_t suffix = kTemporaryMark.size() + kTemporaryUniqueChars;
    if (name.size() <= 1 + suffix || name[0] != '.' ||
        name.compare(name.size() - suffix, kTemporaryMark.size(), kTemporaryMark) != 0)
      continue;
    if (!isOurs(std::string_view(name).substr(1, name.size() - 1 - suffix))) continue;
    std::error_code statusError;
    if (!it->is_regular_file(statusError) || it->is_symlink(statusError)) continue;
    std::filesystem::remove(it->path(), statusError);
  }
}

}  // namespace glomix
