// Opening the extras' screens again as the engine runs them on the headless host, as a ratio
// against one memcpy of the stage (800 x 600 x 3 bytes): the flowchart's whole opening (its
// pictures, the rows and titles drawn, the stage shown), the map's and the plug board's
// composition before their cross-fade and roll, the recollection's opening (frame, list, slot
// panel), and the text scroll and staff roll up to their first frame. The fades and rolls that
// follow are transitions, measured in transition_bench. The gallery is in gallery_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "archive_writer.h"
#include "bench_util.h"
#include "gfx/picture_encoder.h"
#include "platform/headless/headless_host.h"

namespace glomix {
namespace {

const size_t kStageBytes = static_cast<size_t>(kStageWidth) * kStageHeight * 3;

Surface Picture(int w, int h, uint8_t tint) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      p[0] = uint8_t(tint + x / 4), p[1] = uint8_t(y / 3), p[2] = y >= h / 2 ? 255 : tint;
    }
  return s;
}

// A game folder with a flowchart of two chapters and a map of three places, and their pictures.
class ExtrasGame {
 public:
  ExtrasGame() {
    char pattern[] = "/tmp/glomix-bench-XXXXXX";
    folder_ = mkdtemp(pattern);
    std::vector<gmz::ArchiveEntry> scripts;
    for (auto [name, text] : {std::pair<std::string, std::string>{"MAIN", ""},
                              {"SELTREE", "Chapter,1,A\n Branch,2,A\n Branch,3,B\nEvening,4,C\nEND\nALLEND\n"},
                              {"MAPCTRL", "1,300,100,100,A\n2,301,300,100,B\n3,302,500,100,C\n:END\n"},
                              {"SYS_FLASHBAK", ":SETTING\npage1\n:page1\n*Chapter\nFirst,scene1\nSecond,scene2\nThird,scene3\n:END\n"},
                              {"SROLL", "Director\nA. Person\n\nMusic\nB. Person\n}\n"},
                              {"ROLL1", "*GRA ROLLPIC,0\nProducer\nC. Person\n*PUT 0\n"}}) {
      gmz::Bytes body;
      for (char c : text) body.push_back(static_cast<uint8_t>(-static_cast<uint8_t>(c == '\n' ? '\0' : c)));
      scripts.push_back({name, body});
    }
    Write(folder_ / "gz_data.gmz", scripts);
    std::vector<gmz::ArchiveEntry> pictures;
    auto add = [&](const std::string& name, const Surface& s) { pictures.push_back({name, EncodeCompressedPictureWithStages(s, 0)}); };
    add("TREE_BASE", Picture(800, 592, 20));
    add("TREELV1", Picture(260, 80, 40));
    for (const char* row : {"TREE1A", "TREE1B", "TREE2A", "TREE2B", "TREE3A", "TREE3B"}) add(row, Picture(330, 88, 60));
    add("MAP_BASE1", Picture(800, 600, 80));
    for (int i = 1; i <= 3; ++i) {
      add("MPI" + std::to_string(i) + "1", Picture(144, 72, 100));
      add("MPI" + std::to_string(i) + "2", Picture(144, 72, 140));
    }
    add("MAP_ACT", Picture(40, 20, 200));
    add("DAY01", Picture(120, 80, 220));
    add("SS_KAISO", Picture(800, 600, 30));
    add("SS_KAISO2", Picture(800, 600, 90));
    add("SS_KAISO_P", Picture(56, 116, 120));
    for (const char* plug : {"PLUG_0", "PLUG_1", "PLUG_2"}) add(plug, Picture(800, 600, 160));
    add("PLUG_EXP", Picture(616, 28 * 23, 180));
    add("ROLLPIC", Picture(800, 600, 240));
    Write(folder_ / "gz_gra.gmz", pictures);
    form_ = std::make_unique<TForm1>(host_, folder_);
    host_.SetEchoMessages(false);
    host_.Attach(form_.get());
    form_->FormCreate();
    form_->Banks.S(300) = form_->Banks.S(301) = form_->Banks.S(302) = 1;
    form_->Banks.S(4) = 1;
    for (int item = 119; item <= 140; item += 2) form_->Banks.S(item) = 1;
    for (int scene : {1, 2, 3, 4}) form_->Banks.R.Set(scene, true);
  }
  ~ExtrasGame() {
    form_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  TForm1& form() { return *form_; }

 private:
  static void Write(const std::filesystem::path& file, const std::vector<gmz::ArchiveEntry>& entries) {
    gmz::Bytes bytes;
    std::string error;
    if (gmz::BuildArchiveBytes(gmz::LayoutForArchive(file), entries, &bytes, &error)) {
      gmz::WriteFileAtomically(file, bytes, &error);
    }
  }
  std::filesystem::path folder_;
  HeadlessHost host_;
  std::unique_ptr<TForm1> form_;
};

void ReportRatio(benchmark::State& state, double seconds) {
  static const double memcpySeconds = bench::MemcpySeconds(kStageBytes);
  state.counters["x_memcpy"] = seconds / std::max(1, int(state.iterations())) / memcpySeconds;
}

void BM_OpenFlowchart(benchmark::State& state) {
  ExtrasGame game;
  TForm1& form = game.form();
  const double start = bench::CpuSeconds();
  for (auto _ : state) {
    form.FlowchartScreen.Open(form, 0);
    form.FlowchartScreen.ClosePictures(form);
  }
  ReportRatio(state, bench::CpuSeconds() - start);
}
BENCHMARK(BM_OpenFlowchart)->Unit(benchmark::kMicrosecond);

void BM_ComposeMap(benchmark::State& state) {
  ExtrasGame game;
  TForm1& form = game.form();
  const double start = bench::CpuSeconds();
  for (auto _ : state) form.MapView.Compose(form);
  ReportRatio(state, bench::CpuSeconds() - start);
}
BENCHMARK(BM_ComposeMap)->Unit(benchmark::kMicrosecond);

void BM_ComposePlugBoard(benchmark::State& state) {
  ExtrasGame game;
  TForm1& form = game.form();
  const double start = bench::CpuSeconds();
  for (auto _ : state) form.PlugBoardScreen.Compose(form);
  ReportRatio(state, bench::CpuSeconds() - start);
}
BENCHMARK(BM_ComposePlugBoard)->Unit(benchmark::kMicrosecond);

void BM_OpenRecollection(benchmark::State& state) {
  ExtrasGame game;
  TForm1& form = game.form();
  const double start = bench::CpuSeconds();
  for (auto _ : state) {
    form.Recollection.Open(form);
    form.Recollection.Close(form);
  }
  ReportRatio(state, bench::CpuSeconds() - start);
}
BENCHMARK(BM_OpenRecollection)->Unit(benchmark::kMicrosecond);

// Both end after their first frame: the scroll's text is shorter than its stopping distance, and
// the roll shows a picture and one block without waiting.
void BM_PlayTextScroll(benchmark::State& state) {
  ExtrasGame game;
  TForm1& form = game.form();
  const double start = bench::CpuSeconds();
  for (auto _ : state) form.TextScrollScreen.Play(form);
  ReportRatio(state, bench::CpuSeconds() - start);
}
BENCHMARK(BM_PlayTextScroll)->Unit(benchmark::kMicrosecond);

void BM_PlayStaffRoll(benchmark::State& state) {
  ExtrasGame game;
  TForm1& form = game.form();
  const double start = bench::CpuSeconds();
  for (auto _ : state) form.StaffRollScreen.Play(form, "roll1");
  ReportRatio(state, bench::CpuSeconds() - start);
}
BENCHMARK(BM_PlayStaffRoll)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glomix
