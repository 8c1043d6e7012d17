// Timed loops inside commands whose duration comes from the script: however long a script asks
// them to run, a click ends them as it ends a transition, and the play goes on with the next line.
#include "scripted_game.h"

namespace glomix::testing {
namespace {

TEST(LongEffectTest, AClickEndsEveryTimedEffectHoweverLongTheScriptMadeIt) {
  struct Case {
    const char* what;
    const char* command;
  };
  const Case cases[] = {
      {"shake amplitude", "*shake 0,2147483647,50"},
      {"shake period", "*shake 1,20,2147483647"},
      {"effect colour step", "*effect HOLD"},
      {"effect negative step", "*effect BLINK"},
      {"effect window step", "*effect JOLT"},
      {"obj_set wait", "*obj_set 0,10,10,2147483647"},
      {"obj_fix wait", "*obj_fix 0,10,10,2147483647"},
      {"obj_era wait", "*obj_era 0,10,10,2147483647"},
      // 200000000 steps of 30 ms: more than 32 bits of milliseconds.
      {"bg_anim played once", "*bg_anim 200000000,A,B,>01"},
  };
  const char* const effects = ":HOLD\nF000,2147483647\n:BLINK\nN,10,2147483647\n:JOLT\nS,2147483647,5,5\n:END\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string main = std::string("*obj_load 0,OBJ\n") + c.command + "\n!V001=1\nstop\\\n";
    // Before the fix, only the time limit ended the wait.
    ScriptedGame game({{"main", main}, {"effect", effects}},
                      {{"OBJ", OpaqueStacked(40, 40, 1, 2, 3)},
                       {"A", Solid(800, 600, 10, 20, 30)},
                       {"B", Solid(800, 600, 30, 20, 10)}},
                      "wait 300\nclick 400 300\n", 600000);
    HeadlessHost& host = game.host;
    RecordingForm& form = game.form;
    host.Run(1000);
    EXPECT_LT(host.Now(), 2000u);
    EXPECT_EQ(form.Banks.V(1), 1);    // the next line ran
    EXPECT_EQ(form.Banks.S(19), 1);   // the cut is recorded for the script, as for a transition
    EXPECT_EQ(form.State.Busy, 0);
    EXPECT_EQ(form.State.EffectRunning, 0);
  }
}

// The pause after each typed character lasts as long as an inline `[delay n]` asks, up to a day:
// a click shows the rest of the line at once, whether it is typed one by one or in auto mode. A
// timed `[wait n]` is no such pause and runs out as before.
TEST(LongEffectTest, AClickShowsTheRestOfALineWhoseInlineDelayIsADayLong) {
  struct Case {
    const char* what;
    const char* line;
    bool typing;
    int autoLevel;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"typed one by one", "[delay 1570909]ABCDE\\\n", true, 0, "A\n", "ABCDE\n"},
      {"auto mode", "[delay 1570909]ABCDE\\\n", false, 3, "A\n", "ABCDE\n"},
      {"a timed wait", "A[wait 1000]BCDE\\\n", true, 0, "A\n", "A\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedGame game({{"main", c.line}}, {}, "wait 1000\nclick 10 10\n");
    game.form.State.PerCharDelay = c.typing;
    game.form.Banks.S(26) = c.autoLevel;
    auto page = [&] { return PageTextUtf8(game.form.TextWindow, false); };
    game.host.Run(900);
    EXPECT_EQ(page(), c.before);
    game.host.Run(300);  // the click at 1000 ms; auto mode would turn the page some 400 ms after
    EXPECT_EQ(page(), c.after);
  }
}

}  // namespace
}  // namespace glomix::testing
