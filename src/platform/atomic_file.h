#pragma once
// Writing a whole file so that it is never seen half written and never written through whatever
// already stands at its path: the bytes go to a fresh temporary file created exclusively in the
// same folder, which is then renamed over the target. A symbolic link at the target is replaced
// by the new file; the file it pointed to is left alone.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace glomix {

// False, with `error` saying why when given, when the file could not be written; the target is
// then as it was. `beforeReplacing`, when given, runs once the new bytes are safely in the
// temporary file, just before the rename (the edit log rotates a source's backups there).
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         std::string* error = nullptr, const std::function<void()>& beforeReplacing = {});

// Moves `file` to the first free name of "NAME.damaged", "NAME.damaged-2", ... in its folder, never
// over anything that stands there, so that a file the program could not use is kept before a new
// one takes its place. False, with `error` saying why, when it could not be moved.
bool KeepAside(const std::filesystem::path& file, std::filesystem::path* keptAs, std::string* error = nullptr);

// Makes `target` a second name of the regular file `existing`, replacing whatever stood there in
// one step, so `target` is its old self until it is the other file; nothing is read or copied (a
// hard link made under a temporary name is renamed over it). Where the file system has no hard
// links the file is copied to the temporary name instead. False, with `error` saying why when
// given, when neither could be done; `target` is then as it was.
bool ReplaceWithLink(const std::filesystem::path& existing, const std::filesystem::path& target,
                     std::string* error = nullptr);

// A process killed between creating the temporary file and the rename leaves the temporary
// behind. This removes those left in `folder` by writes of the files whose names `isOurs`
// accepts; call it only where no other write of those files can be under way (the program
// holds its instance lock). Links and folders are left alone.
void RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view fileName)>& isOurs);

}  // namespace glomix
