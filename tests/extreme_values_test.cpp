// Values at the ends of the integer range, from the game's configuration, a script or the system
// data: layout keys are brought onto the stage when read, counts stop at their largest value,
// and positions far off the stage draw nothing. A build with GLOMIX_SANITIZE=ON runs these with
// the undefined-behaviour checks, which is where an overflow shows.
#include <climits>

#include "data/game_config.h"
#include "scripted_game.h"

namespace glomix::testing {
namespace {

TEST(ExtremeValuesTest, LayoutKeysAreBroughtOntoTheStageWhenRead) {
  GameConfig c;
  for (const char* line : {"CFG_WM_WIN:-2147483648,-7,2147483647,99999", "CFG_VOL_BAR:2147483647,-2147483648",
                           "CFG_VOL1:900,700", "CFG_RIGHT_CLICK:60,25,-1,2147483647,50,50",
                           "LOG_WINDOW:40,60,2147483647,2147483647", "LOG_LINES:2147483647",
                           "LOG_PITCH:-2147483648", "LOG_FONTSIZE:2147483647", "PANEL_BASE:-20,900"}) {
    ApplyConfigLine(line, &c, nullptr);
  }
  // Odd places are vertical (up to 600), even ones horizontal (up to 800).
  EXPECT_EQ(c.CFG_WM_WIN, (std::array<int32_t, 4>{0, 0, 800, 600}));
  EXPECT_EQ(c.CFG_VOL_BAR, (std::array<int32_t, 2>{800, 0}));
  EXPECT_EQ(c.CFG_VOL[0], (std::array<int32_t, 2>{800, 600}));
  EXPECT_EQ(c.CFG_RIGHT_CLICK[2], 0);
  EXPECT_EQ(c.CFG_RIGHT_CLICK[3], 600);
  EXPECT_EQ(c.CFG_RIGHT_CLICK[4], 50);
  EXPECT_EQ(c.LOG_WINDOW, (std::array<int32_t, 4>{40, 60, 800, 600}));
  EXPECT_EQ(c.LOG_LINES, 600);
  EXPECT_EQ(c.LOG_PITCH, 0);
  EXPECT_EQ(c.LOG_FONTSIZE, 600);
  // The panel's place is checked where it is drawn: a panel off the stage is not drawn at all.
  EXPECT_EQ(c.PANEL_BASE, (std::array<int32_t, 2>{-20, 900}));
}

// Script values at both ends of the range run through the engine: the play goes on, nothing is
// drawn off the stage, and what is counted stays positive.
TEST(ExtremeValuesTest, ScriptValuesAtTheEndsOfTheRangeKeepPlayGoing) {
  struct Case {
    const char* what;
    const char* lines;
  };
  const Case cases[] = {
      {"sprite layout at the lowest", "!S080=-2147483648;S090=-2147483648\n*gra BCHA,1\n"},
      {"sprite layout at the highest", "!S080=2147483647;S090=2147483647\n*gra BCHA,1\n"},
      {"overlay at the highest", "!S023=128\n*ovr OVR,1,2147483647,2147483647\n"},
      {"comic mark at the highest", "*manpu MARK,0,2147483647,2147483647\n"},
      {"comic mark at the lowest", "*manpu MARK,2,-2147483648,-2147483648\n"},
      {"object at the highest", "*obj_load 0,OBJ\n*obj_set 0,2147483647,2147483647\n*obj_fix 0,2147483647,2147483647\n"},
      {"object at the lowest", "*obj_load 0,OBJ\n*obj_era 0,-2147483648,-2147483648\n"},
      {"auto level at the lowest", "!S026=-2147483648;S027=-2147483648\nab\\\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedGame game({{"main", std::string(c.lines) + "!V001=1\n*sleep 1000000\n"}},
                      {{"CHA", OpaqueStacked(100, 200, 10, 200, 10)},
                       {"OVR", OpaqueSideBySide(100, 100, 200, 10, 10)},
                       {"MARK", OpaqueSideBySide(40, 40, 10, 10, 200)},
                       {"OBJ", OpaqueStacked(40, 40, 200, 200, 10)}},
                      "", 20000);
    RecordingForm& form = game.form;
    game.host.Run(3000);
    EXPECT_EQ(form.Banks.V(1), 1);
    EXPECT_GE(form.State.AutoWaitTicks, 0);
    EXPECT_GE(form.Stage.SpriteChangeCount, 0);
  }
}

// The slowest auto level waits the longest a tick count can hold, not a wrapped short wait.
TEST(ExtremeValuesTest, TheHighestAutoLevelWaitsAsLongAsTheCountHolds) {
  ScriptedGame game({{"main", "!S026=2147483647;S027=2147483647\nab\\\n"}}, {});
  HeadlessHost& host = game.host;
  RecordingForm& form = game.form;
  host.Run(130000);  // at that level a pass comes every minute
  EXPECT_EQ(form.State.WaitState, 1);
  EXPECT_GT(form.State.AutoWaitTicks, INT32_MAX - 10000);
}

// The count of sprite changes comes back from the system data, where a damaged file may hold any
// value: it stops at the largest instead of turning negative.
TEST(ExtremeValuesTest, TheSpriteChangeCountStopsAtItsLargestValue) {
  ScriptedGame game({{"main", "*sleep 1000000\n"}}, {{"CHA", OpaqueStacked(100, 200, 10, 200, 10)}});
  RecordingForm& form = game.form;
  form.Stage.SpriteChangeCount = INT32_MAX - 1;
  for (int i = 0; i < 3; ++i) form.LoadSpriteSet("CHA");
  EXPECT_EQ(form.Stage.SpriteChangeCount, INT32_MAX);
}

}  // namespace
}  // namespace glomix::testing
