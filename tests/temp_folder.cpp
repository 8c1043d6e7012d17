// The scratch folders of tests and benchmarks; apart from test_paths.cpp because the benchmarks
// share the harness but not the build's paths.
#include <stdlib.h>

#include "test_paths.h"

namespace glomix::testing {

std::filesystem::path MakeTempFolder(std::string_view prefix) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / (std::string(prefix) + "XXXXXX")).string();
  if (ec || !mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace glomix::testing
