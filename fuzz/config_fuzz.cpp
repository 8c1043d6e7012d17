// The "_config" section from arbitrary bytes (as the table reader sees it after negation), and
// the path components made from its MAKER_REG and GAME_ID values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/game_config.h"
#include "data/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  glomix::GameConfig config;
  std::vector<std::string> problems;
  glomix::ParseConfigSection(image, &config, &problems);

  for (std::string_view name : {std::string_view(config.MAKER_REG), std::string_view(config.GAME_ID), image}) {
    const std::string component = glomix::SafePathComponent(name);
    if (component.empty() || component == "." || component == ".." ||
        component.find('/') != std::string::npos || component.find('\0') != std::string::npos)
      std::abort();
  }
  return 0;
}
