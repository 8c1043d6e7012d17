// Opening a gallery as the `viewer` command does, once its page pictures are decoded (a gallery
// opened again, or a view button pressed back and forth): reading its section of the view script,
// the page with plates and percentage, the stage and the window. The counter x_memcpy says how
// many memcpy's of the 800 x 600 stage it costs, measured in the same run.
#include <benchmark/benchmark.h>

#include "bench_util.h"
// The tests' fixture writers make the game; the demo folder they can also name is not used here.
#ifndef GLOMIX_BINARY
#define GLOMIX_BINARY ""
#endif
#include "stage_test_util.h"

namespace glomix {
namespace {

std::string ViewScript() {
  std::string view = ":VIEW_0\nM1:700,10,790,40\n}\n:VIEW_1\nTYPE:0\nGRA:PAGE_N,PAGE_L\nPLATE:PLATE\nPLATE2:PLATE2\n"
                     "SET:4\nTHM_SIZE:150,110\nPER_NUM:PERNUM\nPER_POS:40,500\nNEXT:600,500,700,560\n";
  for (int n = 1; n <= 20; ++n) view += std::to_string(n) + ":" + std::to_string(20 + (n - 1) % 5 * 155) + "," + std::to_string(20 + (n - 1) / 5 * 118) + "\n";
  view += "}\n";
  for (int page = 0; page < 4; ++page) {
    for (int n = 1; n <= 20; ++n) {
      view += std::to_string(n) + ":";
      for (int v = 0; v < 3; ++v) view += (v ? "," : "") + ("CG" + std::to_string(page * 100 + n * 3 + v));
      view += "\n";
    }
    view += "}\n";
  }
  return view;
}

void BM_OpenGallery(benchmark::State& state) {
  testing::TempFolder folder;
  testing::WriteScriptArchive(folder.path() / "gz_data.gmz", {{"main", "*sleep 100000\n"}, {"view", ViewScript()}});
  Surface page(800, 600);
  for (size_t i = 0; i < page.pixels.size(); ++i) page.pixels[i] = uint8_t(i * 7);
  testing::WritePictureArchive(folder.path() / "gz_gra.gmz",
                               {{"PAGE_N", page}, {"PAGE_L", page}, {"PLATE", testing::OpaqueSideBySide(150, 110, 0, 0, 200)},
                                {"PLATE2", testing::OpaqueSideBySide(150, 110, 0, 200, 0)},
                                {"PERNUM", testing::OpaqueSideBySide(16, 240, 250, 250, 250)}});
  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 form(host, folder.path());
  host.Attach(&form);
  form.FormCreate();
  host.Run(1);
  for (int bit = 0; bit < 4000; bit += 3) form.Banks.CG.Set(bit, true);
  form.Gallery.OpenView(form, "VIEW_1");  // the first opening decodes the pages
  const double start = bench::CpuSeconds();
  for (auto _ : state) {
    form.Gallery.OpenView(form, "VIEW_1");
    benchmark::DoNotOptimize(host.WindowImage().pixels.data());
  }
  const double perOpening = (bench::CpuSeconds() - start) / double(state.iterations());
  state.counters["x_memcpy"] = perOpening / bench::MemcpySeconds(size_t{kStageWidth} * kStageHeight * 3);
}
BENCHMARK(BM_OpenGallery)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glomix
