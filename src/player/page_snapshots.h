#pragma once
// The last fifty pages, kept for reviewing earlier pages and saved with each game: the page text,
// the variables that shaped it, the stage and the page's voices.
#include <array>
#include <cstdint>

#include "text/message_window.h"

namespace glomix {

constexpr int kPageSnapshotCount = 50;
constexpr int kSnapshotStageTextSize = 128;
constexpr int kSnapshotVoiceNamesSize = 256;

struct PageSnapshots {
  std::array<uint8_t, kPageSnapshotCount * kPageTextBytes> Text{};  // the page buffer's text
  std::array<int32_t, kPageSnapshotCount> S023{};
  std::array<int32_t, kPageSnapshotCount * 10> S080{};  // S080-S089 per page
  std::array<int32_t, kPageSnapshotCount * 10> S090{};  // S090-S099 per page
  std::array<char, kPageSnapshotCount * kSnapshotStageTextSize> StageText{};  // "background,sprites"
  std::array<char, kPageSnapshotCount * kSnapshotVoiceNamesSize> VoiceNames{};
  std::array<int32_t, kPageSnapshotCount> NovelLayout{};  // S160 per page
  // Pages taken over the whole play: the newest is at (Count + S039 - 1) % 50, since a provisional
  // page (a line wait, S039 = 1) stands at Count % 50 until the page ends and replaces it.
  int32_t Count = 0;
};

}  // namespace glomix
