/*
 * Returns the build's program paths and source-tree file paths from macros compiled into this file
 * alone.
 */
#include "test_paths.h"

namespace glomix::testing {

std::string GlomixBinary() { return GLOMIX_BINARY; }
std::string GmzBinary() { return GMZ_BINARY; }
std::string SourcePath(std::string_view relative) {
  return std::string(GLOMIX_SOURCE_DIR) + "/" + std::string(relative);
}

}  // namespace glomix::testing
