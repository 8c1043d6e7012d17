// The gallery viewer: reading the view script's sections, the entry states and the percentage,
// and galleries opened by a running game, driven through the headless host's mouse: a scene
// replayed from a gallery that a called script opened, the full view of a picture, the music
// player, and the golden frame of a picture page.
//
// Golden frames live in tests/golden/gallery.txt. To rewrite them after a deliberate change run
//   GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='Gallery*'
#include "test_paths.h"
#include <gtest/gtest.h>

#include "app/state_dump.h"
#include "extras/gallery_viewer.h"
#include "golden_frames.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/gallery.txt");

// VIEW_0 gives view buttons 1 and 3 to every gallery. VIEW_1 is a picture gallery of two pages
// (five entries with six variants, then one); VIEW_3 a scene list of two pages; VIEW_4 the music
// player; 2_VIEW_1 pictures whose bits follow VIEW_1's.
const char kView[] =
    ":VIEW_0\nM1:700,10,790,40\nM3:700,50,790,80\n}\n"
    ":VIEW_1\nTYPE:0\nGRA:PAGE_N,PAGE_L\nPLATE:PLATE\nPLATE2:PLATE2\nSET:2\nTHM_SIZE:160,120\n"
    "1:20,20\n2:220,20\n3:420,20\n4:20,200\n5:220,200\n"
    "NEXT:600,500,700,560\nPREV:500,500,600,560\nEXIT:700,500,790,560\nPER_NUM:PERNUM\nPER_POS:40,500\n"
    "P0:10,560,50,590\nP1:60,560,100,590,1,1\n}\n"
    "1:CG01,CG02\n2:CG03\n3:CG04,CG05\n4:CG06\n5:CG07\n}\n1:CG08\n}\n"
    ":VIEW_3\nTYPE:1\nGRA:PAGE_N,PAGE_L\nSET:2\nMUSIC:7\nTHM_SIZE:160,120\n1:20,20\n2:220,20\n"
    "NEXT:600,500,700,560\nEXIT:700,500,790,560\nCAPTION:0,400,800,440\n}\n"
    "1:5,SCENE1,First\n2:8,SCENE3,Third\n}\n1:6,SCENE1,Second\n2:7,NOSUCH,Missing\n}\n"
    ":VIEW_4\nTYPE:3\nGRA:PAGE_N,PAGE_L\nSET:1\nTHM_SIZE:160,120\n1:20,20\n2:220,20\n"
    "NEXT:600,500,700,560\nPREV:500,500,600,560\nEXIT:700,500,790,560\n}\nGRA:OTHER_N,OTHER_L\n}\n"
    ":2_VIEW_1\nTYPE:0\nGRA:PAGE_N,PAGE_L\nSET:1\nTHM_SIZE:160,120\n1:20,20\n}\n1:X1,X2\n}\n"
    ":VIEW_5\nTYPE:0\nGRA:PAGE_N,PAGE_L\nSET:1\nTHM_SIZE:2147483647,2147483647\n1:100,100\n}\n1:CG01\n}\n";

ImageView ViewImage(const std::string& text, std::string* bytes) {
  *bytes = text;
  for (char& c : *bytes) c = c == '\n' ? '\0' : c;
  return {reinterpret_cast<const uint8_t*>(bytes->data()), static_cast<int32_t>(bytes->size())};
}

struct Banks {
  BitBank<4000> cg;
  BitBank<1024> e;
  GalleryBanks view() { return {cg, e}; }
};

TEST(GalleryLayout, EntryStatesFollowTheSeenBitsAndPlateTwoKeepsPartlySeenEntries) {
  // Bit 0 (CG01) and bit 4 (CG05) seen; entry 3 holds CG04 and CG05.
  struct Case {
    const char* plate2;
    int state1, state3;
    bool cg02Marked;
  } cases[] = {{"PLATE2:PLATE2", 2, 2, false}, {"PLATE2:", 3, 3, true}};
  for (const Case& c : cases) {
    std::string text = kView;
    text.replace(text.find("PLATE2:PLATE2"), 13, c.plate2);
    std::string b2;
    Banks banks;
    banks.cg.Set(0, true), banks.cg.Set(4, true);
    GalleryLayout layout;
    ASSERT_TRUE(ReadGallery(ViewImage(text, &b2), "view_1", layout, banks.view(), 0));
    const auto& page = layout.pages[0];
    EXPECT_EQ(page.state[1], c.state1) << c.plate2;
    EXPECT_EQ(page.state[2], 1);
    EXPECT_EQ(page.state[3], c.state3);
    EXPECT_EQ(page.state[4], 1);
    EXPECT_EQ(layout.pages[1].state[1], 1);
    EXPECT_EQ(layout.total, 8);
    EXPECT_EQ(layout.seen, c.cg02Marked ? 4 : 2);
    EXPECT_EQ(banks.cg.Get(1), c.cg02Marked);  // all variants unlocked for good
    EXPECT_EQ(layout.pageButtons[1].first, 1);
    EXPECT_EQ(layout.pageButtons[0].last, 99);
    EXPECT_EQ(layout.viewButtons[3].box.x1, 700);  // from VIEW_0
  }
}

TEST(GalleryLayout, PercentageRoundsDownAndShowsAHundredWhenNothingIsLeft) {
  const int cases[][3] = {{0, 0, 100}, {100, 7, 7}, {100, 10, 10}, {100, 100, 100}, {3, 1, 33}, {3, 2, 66}};
  for (const auto& c : cases) EXPECT_EQ(GalleryPercentage(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

TEST(GalleryLayout, LinesBeyondTheTablesAreLeftOutAndTheRestIsRead) {
  const std::string text =
      ":VIEW_5\nTYPE:1\nSET:40\nNOCOLON\n80:1,1\n79:5,6\n1:X,20\nP18:0,0,10,10\nP7:0,0,10,10,2,4,25\n"
      "M9:0,0,1,1,3\nMUSIC:1A\n}\n51:1,S,T\n50:2,SCENE,Fifty\n0:3,ZERO,Zero\n9:9Z,S,T\n}\n";
  std::string bytes;
  Banks banks;
  GalleryLayout layout;
  layout.slotX[79] = 0;
  int skipped = 0;
  ASSERT_TRUE(ReadGallery(ViewImage(text, &bytes), "VIEW_5", layout, banks.view(), 0, &skipped));
  EXPECT_EQ(layout.pageCount, kViewMaxPages);
  EXPECT_EQ(layout.slotX[79], 5);
  EXPECT_EQ(layout.slotX[1], -999);  // "X" is no number: the slot stays off the stage
  EXPECT_EQ(layout.pageButtons[7].target, 25);
  EXPECT_EQ(layout.music, 1);
  EXPECT_EQ(layout.pages[0].entry[50], "SCENE");
  EXPECT_EQ(layout.pages[0].entry[0], "ZERO");
  EXPECT_EQ(layout.pages[0].state[9], 0);
  // NOCOLON, 80, 1:X, P18, M9 without its last, SET:40, 51 and 9:9Z.
  EXPECT_EQ(skipped, 8);
  EXPECT_FALSE(ReadGallery(ViewImage(text, &bytes), "VIEW_6", layout, banks.view(), 0));
}

TEST(GalleryLists, RegistriesMarkPicturesAndScenesByTheirPlaceInTheList) {
  const std::string text =
      ":VIEW_1\nSET:2\n}\n1:cg01,CG02\n2:CG03\n}\n1:CG04,,CG05\n}\n:VIEW_2\nSET:1\n}\n1:12,Scene_a\n2:x,B\n3:2000,C\n}\n";
  std::string bytes;
  const ImageView view = ViewImage(text, &bytes);
  GalleryViewer g;
  g.RegisterSeenPictures(view, "VIEW_1");
  g.RegisterScenes(view, "VIEW_2");
  EXPECT_EQ(g.SeenPictureList(), (std::vector<std::string>{"CG01", "CG02", "CG03", "CG04"}));
  BitBank<4000> cg;
  g.MarkPictureSeen("cg03", cg);
  g.MarkPictureSeen("CG05", cg);
  EXPECT_TRUE(cg.Get(2));
  EXPECT_FALSE(cg.Get(3));
  BitBank<1024> e;
  g.MarkSceneReached("scene_A", e);
  g.MarkSceneReached("C", e);  // flag 2000 lies beyond the bank
  EXPECT_TRUE(e.Get(12));
  EXPECT_EQ(g.SceneList().size(), 2u);
  g.MarkAllPicturesSeen(cg);
  EXPECT_TRUE(cg.Get(3));
  EXPECT_FALSE(cg.Get(4));
}

// ---- Galleries in a running game.

Surface Gradient(uint8_t tint) {
  Surface s(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      p[0] = uint8_t(tint + x / 8), p[1] = uint8_t(40 + y / 6), p[2] = uint8_t(tint / 2 + (x + y) / 16);
    }
  }
  return s;
}

// Digits 0-9 in cells of 16 x 24: each digit lights a different set of columns.
Surface DigitStrip() {
  Surface s(32, 240);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int d = y / 24;
      const bool ink = (x + d) % 4 == 0 || (y % 24) == d;
      uint8_t* p = s.Row(y) + x * 3;
      p[0] = p[1] = p[2] = 250;
      std::memset(s.Row(y) + (16 + x) * 3, ink ? 255 : 0, 3);
    }
  }
  return s;
}

// main calls GAL, which opens a gallery: what `viewer` interrupts lies one call deep. SCENE1
// calls SUB itself, so the replay reuses the call frame GAL's caller stands in.
const Scripts kGame = {
    {"view", kView},
    {"main", "!V001=1\n*call GAL\n!V002=1\n*sleep 100000\n"},
    {"GAL", "!V010=1\n*viewer VIEW_3\n!V011=1\n*viewer VIEW_1\n!V012=1\n*viewer VIEW_4\n!V013=1\n*end\n"},
    {"SCENE1", "!V020=1\n*music 3\n*call SUB\n*vend\n"},
    {"SUB", "!V021=1\n*end\n"},
    {"SCENE3", "!V030=1\n*sleep 100000\n*vend\n"},
};

class GalleryPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteScriptArchive(folder.path() / "gz_data.gmz", kGame);
    WritePictureArchive(folder.path() / "gz_gra.gmz",
                        {{"PAGE_N", Gradient(30)}, {"PAGE_L", Gradient(150)}, {"PLATE", OpaqueSideBySide(160, 120, 0, 0, 200)},
                         {"PLATE2", OpaqueSideBySide(80, 60, 0, 200, 0)}, {"PERNUM", DigitStrip()},
                         {"CG01", Solid(800, 600, 10, 20, 30)}, {"CG02", Solid(800, 600, 40, 50, 60)},
                         {"CG05", Solid(800, 600, 70, 80, 90)}, {"CG06", Solid(800, 900, 1, 2, 3)}});
    StartEngine(host, form);
    // The system data the test binary's runs share may hold bits of earlier tests.
    form.Banks.CG.Clear();
    form.Banks.E.Clear();
    form.Banks.E.Set(6, true);  // the second page's first scene is unlocked
    form.Banks.CG.Set(0, true);  // CG01
    form.Banks.CG.Set(4, true);  // CG05: entry 3 partly seen
    form.Banks.CG.Set(5, true);  // CG06: the tall one
  }
  void Send(std::vector<InputCommand> commands, uint32_t ms = 200) {
    host.SetInput(std::move(commands));
    host.Run(ms);
  }
  void ClickAt(int x, int y) {
    Send({Mouse(InputCommand::Move, x, y), Mouse(InputCommand::Click, x, y)});
  }
  static InputCommand Mouse(InputCommand::Kind kind, int x, int y) {
    InputCommand c;
    c.kind = kind, c.a = x, c.b = y, c.hasPosition = true;
    return c;
  }
  void RunUntilGallery() {
    for (int t = 0; t < 5000 && form.State.ScreenMode != Screen::Viewer; t += 20) host.Run(20);
    ASSERT_EQ(form.State.ScreenMode, Screen::Viewer);
  }

  TempFolder folder;
  HeadlessHost host;
  TForm1 form{host, folder.path()};
};

TEST_F(GalleryPlay, AReplayedSceneEndsOnTheSamePageWithTheGallerysMusicAndTheCallerStillOneCallDeep) {
  RunUntilGallery();
  EXPECT_EQ(form.Gallery.Layout().name, "VIEW_3");
  EXPECT_EQ(form.Banks.S(5), 7);
  EXPECT_EQ(form.Script.CurrentScriptName, "GAL");
  const int32_t viewerReturn = form.Script.ReadPos;
  const CallFrame caller = form.Script.CallStack[0];
  ASSERT_EQ(form.Script.CallDepth, 1);

  ClickAt(650, 530);  // NEXT
  ASSERT_EQ(form.Gallery.Page(), 1);
  ClickAt(300, 50);  // the locked "NOSUCH" scene does not answer
  EXPECT_EQ(form.State.ScreenMode, Screen::Viewer);
  ClickAt(50, 50);  // the unlocked scene
  for (int t = 0; t < 3000 && form.State.ScreenMode != Screen::Viewer; t += 20) host.Run(20);
  EXPECT_EQ(form.Banks.V(20), 1);
  EXPECT_EQ(form.Banks.V(21), 1);
  ASSERT_EQ(form.State.ScreenMode, Screen::Viewer);
  EXPECT_EQ(form.State.ReplayMode, 0);
  EXPECT_EQ(form.Gallery.Page(), 1);
  EXPECT_EQ(form.Banks.S(5), 7);  // the scene's music 3 gave way to the gallery's again
  EXPECT_EQ(form.Script.CurrentScriptName, "GAL");
  EXPECT_EQ(form.Script.ReadPos, viewerReturn);
  ASSERT_EQ(form.Script.CallDepth, 1);
  EXPECT_EQ(form.Script.CallStack[0].ScriptName, caller.ScriptName);
  EXPECT_EQ(form.Script.CallStack[0].ReadPos, caller.ReadPos);

  // EXIT: GAL goes on after its `viewer` line and opens the picture gallery.
  ClickAt(750, 530);
  RunUntilGallery();
  EXPECT_EQ(form.Banks.V(11), 1);
  EXPECT_EQ(form.Gallery.Layout().name, "VIEW_1");
}

TEST_F(GalleryPlay, APicturePageShowsLockedPartlySeenAndUnlockedEntriesWithItsPercentage) {
  form.Script.CallDepth = 0;
  form.Gallery.OpenView(form, "VIEW_1");
  ASSERT_EQ(form.State.ScreenMode, Screen::Viewer);
  const auto& states = form.Gallery.Layout().pages[0].state;
  EXPECT_EQ(states[1], 2);  // CG01 of CG01, CG02
  EXPECT_EQ(states[2], 1);
  EXPECT_EQ(states[3], 2);
  EXPECT_EQ(states[4], 3);
  EXPECT_EQ(form.Gallery.Percentage(), 37);  // 3 of 8
  const std::string dump = DumpStateJson(form);
  EXPECT_NE(dump.find("\"entries\":[2,1,2,3,1,0"), std::string::npos);
  EXPECT_NE(dump.find("\"percentage\":37"), std::string::npos);
  GoldenFrames golden(kGoldenFile, "# name, FNV-1a 64 of the window's BGR bytes. Rewritten by the Gallery tests with\n"
                                   "# GLOMIX_UPDATE_GOLDEN=1.\n");
  golden.Add("picture_page", host.WindowImage());
  Send({Mouse(InputCommand::Move, 50, 50)});
  golden.Add("picture_page_hovered", host.WindowImage());
  golden.Check();

  // Entry 1 shows only its seen variant, on every click.
  ClickAt(50, 50);
  ASSERT_TRUE(form.Gallery.FullView());
  EXPECT_EQ(At(host.WindowImage(), 400, 300), (Pixel{10, 20, 30}));
  ClickAt(50, 50);
  EXPECT_EQ(At(host.WindowImage(), 400, 300), (Pixel{10, 20, 30}));
  Send({Mouse(InputCommand::RightClick, 50, 50)});
  EXPECT_FALSE(form.Gallery.FullView());
  // The tall CG06 shows its bottom, then scrolls to its top.
  ClickAt(50, 230);
  ASSERT_TRUE(form.Gallery.FullView());
  EXPECT_EQ(At(host.WindowImage(), 400, 300), (Pixel{1, 2, 3}));
  Send({Mouse(InputCommand::RightClick, 50, 50)});
  // Page button 1 works only on page 1; page button 0 everywhere.
  ClickAt(80, 570);
  EXPECT_EQ(form.Gallery.Page(), 0);
  ClickAt(650, 530);
  ClickAt(80, 570);
  EXPECT_EQ(form.Gallery.Page(), 1);
  ClickAt(30, 570);
  EXPECT_EQ(form.Gallery.Page(), 0);
  // View button 3 opens the scene list; there it is inert.
  ClickAt(750, 60);
  EXPECT_EQ(form.Gallery.Layout().name, "VIEW_3");
  ClickAt(750, 60);
  EXPECT_EQ(form.Gallery.Layout().name, "VIEW_3");
}

// VIEW_5's THM_SIZE is the largest number there is: its slot reaches from its corner to the end of
// the number range, and the pointer anywhere below and right of the corner is on it.
TEST_F(GalleryPlay, ASlotSizedPastTheNumberRangeReachesToItsEnd) {
  form.Gallery.OpenView(form, "VIEW_5");
  ASSERT_EQ(form.State.ScreenMode, Screen::Viewer);
  ASSERT_EQ(form.Gallery.Layout().pages[0].state[1], 3);
  EXPECT_EQ(form.Gallery.HitTestView(500, 400), 1);
  EXPECT_EQ(form.Gallery.HitTestView(99, 400), 0);
  Send({Mouse(InputCommand::Move, 500, 400)});
  EXPECT_EQ(form.Gallery.Hover(), 1);
}

TEST_F(GalleryPlay, AnEntryWhoseVariantsAreNotInTheListShowsNothingInsteadOfSearchingForever) {
  // 2_VIEW_1 numbers its bits after VIEW_1's eight pictures; X1 and X2 are in no list.
  form.Banks.CG.Set(8, true);
  form.Gallery.OpenView(form, "2_view_1");
  ASSERT_EQ(form.Gallery.Layout().pages[0].state[1], 3);
  ClickAt(50, 50);
  EXPECT_FALSE(form.Gallery.FullView());
  EXPECT_EQ(form.State.ScreenMode, Screen::Viewer);
}

TEST_F(GalleryPlay, AMissingSceneScriptLeavesTheGalleryOpenAndAReplayCannotBeSaved) {
  form.Banks.E.Set(7, true);  // NOSUCH unlocked
  form.Banks.E.Set(8, true);  // SCENE3, which sleeps
  form.Gallery.OpenView(form, "VIEW_3");
  ClickAt(650, 530);
  const std::string script = form.Script.CurrentScriptName;
  ClickAt(250, 50);  // NOSUCH
  EXPECT_EQ(form.State.ScreenMode, Screen::Viewer);
  EXPECT_EQ(form.State.ReplayMode, 0);
  EXPECT_EQ(form.Script.CurrentScriptName, script);

  ClickAt(650, 530);  // back to the first page
  ClickAt(250, 50);   // SCENE3
  ASSERT_EQ(form.State.ReplayMode, 1);
  EXPECT_EQ(form.Banks.V(30), 1);
  EXPECT_FALSE(form.SaveGame(3, true));
  EXPECT_FALSE(form.Saves.Folder.SlotExists(3));
}

TEST_F(GalleryPlay, TheMusicPlayerPlaysStopsAndResumesTheChosenTrack) {
  form.Gallery.OpenView(form, "VIEW_4");
  EXPECT_EQ(form.Gallery.Layout().pages[0].normal, "PAGE_N");  // a page block's GRA does nothing
  ClickAt(250, 50);
  EXPECT_EQ(form.Banks.S(5), 2);
  ClickAt(550, 530);  // stop
  EXPECT_EQ(form.Banks.S(5), 0);
  ClickAt(650, 530);  // play the last chosen again
  EXPECT_EQ(form.Banks.S(5), 2);
  // EXIT: the music stops and the script goes on; here main calls GAL, whose first gallery opens.
  ClickAt(750, 530);
  EXPECT_EQ(form.Banks.V(10), 1);
  EXPECT_EQ(form.Gallery.Layout().name, "VIEW_3");
}

}  // namespace
}  // namespace glomix::testing
