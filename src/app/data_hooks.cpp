// Start-up's entries into the data files, the game configuration and the user settings.
#include "app/form1.h"
#include "data/config_section.h"
#include "platform/user_folders.h"

namespace glomix {

void TForm1::OpenScriptArchives() { OpenScriptArchiveSet(GameFolder(), &Archives); }

void TForm1::ReadGameConfiguration() {
  ConfigProblems.clear();
  Config = ReadGameConfigurationFrom(Archives, &ConfigProblems);
}

void TForm1::ReadUserSettings() {
  // Never written through a link that leads out of the configuration folder.
  UserStore.Open(SettingsStorePath(Config.MAKER_REG, Config.GAME_ID), UserConfigFolder());
  GameClearStore.Open(SettingsStorePath(kGameClearKey, kGameClearSubkey), UserConfigFolder());
  Settings = ReadUserSettingsFrom(UserStore, Config, GameFolder(), host().ScreenWidth());
}

bool TForm1::OpenArchives() {
  CdFallbackCounts counts;
  counts.Gra = Config.GZD_GRA;
  counts.Gjp = Config.GZD_GJP;
  counts.Wav = Config.GZD_WAV;
  counts.Ogg = Config.GZD_OGG;
  counts.Se = Config.GZD_SE;
  counts.Anim = Config.GZD_ANIM;
  return OpenArchiveSet(GameFolder(), counts, Settings.CDDir, &Archives);
}

}  // namespace glomix
