#include "test_paths.h"

#include <stdlib.h>

namespace glomix::testing {

std::string GlomixBinary() { return GLOMIX_BINARY; }
std::string GmzBinary() { return GMZ_BINARY; }
std::string SourcePath(std::string_view relative) {
  return std::string(GLOMIX_SOURCE_DIR) + "/" + std::string(relative);
}
std::filesystem::path MakeTempFolder(std::string_view prefix) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / (std::string(prefix) + "XXXXXX")).string();
  if (ec || !mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace glomix::testing
