// Typing a page of proportional text (`PROPORTIONAL:1`: every character measured and kerned,
// words measured before they start) against the same page in cells, through the message
// window's PlaceChar with drawing. The proportional benchmark reports the ratio to the cell
// page measured in the same run ("vs_cells"; the goal is at most 2).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/form1.h"
#include "bench_util.h"
#include "platform/headless/headless_host.h"

namespace {

using namespace glomix;

const char kPage[] =
    "The quick brown fox jumps over the lazy dog. AVATAR Typography: Wolfgang waves to Valerie. "
    "Tomorrow they travel to Vienna by the early train, and every word of this line is measured "
    "before it is typed, kerned against the letter before it, and wrapped between words only. "
    "Pack my box with five dozen liquor jugs; how vexingly quick daft zebras jump!";

// The message window of a game with the given layout, typing without a script around it.
class Typist : public TForm1 {
 public:
  Typist(HeadlessHost& host, bool proportional) : TForm1(host, "/nonexistent") {
    Config.TX2_OFS_X = 60, Config.TX2_OFS_Y = 40, Config.TX2_PITCH_X = 12, Config.TX2_PITCH_Y = 36;
    Config.MOJI_MAX2_X = 56, Config.MOJI_MAX2_Y = 14;
    Config.WORD_WRAP = 1;
    Config.PROPORTIONAL = proportional ? 1 : 0;
    Banks.S(160) = 1;  // the novel layout
    Glyphs.OpenFace("IPAPGothic", false);
    Config.FONT_SIZE = 22;
    Glyphs.SetPointSize(22);
    Glyphs.SetLetterFaces(proportional ? GlyphRenderer::LetterFaces::Proportional : GlyphRenderer::LetterFaces::GameFace);  // as the game's text font is set up
    Glyphs.RebuildCache();
    StageSurface.Resize(kStageWidth, kStageHeight);
    State.TextWindowShown = 1;
  }

  // Types the page one character at a time, as the script does, with the rest of the line ahead.
  void TypePage() {
    ClearPage();
    const size_t n = sizeof kPage - 1;
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(Script.LineBuffer.data(), kPage + i + 1, n - i);  // with its NUL
      Script.LinePos = 0;
      PlaceChar(reinterpret_cast<const uint8_t*>(kPage + i), 1);
    }
  }
};

// Processor time of typing `b`'s page over `a`'s, pages taken in turn so that both see the same
// load on a shared machine.
double PageCostRatio(Typist& a, Typist& b, int rounds) {
  double aSeconds = 0, bSeconds = 0;
  for (int i = 0; i < rounds; ++i) {
    double start = bench::CpuSeconds();
    a.TypePage();
    aSeconds += bench::CpuSeconds() - start;
    start = bench::CpuSeconds();
    b.TypePage();
    bSeconds += bench::CpuSeconds() - start;
  }
  return bSeconds / aSeconds;
}

void BM_TypePageInCells(benchmark::State& state) {
  HeadlessHost host;
  host.SetEchoMessages(false);
  Typist typist(host, false);
  for (auto _ : state) typist.TypePage();
  state.SetItemsProcessed(state.iterations() * int64_t{sizeof kPage - 1});
}
BENCHMARK(BM_TypePageInCells)->Unit(benchmark::kMicrosecond);

void BM_TypePageProportional(benchmark::State& state) {
  HeadlessHost host;
  host.SetEchoMessages(false);
  Typist cells(host, false), proportional(host, true);
  cells.TypePage(), proportional.TypePage();  // warm the caches of both
  for (auto _ : state) proportional.TypePage();
  state.SetItemsProcessed(state.iterations() * int64_t{sizeof kPage - 1});
  state.counters["vs_cells"] = PageCostRatio(cells, proportional, 200);
}
BENCHMARK(BM_TypePageProportional)->Unit(benchmark::kMicrosecond);

}  // namespace
