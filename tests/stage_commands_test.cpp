// The stage commands as the interpreter hands them over: argument syntax, deferred updates,
// sides of a pair, overlays, parts sheets, fades, and what a cut-short or closed transition
// does to "gra".
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

Pictures CommandPictures() {
  Pictures p = {{"A01", Solid(800, 600, 10, 20, 30)}, {"A02", Solid(800, 600, 50, 60, 70)}};
  for (const char* name : {"B02", "B05", "B06", "B06R", "B07"}) {
    p.push_back({name, Solid(40, 60, 100, 0, 0)});
    // Each mask takes its sprite's name with the first letter swapped for 'M', so "B06R" gets
    // "M06R".
    std::string mask = name;
    mask[0] = 'M';
    p.push_back({mask, Solid(40, 60, 255, 255, 255)});
  }
  // The sheet starts wholly aqua, and the loop below paints its top-left 16 x 16 block grey (7, 7,
  // 7), three bytes per pixel.
  Surface sheet = Solid(64, 32, 255, 255, 0);  // aqua, transparent
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) std::memset(sheet.Row(y) + x * 3, 7, 3);
  }
  p.push_back({"PARTS", sheet});
  // PARTS2 is smaller than the stage, so the tests can see that loaded frames keep it at the
  // top-left of an 800 x 600 surface.
  p.push_back({"PARTS2", Solid(100, 50, 1, 2, 3)});
  // DIRECTPIC is 10 x 10, so drawn at x 795 it reaches past the right edge at 799.
  p.push_back({"DIRECTPIC", Solid(10, 10, 9, 8, 7)});
  return p;
}

class StageCommandTest : public StageTest {
 protected:
  // Each test starts the engine with these pictures and only the default main script.
  void SetUp() override { Start(CommandPictures()); }
  const StageState& stage() { return form.Stage; }
};

TEST_F(StageCommandTest, PictureCommandsSetTheStageAndUpdateWithTheirKinds) {
  struct Step {
    const char* line;
    // A kind of -1 shows the line gave no kind; an empty list means the line asked for no update
    // at all.
    std::vector<int> updates;   // screen updates the line asked for
    int spriteCount;
    const char* spriteSet;
    const char* background;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // Each case runs its steps in order, so a step sees what the earlier steps left: after "*gra
  // B06,R" the set is ",B06", and "*gra B05 L" then fills only the left side, giving "B05,B06".
  const Case cases[] = {
      {"background with a kind", {{"*gra A01,5", {5}, 0, "", "A01"}}},
      {"background, default kind", {{"*gra a01", {-1}, 0, "", "a01"}}},
      {"grb defers, gra shows both", {{"*grb A01", {}, 0, "", "A01"}, {"*gra B02,3", {3}, 1, "B02", "A01"}}},
      {"grb with a kind updates at once", {{"*grb A01,4", {4}, 0, "", "A01"}}},
      {"left of a pair keeps the right",
       {{"*gra B02", {-1}, 1, "B02", ""}, {"*gra B06,R", {-1}, 2, ",B06", ""}, {"*gra B05 L", {-1}, 2, "B05,B06", ""}}},
      {"the side letter must follow a separator", {{"*gra B06R", {-1}, 1, "B06R", ""}}},
      {"options stop at ]", {{"*gra A01]7", {-1}, 0, "", "A01"}}},
      {"a later number wins", {{"*gra A01,2 9", {9}, 0, "", "A01"}}},
      {"colour", {{"*gra S888,4", {4}, 0, "", "S888"}}},
      {"other first letters do nothing", {{"*gra X01,4", {}, 0, "", ""}}},
      {"bg with any picture and a blank", {{"*bg S123 2", {2}, 0, "", "S123"}}},
      {"bg default kind", {{"*bg A02", {-1}, 0, "", "A02"}}},
      {"bg deferred", {{"*grb B02", {}, 1, "B02", ""}, {"*bg A02,3", {}, 1, "B02", "A02"}}},
      {"spr with a kind", {{"*spr B02,B05,3", {3}, 2, "B02,B05", ""}}},
      {"char, then an empty spr", {{"*char B02", {1}, 1, "B02", ""}, {"*spr ", {0}, 0, "", ""}}},
      {"clrb all", {{"*spr B02,B05", {1}, 2, "B02,B05", ""}, {"*clrb 2", {2}, 0, "", ""}}},
      {"clrb right", {{"*spr B02,B05", {1}, 2, "B02,B05", ""}, {"*clrb 2R", {2}, 2, "B02,", ""}}},
      {"clrb left, no kind", {{"*spr B02,B05", {1}, 2, "B02,B05", ""}, {"*clrb L", {0}, 2, ",B05", ""}}},
      {"fadein", {{"*fadein 4", {3}, 0, "", ""}}},
      {"fadeout", {{"*spr B02", {1}, 1, "B02", ""}, {"*fadeout 13", {3}, 0, "", "S000"}}},
      {"fadeout after grb only records", {{"*grb A01", {}, 0, "", "A01"}, {"*fadeout 1", {}, 0, "", "S000"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These resets keep a grb, background or sprite set from one case out of the next; without
    // them a deferred update would swallow the next case's updates.
    form.Stage.DeferUpdate = 0;
    form.Stage.BackgroundName.clear();
    form.LoadSpriteSet("");
    for (const Step& s : c.steps) {
      // Cleared per step so that each step is checked only against the updates its own line
      // caused.
      form.updates.clear();
      Command(s.line);
      EXPECT_EQ(form.updates, s.updates) << s.line;
      EXPECT_EQ(stage().SpriteCount, s.spriteCount) << s.line;
      EXPECT_EQ(stage().SpriteSetText, s.spriteSet) << s.line;
      EXPECT_EQ(stage().BackgroundName, s.background) << s.line;
    }
  }
}

TEST_F(StageCommandTest, TheScreenShowsWhatTheCommandsBuilt) {
  Command("*gra A01,4");
  EXPECT_EQ(Window(0, 0), (Pixel{10, 20, 30}));
  Command("*grb A02");
  EXPECT_EQ(Window(0, 0), (Pixel{10, 20, 30}));  // recorded only
  // This puts the single sprite centred on x 400 with its top at y 0, so the 40 x 60 B07 covers x
  // 380 to 419 and y 0 to 59.
  S(80) = 400;
  S(90) = 0;
  Command("*gra B07,4");
  // The background A02 that the grb only recorded is shown now, together with the sprite.
  EXPECT_EQ(Window(0, 0), (Pixel{50, 60, 70}));
  // The sprite colour 100 comes out as 100 * 255 >> 8 = 99.
  EXPECT_EQ(Window(400, 10), (Pixel{99, 0, 0}));
  Command("*gra S888,4");
  EXPECT_EQ(Window(400, 10), (Pixel{128, 128, 128}));
  // A picture no archive holds keeps the previous one; the screen still updates.
  Command("*gra A01,4");
  Command("*gra A99,4");
  EXPECT_EQ(stage().BackgroundName, "A99");
  EXPECT_EQ(Window(0, 0), (Pixel{10, 20, 30}));
  Command("*fadein 1");
  EXPECT_EQ(S(16), 0);
  Command("*fadeout 1");
  // The fadeout ends on black; the table test shows it also sets the background to S000.
  EXPECT_EQ(Window(0, 0), (Pixel{0, 0, 0}));
}

TEST_F(StageCommandTest, OverlayCommandReadsNameKindAndPosition) {
  // The overlay command returns 1, asks for an update of kind 0, stores the position in S021/S022,
  // sets S035 and hides the text window.
  EXPECT_EQ(Command("*ovr A02,0,100,50"), 1);
  EXPECT_EQ(form.updates, std::vector<int>{0});
  EXPECT_EQ(S(21), 100);
  EXPECT_EQ(S(22), 50);
  EXPECT_EQ(S(35), 1);
  EXPECT_EQ(stage().OverlayName, "A02");
  EXPECT_EQ(form.State.TextWindowShown, 0);
  form.updates.clear();
  // "OFF" turns the overlay off (S035 0) but leaves the stored position alone.
  Command("*ovr OFF,1");
  EXPECT_EQ(form.updates, std::vector<int>{1});
  EXPECT_EQ(S(35), 0);
  EXPECT_EQ(S(21), 100);  // missing fields keep their values
  form.updates.clear();
  // Lower case is accepted, and without a kind the update is of kind 1.
  Command("*ovr off");
  EXPECT_EQ(form.updates, std::vector<int>{1});
}

TEST_F(StageCommandTest, PartsGoOnTheWindowWithAquaTransparentAndDirectWaits) {
  Command("*gra A01,4");
  Command("*partsload PARTS,PARTS2");
  // Two names set S015 to 1 and load the second sheet into TransitionWork; a single name sets S015
  // back to 0.
  EXPECT_EQ(S(15), 1);
  EXPECT_EQ(form.TransitionWork.width, 800);  // the second sheet stays a stage-sized frame
  EXPECT_EQ(At(form.TransitionWork, 99, 49), (Pixel{1, 2, 3}));
  Command("*partsload PARTS");
  EXPECT_EQ(S(15), 0);
  // The sheet's 32 x 16 rectangle from (0, 0): 16 x 16 grey, the rest aqua.
  Command("*ptset 0,0,16+16,16,V001+200,100");
  EXPECT_EQ(Window(200, 100), (Pixel{7, 7, 7}));
  EXPECT_EQ(Window(215, 115), (Pixel{7, 7, 7}));
  EXPECT_EQ(Window(216, 100), (Pixel{10, 20, 30}));
  EXPECT_EQ(Window(200, 116), (Pixel{10, 20, 30}));
  // The parts go only onto the window; the stage surface keeps the background.
  EXPECT_EQ(At(form.StageSurface, 200, 100), (Pixel{10, 20, 30}));
  // Far outside the sheet and the stage nothing is drawn and nothing breaks.
  Command("*ptset -5000,-5000,2000000000,9,790,595");
  Command("*ptset 0,0,10,10,-2000000000,2000000000");

  // The wait is measured in the host's virtual time, so it must be exactly the 120 given.
  const uint32_t start = host.Now();
  Command("*direct DIRECTPIC,120,795,5");
  EXPECT_EQ(host.Now() - start, 120u);
  // Only the columns 795 to 799 of the picture are drawn; the rest is cut at the stage edge.
  EXPECT_EQ(Window(795, 5), (Pixel{9, 8, 7}));
  EXPECT_EQ(Window(799, 14), (Pixel{9, 8, 7}));
  EXPECT_EQ(Window(794, 5), (Pixel{10, 20, 30}));

  // "fix" takes what the window shows as the scene and the stage.
  S(23) = 5;
  // fix also resets S023 to 0.
  Command("*fix");
  EXPECT_EQ(S(23), 0);
  EXPECT_EQ(Scene(200, 100), (Pixel{7, 7, 7}));
  EXPECT_EQ(At(form.StageSurface, 795, 5), (Pixel{9, 8, 7}));
}

TEST_F(StageCommandTest, WipesetLoadsTheMaskAsAStageFrameAndEndsTheStep) {
  EXPECT_EQ(Command("*wipeset PARTS2"), 1);
  EXPECT_EQ(form.WipeMask.width, 800);
  EXPECT_EQ(form.WipeMask.height, 600);
  // The 100 x 50 picture sits at the top-left of the stage-sized mask, and the rest of the mask
  // stays black.
  EXPECT_EQ(At(form.WipeMask, 0, 0), (Pixel{1, 2, 3}));
  EXPECT_EQ(At(form.WipeMask, 100, 0), (Pixel{0, 0, 0}));
  EXPECT_EQ(Command("*cgfull"), 1);
}

// The click comes 30 ms into a kind-1 gra; the command still returns 1, clears EffectInterrupt and
// leaves the finished picture on the window.
TEST_F(StageCommandTest, AClickDuringGraEndsTheStep) {
  host.SetInput({Input(InputCommand::Wait, 30), Input(InputCommand::Click)});
  EXPECT_EQ(Command("*gra A01,1"), 1);
  EXPECT_EQ(form.State.EffectInterrupt, 0);
  // With no queued input the next transition runs to its end and returns 0.
  EXPECT_EQ(Window(0, 0), (Pixel{10, 20, 30}));
  // Without a click the step goes on.
  EXPECT_EQ(Command("*gra A02,1"), 0);
}

TEST_F(StageCommandTest, ClosingDuringGraAsksAndQuitsOnOk) {
  host.SetInput({Input(InputCommand::Wait, 30), Input(InputCommand::Close)});
  // With no answer queued, the confirmation is taken as OK, so QuitRequested becomes 1.
  EXPECT_EQ(Command("*gra A01,2"), 1);
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0].textUtf8, "ゲームを終了しますか？");
  EXPECT_EQ(host.Messages()[0].captionUtf8, "確認");
  EXPECT_EQ(form.State.QuitRequested, 1);
  EXPECT_EQ(form.State.EffectInterrupt, 0);

  form.State.QuitRequested = 0;
  // The queued "cancel" answers the confirmation, so no quit is requested, but the cut-short step
  // still returns 1.
  host.SetInput({Input(InputCommand::Answer, 0, "cancel"), Input(InputCommand::Wait, 30), Input(InputCommand::Close)});
  EXPECT_EQ(Command("*gra A02,2"), 1);
  EXPECT_EQ(form.State.QuitRequested, 0);
}

TEST_F(StageCommandTest, InlineTagsReachTheCommands) {
  // Called through the command table's index rather than the matched line; a gra with kind 4
  // returns 0 and an argument-less clrb removes every sprite.
  EXPECT_EQ(form.RunStageCommand(Command::Gra, "*gra A01,4"), 0);
  EXPECT_EQ(stage().BackgroundName, "A01");
  form.RunStageCommand(Command::Bg, "*bg A02,4");
  EXPECT_EQ(stage().BackgroundName, "A02");
  form.RunStageCommand(Command::Clrb, "*clrb ");
  EXPECT_EQ(stage().SpriteCount, 0);
}

// The side letter counts only after a comma or blank and is upper-cased ('r' gives 'R'); of
// several numbers the last wins ("12 x 4" gives 4); "]" ends the options; an overflowing kind is
// held at INT_MAX; empty input gives an empty name and kind -1.
TEST(PictureCommandArguments, NameKindAndSide) {
  struct Case {
    const char* arg;
    const char* name;
    int kind;
    char side;
  };
  const Case cases[] = {
      {"A01,5", "A01", 5, 0},  {"A01", "A01", -1, 0},     {"B05 L", "B05", -1, 'L'},
      {"B06,r", "B06", -1, 'R'}, {"B06R", "B06R", -1, 0}, {"B01,3L", "B01", 3, 'L'},
      {"B01, 12 x 4]9", "B01", 4, 0}, {"A01]", "A01", -1, 0}, {"", "", -1, 0},
      {"A01,99999999999", "A01", 2147483647, 0},
  };
  for (const Case& c : cases) {
    const PictureCommandArgs a = ParsePictureCommand(c.arg);
    EXPECT_EQ(a.name, c.name) << c.arg;
    EXPECT_EQ(a.kind, c.kind) << c.arg;
    EXPECT_EQ(a.side, c.side) << c.arg;
  }
  // Names are cut to 64 characters.
  EXPECT_EQ(ParsePictureCommand(std::string(80, 'A')).name.size(), 64u);
}

}  // namespace
}  // namespace glomix::testing
