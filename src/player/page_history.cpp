// The last fifty finished pages, kept for the page review and saved with each game. A page
// that waits at a line wait is kept provisionally (S039 = 1): the page's end replaces it.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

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
  std::copy(TextWindow.PageText.begin(), TextWindow.PageText.end(), p.Text.begin() + i * kPageTextBytes);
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

namespace glomix {
namespace {

int RingIndex(int32_t n) { return ((n % kPageSnapshotCount) + kPageSnapshotCount) % kPageSnapshotCount; }

// The kept page's stage, split at its first comma: the background, then the sprite set.
std::pair<std::string, std::string> SnapshotStage(const PageSnapshots& p, int i) {
  const char* text = p.StageText.data() + i * kSnapshotStageTextSize;
  const std::string stage(text, strnlen(text, kSnapshotStageTextSize));
  const size_t comma = stage.find(',');
  if (comma == std::string::npos) return {stage, std::string()};
  return {stage.substr(0, comma), stage.substr(comma + 1)};
}

}  // namespace

// ---- Page review: earlier pages shown again one by one, each with its scene, its text in
// yellow and its first voice.

void TForm1::OpenPageReview() {
  const PageSnapshots& p = Saves.Pages;
  if (Banks.S(28) == 0 || State.ScreenMode == Screen::PageReview) return;
  if (int64_t{p.Count} + Banks.S(39) < 2) return;  // no earlier page yet
  Review.LayoutAtOpening = Banks.S(160);
  Review.SpritesAtOpening = Stage.SpriteSetText;
  for (int k = 0; k < 20; ++k) Review.SpritePlacesAtOpening[k] = Banks.S(80 + k);
  State.MenuLock = 1;
  RefreshMenus();
  Review.Depth = 2;
  State.ScreenMode = Screen::PageReview;
  ShowReviewPage();
}

void TForm1::PageReviewBack() {
  if (State.ScreenMode != Screen::PageReview) return;
  if (Review.Depth >= kPageSnapshotCount || int64_t{Saves.Pages.Count} + Banks.S(39) - Review.Depth <= 0) return;
  ++Review.Depth;
  ShowReviewPage();
}

void TForm1::PageReviewForward() {
  if (State.ScreenMode != Screen::PageReview) return;
  if (--Review.Depth <= 1) return ClosePageReview();
  ShowReviewPage();
}

// The sprite layouts' places (S080-S099) as the kept page `i` had them.
void TForm1::RestoreSpritePlaces(int i) {
  const PageSnapshots& p = Saves.Pages;
  for (int k = 0; k < 10; ++k) {
    Banks.S(80 + k) = p.S080[i * 10 + k];
    Banks.S(90 + k) = p.S090[i * 10 + k];
  }
}

void TForm1::ShowReviewPage() {
  const PageSnapshots& p = Saves.Pages;
  const int i = RingIndex(p.Count + Banks.S(39) - Review.Depth);
  RestoreSpritePlaces(i);
  const auto [background, sprites] = SnapshotStage(p, i);
  if (!background.empty()) SetBackground(background);
  LoadSpriteSet(sprites);
  ComposeScene();
  InvalidateWindowImage();
  Banks.S(160) = p.NovelLayout[i];
  if (Banks.S(160) == 0) CopyOverlapping(SceneSurface, StageSurface);
  ComposeWindowImage();

  // The page as it was, every character in yellow, drawn as a redraw of the page draws it.
  TextWindowState& w = TextWindow;
  const auto pageText = w.PageText, pageColors = w.PageColors;
  const uint8_t pageEmpty = w.PageEmpty, shown = State.TextWindowShown;
  std::copy_n(p.Text.begin() + i * kPageTextBytes, kPageTextBytes, w.PageText.begin());
  w.PageColors.fill(4);
  w.PageEmpty = 0;
  State.TextWindowShown = 1;
  RedrawTextWindow();
  w.PageText = pageText;
  w.PageColors = pageColors;
  w.PageEmpty = pageEmpty;
  State.TextWindowShown = shown;
  Glyphs.SetTextColor(0, DefaultTextColor());

  const char* voices = p.VoiceNames.data() + i * kSnapshotVoiceNamesSize;
  const std::string firstVoice(voices, strnlen(voices, kSnapshotVoiceNamesSize));
  if (const std::string name = firstVoice.substr(0, firstVoice.find(' ')); !name.empty()) PlayVoice(name);
  host_.Present(StageSurface, StageSurface.Bounds());
}

void TForm1::ClosePageReview() {
  if (State.ScreenMode != Screen::PageReview) return;
  Glyphs.SetTextColor(0, DefaultTextColor());
  Banks.S(60) = 0;
  // Back to the stage as it stood when the review opened, not as the newest kept page had it.
  for (int k = 0; k < 20; ++k) Banks.S(80 + k) = Review.SpritePlacesAtOpening[k];
  Stage.SpriteSetText = Review.SpritesAtOpening;
  Banks.S(160) = Review.LayoutAtOpening;
  State.ScreenMode = Screen::Play;
  RestoreStage(1);
  State.MenuLock = 0;
  RefreshMenus();
}

}  // namespace glomix
