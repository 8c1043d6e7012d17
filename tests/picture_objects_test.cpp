// The "obj_" command on a started game: objects drawn on the window, into the stage and into the
// object buffer, with every copy cut to its target.
#include "gfx/picture_objects.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

// A 64 x 96 object picture: colour (b40 g80 r200) above, its mask below. The left 32 columns are
// opaque and the right 32 clear, a boundary on a whole 8-byte group.
Surface HalfMaskedObject() {
  Surface s(64, 96);
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      if (y < 48) p[0] = 40, p[1] = 80, p[2] = 200;
      else std::memset(p, x < 32 ? 255 : 0, 3);
    }
  }
  return s;
}

Surface Checkered() {
  Surface s(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t((x / 16 + y / 16) % 2 ? 220 : 30);
    }
  }
  return s;
}

// What the object leaves at (x, y) over `base`: opaque columns give the colour at 255/256, clear
// ones keep the base.
Surface WithObjectAt(const Surface& base, int x, int y) {
  Surface out = base;
  for (int r = 0; r < 48; ++r) {
    for (int c = 0; c < 32; ++c) {
      if (x + c < 0 || x + c >= 800 || y + r < 0 || y + r >= 600) continue;
      uint8_t* p = out.Row(y + r) + (x + c) * 3;
      p[0] = 40 * 255 >> 8, p[1] = 80 * 255 >> 8, p[2] = 200 * 255 >> 8;
    }
  }
  return out;
}

class PictureObjectTest : public StageTest {
 protected:
  void SetUp() override {
    Start({{"OBJ", HalfMaskedObject()}, {"BACK", Solid(800, 600, 1, 2, 3)}});
    SetStage(Checkered());
  }
  void SetStage(const Surface& s) {
    form.StageSurface = s;
    host.Present(s, s.Bounds());
  }
  // Runs "obj_" + text and returns the virtual time it took.
  uint32_t Obj(const std::string& text) {
    const uint32_t start = host.Now();
    Command("*obj_" + text);
    return host.Now() - start;
  }
};

TEST_F(PictureObjectTest, FixChangesOnlyItsRectangleOfTheStageAndTheWindow) {
  const Surface before = form.StageSurface;
  Obj("load 3,OBJ");
  Obj("fix 3,100,100");
  const Surface expected = WithObjectAt(before, 100, 100);
  // Nothing outside (100, 100)-(164, 148) changes; inside, the clear half keeps the stage.
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(expected));
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(expected));
  EXPECT_EQ(At(form.StageSurface, 99, 100), At(before, 99, 100));
  EXPECT_EQ(At(form.StageSurface, 100, 147), (Pixel{39, 79, 199}));
  EXPECT_EQ(At(form.StageSurface, 132, 120), At(before, 132, 120));
  EXPECT_EQ(At(form.StageSurface, 100, 148), At(before, 100, 148));
}

TEST_F(PictureObjectTest, SetDrawsOnTheWindowOnlyAndEraseShowsTheStageAgain) {
  const Surface stage = form.StageSurface;
  Obj("LOAD 0,OBJ");
  EXPECT_EQ(Obj("set 0 300 200 120"), 120u);  // blanks separate too; the wait paces the frame
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(WithObjectAt(stage, 300, 200)));
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(stage));

  Obj("era 0,300,200");
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(stage));

  // A freed object, a number never loaded and numbers outside 0-31 draw nothing.
  Obj("del 0");
  for (const char* line : {"set 0,10,10", "set 5,10,10", "load 32,OBJ", "load -1,OBJ", "set 32,10,10",
                           "fix -1,10,10", "era 99,0,0"}) {
    Obj(line);
    EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(stage)) << line;
    EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(stage)) << line;
  }
  // Expressions give the numbers.
  form.Banks.V(7) = 2;
  form.Banks.V(8) = 250;
  Obj("load V007,OBJ");
  Obj("fix V007,V008,V008+10");
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(WithObjectAt(stage, 250, 260)));
}

TEST_F(PictureObjectTest, ObjectsPartlyOffTheStageDrawTheirVisiblePart) {
  Obj("load 1,OBJ");
  struct Case {
    int x, y;
  } cases[] = {{780, 580}, {-20, -30}, {-10, 590}, {900, 700}, {-100, 300}};
  for (const Case& c : cases) {
    const Surface before = form.StageSurface;
    Obj("fix 1," + std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(WithObjectAt(before, c.x, c.y))) << c.x << "," << c.y;
    Obj("b_make");
    Obj("b_reset");
    Obj("b_set 1," + std::to_string(c.x) + "," + std::to_string(c.y));
    Obj("b_end");
  }
}

TEST_F(PictureObjectTest, TheBufferBuildsAPictureBeforeItIsShown) {
  const Surface stage = form.StageSurface;
  Obj("load 4,OBJ");
  Obj("b_set 4,0,0");  // no buffer yet: nothing
  Obj("b_show");
  Obj("b_end");
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(stage));
  EXPECT_FALSE(form.Objects.BufferExists());

  Obj("b_make");
  Obj("b_reset");
  Obj("b_set 4,10,20");
  Obj("b_set 4,400,300");
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(stage));  // built out of sight
  Obj("b_show");
  const Surface built = WithObjectAt(WithObjectAt(stage, 10, 20), 400, 300);
  EXPECT_EQ(HashSurface(host.WindowImage()), HashSurface(built));
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(stage));
  Obj("b_end");
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(built));
  EXPECT_FALSE(form.Objects.BufferExists());

  // "b_make NAME" puts the picture into the stage first; a second "b_make" keeps the buffer.
  Obj("b_make BACK");
  EXPECT_EQ(At(form.StageSurface, 5, 5), (Pixel{1, 2, 3}));
  Obj("b_reset");
  Obj("b_set 4,0,0");
  Obj("b_make");
  Obj("b_end");
  EXPECT_EQ(HashSurface(form.StageSurface), HashSurface(WithObjectAt(Solid(800, 600, 1, 2, 3), 0, 0)));
}

TEST(ObjectArgumentsTest, SplitsAtCommasAndBlanks) {
  EXPECT_EQ(ObjectArguments(" 3, 100 ,V001+2,,50\r"),
            (std::vector<std::string>{"3", "100", "V001+2", "50"}));
  EXPECT_TRUE(ObjectArguments("").empty());
}

}  // namespace
}  // namespace glomix::testing
