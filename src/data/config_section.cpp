/*
 * Fetches the "_config" entry from the script archives as bytes and parses it into a fresh
 * GameConfig. When the entry is missing, every key keeps its default and no problem is recorded.
 */
#include "data/config_section.h"

namespace glomix {

bool LoadConfigSectionImage(const ArchiveSet& archives, std::string* image) {
  image->clear();
  std::vector<uint8_t> bytes;
  if (!ReadScriptEntryByName(archives, kConfigSectionName, &bytes)) return false;
  image->assign(bytes.begin(), bytes.end());
  return true;
}

GameConfig ReadGameConfigurationFrom(const ArchiveSet& archives, std::vector<std::string>* problems) {
  GameConfig config;
  std::string image;
  if (LoadConfigSectionImage(archives, &image)) ParseConfigSection(image, &config, problems);
  return config;
}

}  // namespace glomix
