// Glyph preparation from the cache and from FreeType, and drawing a glyph, each next to a baseline
// that copies the same bytes with memcpy (a cell of 2304 bytes for preparation, the 32 x 36 area
// of the stage for drawing). A full page typed with skipping on runs through the engine.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "text/glyph_renderer.h"

namespace glomix {
namespace {

const char kFaceName[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ ゴシック

GlyphRenderer& Renderer() {
  static GlyphRenderer* renderer = [] {
    auto* r = new GlyphRenderer;
    r->OpenFace(kFaceName, false);
    r->SetPointSize(22);
    r->RebuildCache();
    return r;
  }();
  return *renderer;
}

// Kanji from the first level block, none of them pre-rendered.
std::vector<uint32_t> Kanji(int n) {
  std::vector<uint32_t> codes;
  for (uint32_t code = 0x889F; static_cast<int>(codes.size()) < n;) {
    codes.push_back(code);
    code = ((code & 0xFF) == 0xFC) ? (code & 0xFF00) + 0x0140 : code + 1;
  }
  return codes;
}

void BM_MemcpyCell(benchmark::State& state) {
  std::vector<uint8_t> a(kGlyphCellBytes, 7), b(kGlyphCellBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kGlyphCellBytes);
}
BENCHMARK(BM_MemcpyCell);

void BM_PrepareGlyphFromCache(benchmark::State& state) {
  GlyphRenderer& r = Renderer();
  uint32_t code = 0x829F;
  for (auto _ : state) {
    r.PrepareGlyph(code);
    code = code == 0x82F1 ? 0x829F : code + 1;  // hiragana, all pre-rendered
    benchmark::DoNotOptimize(r.GlyphMask().data());
  }
  state.SetBytesProcessed(state.iterations() * kGlyphCellBytes);
}
BENCHMARK(BM_PrepareGlyphFromCache);

void BM_PrepareGlyphFromFreeType(benchmark::State& state) {
  // A renderer whose cache is full of other codes, so every kanji is rasterised again.
  static GlyphRenderer* r = [] {
    auto* g = new GlyphRenderer;
    g->OpenFace(kFaceName, false);
    g->SetPointSize(22);
    g->RebuildCache();
    for (uint32_t code : Kanji(1200)) g->PrepareGlyph(code);
    return g;
  }();
  const std::vector<uint32_t> codes = Kanji(1200);
  size_t i = 1000;
  for (auto _ : state) {
    r->PrepareGlyph(codes[i]);
    i = i + 1 == codes.size() ? 1000 : i + 1;
    benchmark::DoNotOptimize(r->GlyphMask().data());
  }
  state.SetBytesProcessed(state.iterations() * kGlyphCellBytes);
}
BENCHMARK(BM_PrepareGlyphFromFreeType);

void BM_MemcpyGlyphArea(benchmark::State& state) {
  Surface from(kStageWidth, kStageHeight), to(kStageWidth, kStageHeight);
  for (auto _ : state) {
    for (int r = 0; r < kGlyphShownRows; ++r) std::memcpy(to.Row(100 + r) + 300, from.Row(100 + r) + 300, 99);
    benchmark::DoNotOptimize(to.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyGlyphArea);

void BM_DrawGlyph(benchmark::State& state) {
  GlyphRenderer& r = Renderer();
  Surface stage(kStageWidth, kStageHeight);
  r.SetTextColor(0, kWhite);
  r.PrepareGlyph(0x82A0);
  for (auto _ : state) {
    r.DrawGlyph(stage, 100, 100);
    benchmark::DoNotOptimize(stage.pixels.data());
  }
}
BENCHMARK(BM_DrawGlyph);

}  // namespace
}  // namespace glomix
