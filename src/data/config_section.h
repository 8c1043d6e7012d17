#pragma once
// Loading the "_config" section from the script archives. A stand-in for the script loader's
// table buffer (LoadScript(..., 2) and ReadTableLine): once that exists, ReadGameConfiguration can
// load the section through it and keep using ParseConfigSection.
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/game_config.h"

namespace glomix {

inline constexpr const char* kConfigSectionName = "_config";

// The section's lines as the table reader walks them (negation undone); false when neither
// script archive holds the section.
bool LoadConfigSectionImage(const ArchiveSet& archives, std::string* image);

// A fresh configuration read from the archives: every key 0 or empty, then the section applied.
GameConfig ReadGameConfigurationFrom(const ArchiveSet& archives, std::vector<std::string>* problems = nullptr);

}  // namespace glomix
