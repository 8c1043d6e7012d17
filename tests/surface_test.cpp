// Surfaces take their memory zeroed from the system instead of writing zeros: whatever was drawn
// before, a resized surface is black.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/surface.h"

namespace glomix::testing {
namespace {

bool AllBlack(const Surface& s) {
  return std::all_of(s.pixels.begin(), s.pixels.end(), [](uint8_t b) { return b == 0; });
}

TEST(SurfaceTest, ResizeGivesABlackSurfaceWhateverWasDrawnBefore) {
  struct Step {
    int w, h;
  };
  struct Case {
    const char* what;
    std::vector<Step> sizes;  // drawn on in white after each resize but the last
  };
  const Case cases[] = {
      {"new", {{800, 600}}},
      {"the same size again", {{800, 600}, {800, 600}}},
      {"smaller", {{800, 600}, {200, 600}}},
      {"smaller and back", {{800, 600}, {20, 10}, {800, 600}}},
      {"small sizes (memory that may come back reused)", {{3, 3}, {2, 2}, {3, 3}, {4, 1}}},
      {"empty and back", {{16, 16}, {0, 0}, {16, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      s.Resize(c.sizes[i].w, c.sizes[i].h);
      ASSERT_EQ(s.pixels.size(), size_t(c.sizes[i].w) * c.sizes[i].h * 3);
      ASSERT_TRUE(AllBlack(s)) << "after resize " << i;
      s.Fill(255, 255, 255);
    }
  }
}

}  // namespace
}  // namespace glomix::testing
