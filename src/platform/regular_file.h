#pragma once
// Reading a file that stands where a source, a manifest or a log is expected. Opening never
// waits: a FIFO, a device or a socket at the path (also behind a link) is refused at once, where
// a plain open would block until some writer came, with no signal able to end the wait.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace glomix {

// The first `maxBytes` bytes of `file` (all of it by default) into `bytes`. False, with `error`
// saying why when given, when the path is missing, is no regular file, or cannot be read.
bool ReadRegularFile(const std::filesystem::path& file, std::string* bytes, std::string* error = nullptr,
                     size_t maxBytes = SIZE_MAX);

}  // namespace glomix
