// The last fifty finished pages, kept for the page review and saved with each game. A page
// that waits at a line wait is kept provisionally (S039 = 1): the page's end replaces it.
#include <algorithm>
#include <cstring>

#include "app/form1.h"

namespace glomix {

void TForm1::ClearPageHistory() {
  Saves.Pages = PageSnapshots{};
  Banks.S(39) = 0;
}

void TForm1::TakePageSnapshot() { StorePageSnapshot(false); }

void TForm1::StorePageSnapshot(bool provisional) {
  PageSnapshots& p = Saves.Pages;
  const int i = p.Count % kPageSnapshotCount;
  std::memcpy(p.Text.data() + i * 2000, TextWindow.PageText.data(), std::min<size_t>(2000, TextWindow.PageText.size()));
  p.S023[i] = Banks.S(23);
  const std::string stage = (Stage.BackgroundName + "," + Stage.SpriteSetText).substr(0, kSnapshotStageTextSize - 1);
  char* stageText = p.StageText.data() + i * kSnapshotStageTextSize;
  std::memset(stageText, 0, kSnapshotStageTextSize);
  std::memcpy(stageText, stage.data(), stage.size());
  p.NovelLayout[i] = Banks.S(160);
  for (int k = 0; k < 10; ++k) {
    p.S080[i * 10 + k] = Banks.S(80 + k);
    p.S090[i * 10 + k] = Banks.S(90 + k);
  }
  const std::string voices = Script.PageVoiceNames.substr(0, kSnapshotVoiceNamesSize - 1);
  char* voiceText = p.VoiceNames.data() + i * kSnapshotVoiceNamesSize;
  std::memset(voiceText, 0, kSnapshotVoiceNamesSize);
  std::memcpy(voiceText, voices.data(), voices.size());
  Script.PageVoiceNames.clear();
  // A provisional page stays where it is until the page's end takes its place.
  Banks.S(39) = provisional ? 1 : 0;
  if (!provisional && p.Count < INT32_MAX) ++p.Count;
}

}  // namespace glomix
