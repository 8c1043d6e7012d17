// Start-up's entries into the data files, the game configuration and the user settings.
#include "app/form1.h"
#include "data/config_section.h"
#include "platform/user_folders.h"

namespace glomix {

// What each archive holds bounds its entries: a script fills at most its buffer, a picture is at
// most the largest the decoders take at four bytes a pixel, and a sound (an animation's too) at most
// an hour of CD-quality sound unpacked. An index that claims more is refused before anything is
// read, and the player is told which archive and entry: a game whose other data is whole plays on.
void TForm1::LimitArchiveEntries() {
  constexpr int64_t kLongestSound = int64_t{3600} * 44100 * 4;
  const std::function<void(const std::string&)> report = [this](const std::string& why) { ReportDataProblem(why); };
  auto limit = [&](ArchiveIndex& index, int64_t longest, const char* kind) {
    index.LongestEntry = longest;
    index.EntryKind = kind;
    index.EntryRefused = report;
  };
  limit(Archives.Data, kScriptBufferSize, "a script");
  limit(Archives.Data2, kScriptBufferSize, "a script");
  for (ArchiveIndex& index : Archives.Gra) limit(index, static_cast<int64_t>(kMaxPicturePixels) * 4, "a picture");
  limit(Archives.Gjp, static_cast<int64_t>(kMaxPicturePixels) * 4, "a picture");
  for (ArchiveIndex& index : Archives.Wav) limit(index, kLongestSound, "a sound");
  for (ArchiveIndex& index : Archives.Se) limit(index, kLongestSound, "a sound");
  for (ArchiveIndex& index : Archives.Ogg) limit(index, kLongestSound, "a sound");
  limit(Archives.Bgm, kLongestSound, "a sound");
  for (ArchiveIndex& index : Archives.Anim) limit(index, kLongestSound, "an animation");
}

// Once for each problem a run: a picture or a sound is looked up again and again.
void TForm1::ReportDataProblem(const std::string& why) {
  if (!reportedDataProblems_.insert(why).second) return;
  host_.ShowMessage(std::string(kDataProblemText) + "\n" + why, kErrorCaption, MessageIcon::Warning,
                    MessageButtons::Ok);
}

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
