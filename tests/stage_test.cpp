// The stage: sprite layouts and drawing orders, the sprite cache, composite sprites and
// backgrounds, the overlay under and over the sprites, the scene filters, missing pictures and
// the export of composite backgrounds.
#include <algorithm>

#include "stage_test_util.h"

namespace glomix::testing {
namespace {

// Opaque sprite pixels come out as colour * 255 >> 8.
uint8_t Opaque(uint8_t v) { return uint8_t(v * 255 >> 8); }
// For example a blue of 120 comes out as 120 * 255 >> 8 = 119.
Pixel OpaqueSprite(uint8_t b, uint8_t g, uint8_t r) { return {Opaque(b), Opaque(g), Opaque(r)}; }

// Colours fill the left w columns and a white, fully opaque mask fills the right w columns.
Surface SideBySide(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  Surface s(2 * w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < 2 * w; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      if (x < w) p[0] = b, p[1] = g, p[2] = r;
      else p[0] = p[1] = p[2] = 255;
    }
  }
  return s;
}

// Sprites B0..B5 (40 x 60, colour 40 * (k + 1) in blue) with opaque masks M0..M5.
Pictures StagePictures() {
  Pictures p = {{"ABG", Solid(800, 600, 10, 20, 30)}, {"ABG2", Solid(800, 600, 200, 100, 50)}};
  for (int k = 0; k < 6; ++k) {
    // Sprite Bk gets blue 40 * (k + 1), so B0 is 40 and B5 is 240; LaterOf tells the sprites apart
    // by that blue.
    p.push_back({"B" + std::to_string(k), Solid(40, 60, uint8_t(40 * (k + 1)), 0, 0)});
    p.push_back({"M" + std::to_string(k), Solid(40, 60, 255, 255, 255)});
  }
  p.push_back({"BP", Solid(40, 40, 0, 200, 0)});
  p.push_back({"MP", Solid(40, 40, 255, 255, 255)});
  p.push_back({"BQ", Solid(10, 10, 0, 0, 200)});
  p.push_back({"MQ", Solid(10, 10, 255, 255, 255)});
  // OV is a 100 x 50 overlay with its mask beside it; PATCH is the 20 x 10 part of the composite
  // background MIX.
  p.push_back({"OV", SideBySide(100, 50, 90, 90, 90)});
  p.push_back({"PATCH", SideBySide(20, 10, 0, 250, 250)});
  return p;
}

// In _sprset, DUO is BP at the plain corner plus BQ offset by (10, 20), and the ";" line and the
// blank line are skipped; AFTER follows ":END". In _bgset, MIX is ABG with PATCH at (100, 100).
const Scripts kSets = {
    {"_sprset", "; composite sprites\n:DUO\nBP\nBQ,10,20\n\n:END\n:AFTER\nBQ\n"},
    {"_bgset", ":MIX\nABG\nPATCH,100,100\n:END\n"},
};

class StageCompositionTest : public StageTest {
 protected:
  void SetUp() override { Start(StagePictures(), kSets); }
  // The position drawn later of two positions placed on the same spot.
  int LaterOf(int count, int a, int b) {
    // The x variables of a layout start at S080 for one sprite, S081 for two, S083 for three and
    // S086 otherwise, and the y variables sit 10 higher.
    const int first = count == 1 ? 80 : count == 2 ? 81 : count == 3 ? 83 : 86;
    for (int k = 0; k < count; ++k) {
      // Only a and b are placed at x 400; every other sprite goes to -1000, off the stage, so that
      // only these two can show at the sampled pixel.
      S(first + k) = (k == a || k == b) ? 400 : -1000;
      S(first + 10 + k) = 100;
    }
    form.ComposeScene();
    const uint8_t blue = Scene(400, 120).b;
    // The pixel (400, 120) lies inside both sprites, so its blue is that of the one drawn last;
    // for example a = 0 and b = 1 give 39 or 79.
    return blue == Opaque(uint8_t(40 * (a + 1))) ? a : b;
  }
};

TEST_F(StageCompositionTest, EachLayoutDrawsItsPositionsAtItsVariablesInItsOrder) {
  struct Case {
    int count, s024;
    std::vector<int> order;  // first drawn first
  };
  const Case cases[] = {
      {2, 0, {0, 1}}, {2, 1, {1, 0}}, {3, 0, {0, 2, 1}}, {3, 1, {0, 2, 1}},
      {4, 0, {0, 1, 3, 2}}, {4, 7, {3, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    std::string set;
    for (int k = 0; k < c.count; ++k) set += (k ? "," : "") + ("B" + std::to_string(k));
    form.LoadSpriteSet(set);
    ASSERT_EQ(form.Stage.SpriteCount, c.count);
    S(24) = c.s024;
    std::vector<int> order(c.count);
    for (int k = 0; k < c.count; ++k) order[k] = k;
    // LaterOf is used as the ordering, so the sorted list runs from the first drawn to the last
    // drawn.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return a != b && LaterOf(c.count, a, b) == b; });
    EXPECT_EQ(order, c.order) << "count " << c.count << " S024 " << c.s024;
  }
}

// The lower-case "b2" loads B2 (blue 120). Centred on x 200, the 40 x 60 sprite covers x 180 to
// 219 and y 50 to 109, which the checks below probe from both sides.
TEST_F(StageCompositionTest, SingleSpriteIsCentredOnItsXWithItsTopAtY) {
  form.SetBackground("ABG");
  form.LoadSpriteSet("b2");
  S(80) = 200;
  S(90) = 50;
  form.ComposeScene();
  EXPECT_EQ(Scene(180, 50), OpaqueSprite(120, 0, 0));
  EXPECT_EQ(Scene(219, 109), OpaqueSprite(120, 0, 0));
  EXPECT_EQ(Scene(179, 50), (Pixel{10, 20, 30}));
  EXPECT_EQ(Scene(220, 50), (Pixel{10, 20, 30}));
  EXPECT_EQ(Scene(200, 49), (Pixel{10, 20, 30}));
}

// A trailing number sets the returned kind, which is 1 by default and 0 for an empty text; a
// trailing comma counts one more empty position; ":" works as a separator and names are
// upper-cased; "-" keeps the name already at that position.
TEST_F(StageCompositionTest, SpriteSetTextsGiveCountsTextsAndKinds) {
  struct Case {
    const char* text;
    int kind, count;
    const char* setText;
  };
  const Case cases[] = {
      {"B0,B1,3", 3, 2, "B0,B1"},     {"B0,B1,", 1, 3, "B0,B1,"},  {",5", 5, 0, ""},
      {"", 0, 0, ""},                 {"b0:b1", 1, 2, "B0,B1"},    {"B0", 1, 1, "B0"},
      {"B0,B1,B2,B3,", 1, 5, "B0,B1,B2,B3,"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(form.LoadSpriteSet(c.text), c.kind) << c.text;
    EXPECT_EQ(form.Stage.SpriteCount, c.count) << c.text;
    EXPECT_EQ(form.Stage.SpriteSetText, c.setText) << c.text;
  }
  form.LoadSpriteSet("B0,B1");
  form.LoadSpriteSet("-,B2");
  EXPECT_EQ(form.Stage.SpriteSetText, "B0,B2");
}

// Six names go through five slots, so B0 is pushed out and B5 is held just once.
TEST_F(StageCompositionTest, TheCacheHoldsFivePicturesAndAMissingPictureKeepsTheSlotsOld) {
  for (int k = 0; k < 6; ++k) form.LoadSpriteSet("B" + std::to_string(k));
  std::vector<std::string> names;
  for (const auto& slot : form.Stage.SpriteCache) names.push_back(slot.name);
  EXPECT_EQ(std::count(names.begin(), names.end(), "B0"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "B5"), 1);

  // Slot 1 (holding B1) is next; the missing picture takes its name and keeps B1's pixels.
  form.LoadSpriteSet("BNONE");
  EXPECT_EQ(form.Stage.SpriteCache[1].name, "BNONE");
  S(80) = 400;
  S(90) = 0;
  form.ComposeScene();
  // The pixel shows blue 79, which is Opaque(80), the colour of B1: the slot was renamed but its
  // old pixels were kept.
  EXPECT_EQ(Scene(400, 10), OpaqueSprite(80, 0, 0));
}

TEST_F(StageCompositionTest, CompositeSpritePlacesOffsetPartsFromThePlainPartsCorner) {
  form.SetBackground("ABG");
  form.LoadSpriteSet("#duo");
  S(80) = 300;
  S(90) = 100;
  form.ComposeScene();
  // BP (40 x 40) centred at x 300 from y 100; BQ (10 x 10) at (280 + 10, 100 + 20).
  EXPECT_EQ(Scene(281, 101), OpaqueSprite(0, 200, 0));
  // BQ covers x 290 to 299 and y 120 to 129, so (300, 130) just past it shows BP again, while
  // (279, 101) lies left of BP's x 280 to 319.
  EXPECT_EQ(Scene(290, 120), OpaqueSprite(0, 0, 200));
  EXPECT_EQ(Scene(299, 129), OpaqueSprite(0, 0, 200));
  EXPECT_EQ(Scene(300, 130), OpaqueSprite(0, 200, 0));
  EXPECT_EQ(Scene(279, 101), (Pixel{10, 20, 30}));
  // Reading stops at ":END", so a definition after it does not exist.
  form.LoadSpriteSet("#after");
  // Nothing is drawn for #after, so the background shows through.
  form.ComposeScene();
  EXPECT_EQ(Scene(300, 105), (Pixel{10, 20, 30}));
}

// Cases run in order on the same surface, so a missing picture (result 1) leaves ABG2, loaded by
// the case before it. In a colour spec each letter sets one channel, red first, so "SF00" shows
// only in r.
TEST_F(StageCompositionTest, BackgroundSpecsPicturesColoursAndComposites) {
  struct Case {
    const char* pictureSource;
    int result;
    Pixel at0, at105;  // pixels (0, 0) and (105, 105)
  };
  const Case cases[] = {
      {"S888", 0, {128, 128, 128}, {128, 128, 128}},
      {"sggg", 0, {255, 255, 255}, {255, 255, 255}},
      {"SF00", 0, {0, 0, 240}, {0, 0, 240}},
      {"#MIX", 0, {10, 20, 30}, OpaqueSprite(0, 250, 250)},
      {"abg2", 0, {200, 100, 50}, {200, 100, 50}},
      {"ANOPE", 1, {200, 100, 50}, {200, 100, 50}},  // missing: the last picture stays
      {"#NOPE", 1, {200, 100, 50}, {200, 100, 50}},
  };
  // (105, 105) lies inside MIX's PATCH (x 100 to 119, y 100 to 109), whose colour goes through the
  // sprite rule: 250 becomes 249.
  for (const Case& c : cases) {
    EXPECT_EQ(form.LoadStagePicture(c.pictureSource, form.BackgroundSurface), c.result) << c.pictureSource;
    EXPECT_EQ(At(form.BackgroundSurface, 0, 0), c.at0) << c.pictureSource;
    EXPECT_EQ(At(form.BackgroundSurface, 105, 105), c.at105) << c.pictureSource;
  }
}

TEST_F(StageCompositionTest, OverlayGoesUnderOrOverTheSpritesOrNowhere) {
  form.SetBackground("ABG");
  form.LoadSpriteSet("B0");
  S(80) = 320;
  S(90) = 110;
  Command("*ovr OV,0,300,100");
  EXPECT_EQ(S(35), 1);
  EXPECT_EQ(S(21), 300);
  EXPECT_EQ(S(22), 100);
  // The overlay covers x 300 to 399 and y 100 to 149, and B0 covers x 300 to 339 from y 110, so
  // (320, 120) is under both and (390, 140) is under the overlay only.
  const Pixel overlay = OpaqueSprite(90, 90, 90), sprite = OpaqueSprite(40, 0, 0);
  struct Case {
    int s020, s023;
    Pixel shared, overlayOnly;  // (320, 120) under both; (390, 140) under the overlay only
  };
  const Case cases[] = {
      {0, 0, sprite, overlay},
      {1, 0, overlay, overlay},
      {250, 0, sprite, {10, 20, 30}},
      {1, 128, {64, 45, 45}, {50, 55, 60}},  // plain overlay blended half and half
  };
  // S020 0 puts the overlay under the sprites, 1 puts it over them, and 250 does not draw it. S023
  // 128 blends half and half: (90 + 10) / 2 = 50 against the background and (39 + 90) / 2 = 64
  // against the sprite.
  for (const Case& c : cases) {
    S(20) = c.s020;
    S(23) = c.s023;
    form.ComposeScene();
    EXPECT_EQ(Scene(320, 120), c.shared) << c.s020 << " " << c.s023;
    EXPECT_EQ(Scene(390, 140), c.overlayOnly) << c.s020 << " " << c.s023;
  }
  Command("*ovr off,0");
  EXPECT_EQ(S(35), 0);
  form.ComposeScene();
  EXPECT_EQ(Scene(390, 140), (Pixel{10, 20, 30}));
}

TEST_F(StageCompositionTest, AnOverlayReachingPastTheStageIsCutAtItsEdges) {
  form.SetBackground("ABG");
  S(20) = 0;
  S(23) = 256;
  // The overlay would run to (849, 629); only the part up to (799, 599) is drawn, and with S023
  // 256 it is drawn in its plain colour.
  Command("*ovr OV,0,750,580");
  form.ComposeScene();
  EXPECT_EQ(Scene(799, 599), (Pixel{90, 90, 90}));
  EXPECT_EQ(Scene(749, 599), (Pixel{10, 20, 30}));
}

TEST(SceneFilter, EachFilterChangesEveryPixelAsItSays) {
  struct Case {
    int kind, level;
    Pixel in, out;
  };
  // Kind 1 scales by level / 16 (21 * 8 / 16 = 10). Kind 2 takes the average a and writes a / 4,
  // 3a / 4 and a. Kind 3 writes the average, (30 + 60 + 91) / 3 = 60. Kinds 0 and 9 change
  // nothing.
  const Case cases[] = {
      {1, 8, {100, 50, 21}, {50, 25, 10}},
      {1, 16, {100, 50, 21}, {100, 50, 21}},
      {2, 0, {30, 60, 90}, {15, 45, 60}},   // a = 60
      {3, 0, {30, 60, 91}, {60, 60, 60}},
      {0, 0, {1, 2, 3}, {1, 2, 3}},
      {9, 0, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Surface s = Solid(800, 600, c.in.b, c.in.g, c.in.r);
    ApplySceneFilterTo(s, c.kind, c.level);
    EXPECT_EQ(At(s, 0, 0), c.out) << c.kind;
    EXPECT_EQ(At(s, 799, 599), c.out) << c.kind;
  }
  Surface s(800, 600);
  // A row is 2400 bytes (800 * 3), so adding i / 2400 brings in the row number and makes nearly
  // every pixel differ from its mirror.
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = uint8_t(i * 7 + i / 2400);
  const Surface original = s;
  // Upside-down maps (x, y) to (799 - x, 599 - y), so applying it twice must give back the
  // original bytes.
  ApplySceneFilterTo(s, kFilterUpsideDown, 0);
  EXPECT_EQ(At(s, 0, 0), At(original, 799, 599));
  EXPECT_EQ(At(s, 10, 20), At(original, 789, 579));
  ApplySceneFilterTo(s, kFilterUpsideDown, 0);
  EXPECT_EQ(s.pixels, original.pixels);
}

TEST_F(StageCompositionTest, UpdateScreenComposesFiltersAndShowsTheNewStage) {
  form.SetBackground("ABG2");
  form.LoadSpriteSet("");
  S(11) = 3;  // grey
  form.Update(4);
  // The grey filter averages ABG2: (200 + 100 + 50) / 3 = 116.
  EXPECT_EQ(Window(0, 0), (Pixel{116, 116, 116}));
  EXPECT_EQ(form.StageSurface.pixels, host.WindowImage().pixels);
  EXPECT_EQ(form.State.Busy, 0);
  // Kind 0 records the change only.
  S(11) = 0;
  form.SetBackground("ABG");
  // After a kind-0 update the window keeps the old grey, although the background changed.
  form.Update(0);
  EXPECT_EQ(Window(0, 0), (Pixel{116, 116, 116}));
}

// With two sprites the positions come from S081/S082 and S091/S092, so B0 covers x 280 to 319 from
// y 200; the overlay at (0, 0) is drawn over the sprites because S020 is 1.
TEST_F(StageCompositionTest, RestoringAStageReloadsBackgroundOverlayAndSprites) {
  form.Stage.BackgroundName = "ABG";
  form.Stage.SpriteSetText = "B0,B1";
  form.Stage.OverlayName = "OV";
  S(35) = 1;
  S(20) = 1;
  S(21) = 0;
  S(22) = 0;
  S(81) = 300, S(82) = 500, S(91) = 200, S(92) = 200;
  form.RestoreStage();
  // The restore gives exactly one update, of kind 1.
  EXPECT_EQ(form.updates, std::vector<int>{1});
  EXPECT_EQ(Window(700, 500), (Pixel{10, 20, 30}));
  EXPECT_EQ(Window(10, 10), OpaqueSprite(90, 90, 90));
  EXPECT_EQ(Window(300, 210), OpaqueSprite(40, 0, 0));
  EXPECT_EQ(Window(500, 210), OpaqueSprite(80, 0, 0));
}

// Only definitions after the "$debug_out" marker are exported, so SKIPPED is not. Names are
// upper-cased and passed through SafeFileName, which keeps the files inside BMP.
TEST(StageExport, CompositeBackgroundsAfterTheMarkerAreWrittenInsideTheBmpFolder) {
  TempFolder folder;
  WritePictureArchive(folder.path() / "gz_gra.gmz", {{"ABG", Solid(800, 600, 1, 2, 3)}});
  WriteScriptArchive(folder.path() / "gz_data.gmz",
                     {{"main", "*sleep 1\n"},
                      {"_bgset", ":SKIPPED\nABG\n$debug_out\n:one\nABG\n:../../ESCAPE\nABG\n:sub/dir\nABG\n:END\n"}});
  HeadlessHost host;
  host.SetEchoMessages(false);
  RecordingForm form{host, folder.path()};
  form.fakeScripts = false;
  form.DeveloperMode = true;  // the export is an authors' tool
  host.Attach(&form);
  // Starting the form in developer mode is what runs the export.
  form.FormCreate();

  std::vector<std::string> written;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder.path())) {
    if (e.path().extension() == ".bmp") written.push_back(std::filesystem::relative(e.path(), folder.path()).string());
  }
  std::sort(written.begin(), written.end());
  // The marker itself is not kept among the background definitions.
  EXPECT_EQ(written, (std::vector<std::string>{"BMP/.._.._ESCAPE.bmp", "BMP/ONE.bmp", "BMP/SUB_DIR.bmp"}));
  EXPECT_EQ(std::count(form.Stage.BackgroundSetDefinitions.begin(), form.Stage.BackgroundSetDefinitions.end(),
                       "$DEBUG_OUT"), 0);

  std::ifstream in(folder.path() / "BMP" / "ONE.bmp", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 54 bytes of header plus 800 * 600 pixels of three bytes each; byte 28 of a BMP header holds
  // the bits per pixel.
  ASSERT_EQ(bytes.size(), 54u + 800 * 600 * 3);
  // Bytes 54 and 56 are the blue and red of the first pixel, 1 and 3 as written.
  EXPECT_EQ(bytes[28], 24);
  EXPECT_EQ(bytes[54], 1);
  EXPECT_EQ(bytes[56], 3);
}

// Backslash, slash, colon and control characters become "_", ".." gets a leading "_", and an empty
// name becomes "_".
TEST(SafeFileNames, NamesFromGameDataCannotLeaveTheirFolder) {
  EXPECT_EQ(SafeFileName("A01"), "A01");
  EXPECT_EQ(SafeFileName("../x"), ".._x");
  EXPECT_EQ(SafeFileName(".."), "_..");
  EXPECT_EQ(SafeFileName(""), "_");
  EXPECT_EQ(SafeFileName("a\\b:c\x01"), "a_b_c_");
}

}  // namespace
}  // namespace glomix::testing
