// The packed demo game explored route by route in virtual time: nothing missing on any route, the
// engine's interface sounds all present, every route reaching the title through the ending its menu
// case picks, one route per pair of menu case and click map area, and golden frames of the window
// at fixed times per route.
//
// The golden frames live in tests/golden/demo_routes.txt as hashes. To rewrite them after a
// deliberate change (to the demo or to drawing), run
//   GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='DemoRoutes*'
// and, to look at the frames, add GLOMIX_GOLDEN_PNG_DIR=/some/folder.
#include "test_paths.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "gfx/png_file.h"
#include "platform/headless/route_explorer.h"
#include "golden_frames.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/demo_routes.txt");
// Early text, mid-way, around the menu and the click map, and three points of each ending, the
// first while the line that follows the click map is typed (the choices come late; the shortest
// route reaches the title after 37 s).
const std::vector<uint32_t> kShotTimesMs = {4000, 20000, 27000, 29000, 30750, 33000, 35000};

// games/demo/scripts: main.S offers two menu cases (the third is hidden by its condition) and
// extra.S a click map with two areas. The first case ends in end_open, the second in end_talk.
constexpr int kMenuCasesOffered = 2;
constexpr int kClickMapAreas = 2;
constexpr int kSelect = 1, kClickMap = 4;

class DemoRoutesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TempFolder settings;
    ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", settings.path().string());
    const auto demo = DemoFolder();
    ASSERT_TRUE(std::filesystem::exists(demo / "gz_data.gmz")) << demo;
    ExploreOptions options;
    options.snapshotTimesMs = kShotTimesMs;
    result_ = new ExploreResult(ExploreRoutes(demo, options));
  }
  static void TearDownTestSuite() {
    delete result_;
    result_ = nullptr;
  }
  static const ExploreResult& Result() { return *result_; }

 private:
  static ExploreResult* result_;
};
ExploreResult* DemoRoutesTest::result_ = nullptr;

std::string Picks(const ExploredRoute& route) {
  std::string picks;
  for (const TakenChoice& c : route.choices) picks += (picks.empty() ? "" : ",") + std::to_string(c.number);
  return picks;
}

TEST_F(DemoRoutesTest, EveryRouteReachesTheTitleThroughItsEndingWithNothingMissing) {
  const ExploreResult& result = Result();
  const std::string report = FormatRoutesText(result);
  EXPECT_TRUE(result.missingInterfaceSounds.empty()) << report;
  EXPECT_EQ(result.unexplored, 0u) << report;
  for (const ExploredRoute& route : result.routes) {
    ASSERT_FALSE(route.choices.empty()) << report;
    const std::string ending = route.choices[0].number == 1 ? "end_open" : "end_talk";
    const std::vector<std::string> scripts = {"main", "extra", "main", ending, "STITLE"};
    EXPECT_EQ(route.end, RouteEnd::Title) << "route " << Picks(route) << "\n" << report;
    EXPECT_EQ(route.scripts, scripts) << "route " << Picks(route) << "\n" << report;
    EXPECT_TRUE(route.problems.empty()) << "route " << Picks(route) << "\n" << report;
  }
}

TEST_F(DemoRoutesTest, OneRoutePerMenuCaseAndClickMapArea) {
  const ExploreResult& result = Result();
  ASSERT_EQ(result.routes.size(), size_t{kMenuCasesOffered * kClickMapAreas}) << FormatRoutesText(result);
  std::set<std::pair<int, int>> pairs;
  for (const ExploredRoute& route : result.routes) {
    ASSERT_EQ(route.choices.size(), 2u) << Picks(route);
    const TakenChoice& menu = route.choices[0];
    const TakenChoice& map = route.choices[1];
    EXPECT_EQ(menu.kind, kSelect);
    EXPECT_EQ(menu.count, kMenuCasesOffered);
    EXPECT_EQ(map.kind, kClickMap);
    EXPECT_EQ(map.count, kClickMapAreas);
    pairs.insert({menu.number, map.number});
  }
  // Each pair once: every menu branch meets every area.
  EXPECT_EQ(pairs.size(), result.routes.size());
  // The menu, then the click map in a state of its own after each menu case (the case is kept in
  // a variable); no two choices come up in the same state, so each route is one path.
  EXPECT_EQ(result.states, size_t{1 + kMenuCasesOffered});
  EXPECT_EQ(result.merged, 0u);
  EXPECT_EQ(result.routeCount, result.routes.size());
}

TEST_F(DemoRoutesTest, WindowMatchesItsGoldenFramesOnEveryRoute) {
  const ExploreResult& result = Result();
  const std::string pngDir = GoldenFrames::PictureFolder();
  GoldenFrames golden(kGoldenFile,
                      "# the cases taken on a route, its end in virtual ms, then time:hash of the window at fixed\n"
                      "# virtual times (FNV-1a 64 of the BGR bytes). Rewritten by DemoRoutesTest with GLOMIX_UPDATE_GOLDEN=1.\n");
  for (const ExploredRoute& route : result.routes) {
    ASSERT_EQ(route.snapshots.size(), kShotTimesMs.size()) << "route " << Picks(route) << " ended early";
    std::ostringstream line;
    line << Picks(route) << " " << route.endTimeMs;
    for (size_t i = 0; i < kShotTimesMs.size(); ++i) {
      line << " " << kShotTimesMs[i] << ":" << std::hex << HashSurface(route.snapshots[i]) << std::dec;
      if (!pngDir.empty()) {
        WritePng(pngDir + "/route" + Picks(route) + "_" + std::to_string(kShotTimesMs[i]) + ".png",
                 route.snapshots[i]);
      }
    }
    golden.AddLine(Picks(route), line.str());
  }
  ASSERT_FALSE(result.routes.empty());
  golden.Check();
}

}  // namespace
}  // namespace glomix::testing
