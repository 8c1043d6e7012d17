/*
 * Writes and replaces files without a reader ever seeing a half-done one. The new content goes to
 * a temporary file created exclusively beside the target, and that file is renamed over the
 * target. The folder is then synced so the rename survives a crash. WriteFileAtomically and
 * ReplaceWithLink share CreateTemporaryFor and RenameIntoPlace, and each unlinks its temporary on
 * failure, leaving the target as it was. KeepAside moves a file to a free ".damaged" name.
 * RemoveLeftoverTemporaries recognises the same temporary names to clear what an interrupted write
 * left.
 */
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

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  // A bare file name has an empty parent, so "." keeps the temporary and the folder sync in the
  // current folder.
  return folder.empty() ? "." : folder;
}

// A fresh temporary file beside `target`, created exclusively (mkstemp's O_EXCL opens nothing that
// already exists); -1 when none could be made.
int CreateTemporaryFor(const std::filesystem::path& target, std::string* temp) {
  *temp = (FolderOf(target) / ("." + target.filename().string() + std::string(kTemporaryMark) +
                               std::string(kTemporaryUniqueChars, 'X'))).string();
  // mkstemp rewrites the X's inside the string's buffer, so `temp` holds the real name afterwards;
  // "save.dat" gives ".save.dat.tmp" plus six unique characters.
  return ::mkstemp(temp->data());
}

// Puts the finished temporary file in the target's place and makes the rename itself durable.
bool RenameIntoPlace(const std::string& temp, const std::filesystem::path& target) {
  if (std::rename(temp.c_str(), target.c_str()) != 0) return false;
  // The rename has already happened, so failing to open or sync the folder still counts as
  // success.
  const int folderFd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         std::string* error, const std::function<void()>& beforeReplacing) {
  std::string temp;
  const int fd = CreateTemporaryFor(target, &temp);
  if (fd < 0) {
    if (error) *error = "cannot create a file in " + FolderOf(target).string();
    return false;
  }
  bool ok = true;
  // write may take only part of the buffer, so the loop resumes at `done`; a zero or negative
  // return ends it as a failure.
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // mkstemp creates the file readable by its owner only, so the mode is widened before the data is
  // forced to disk.
  ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  // close runs even after a failure so the descriptor is released, and its own error also fails
  // the write.
  ok = ::close(fd) == 0 && ok;
  // The hook runs only once the bytes are durable, so a failed write never triggers it.
  if (ok && beforeReplacing) beforeReplacing();
  if (ok) ok = RenameIntoPlace(temp, target);
  if (!ok) {
    ::unlink(temp.c_str());
    if (error) *error = "cannot write " + target.string();
    return false;
  }
  return true;
}

bool ReplaceWithLink(const std::filesystem::path& existing, const std::filesystem::path& target,
                     std::string* error) {
  std::string temp;
  const int fd = CreateTemporaryFor(target, &temp);
  if (fd < 0) {
    if (error) *error = "cannot create a file in " + FolderOf(target).string();
    return false;
  }
  ::close(fd);
  // The name is ours now; the link takes it over (link() never replaces a file).
  ::unlink(temp.c_str());
  bool ok = ::link(existing.c_str(), temp.c_str()) == 0;
  // ENOENT means `existing` is missing, so copying is pointless; other errors, such as no hard
  // links, fall back to a copy.
  if (!ok && errno != ENOENT) {
    std::error_code ec;
    ok = std::filesystem::copy_file(existing, temp, ec);
  }
  if (ok) ok = RenameIntoPlace(temp, target);
  if (!ok) {
    ::unlink(temp.c_str());
    if (error) *error = "cannot replace " + target.string() + " with " + existing.string();
    return false;
  }
  return true;
}

bool KeepAside(const std::filesystem::path& file, std::filesystem::path* keptAs, std::string* error) {
  constexpr int kMostKept = 100;
  for (int n = 1; n <= kMostKept; ++n) {
    std::filesystem::path target = file;
    target += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
    // RENAME_NOREPLACE fails with EEXIST when the name is taken, and the loop moves on:
    // "x.damaged", then "x.damaged-2", up to "x.damaged-100".
    int moved = ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL) {
      // A file system that cannot rename without replacing: look first, then rename.
      struct stat info {};
      if (::lstat(target.c_str(), &info) == 0) {
        // Setting EEXIST makes a taken name behave as it does after a refused renameat2.
        errno = EEXIST;
      } else {
        moved = std::rename(file.c_str(), target.c_str());
      }
    }
    if (moved == 0) {
      if (keptAs) *keptAs = target;
      return true;
    }
    // Any error other than a taken name ends the search.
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
    // ".save.dat.tmpAbc123" is 19 characters with a 10-character suffix, so the name between the
    // dot and ".tmp" is 8 characters: "save.dat".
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
