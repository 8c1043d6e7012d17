// The recollection: the scene file read into tabs and entries, reached marks with their headings,
// the record slots edited by drag and drop and kept in "kaiso.dat", a double click that replays a
// scene and comes back, the slot-name dialog, and choices recorded in one playthrough and
// replayed in the next.
//
// Golden frames live in tests/golden/recollection.txt. To rewrite them after a deliberate change
// run GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='Recollection*'
#include "test_paths.h"
#include <gtest/gtest.h>

#include "extras/recollection_screen.h"
#include "golden_frames.h"
#include "player/save_data.h"
#include "stage_test_util.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/recollection.txt");

// Entries: 0 :PAGE1, 1 *Chapter one, 2 First, 3 Second, 4 *, 5 Third, 6 :PAGE2, 7 Fourth,
// 8 :PAGE3, 9 Fifth, 10 :END.
const char kFlashback[] =
    ":SETTING\npage1,page2\npage3\n:page1\n*Chapter one\nFirst,scene1\nSecond:scene2\n*\nThird,scene3\n"
    ":page2\nFourth,scene4\n\n:page3\nFifth,scene5\n:END\nNever,scene6\n";

ImageView Image(const std::string& text, std::string* bytes) {
  *bytes = text;
  for (char& c : *bytes) c = c == '\n' ? '\0' : c;
  return {reinterpret_cast<const uint8_t*>(bytes->data()), static_cast<int32_t>(bytes->size())};
}

TEST(RecollectionList, TabsEntriesAndHeadingsMarkedWithTheirScenes) {
  std::string bytes;
  const RecollectionList list = ReadRecollectionList(Image(kFlashback, &bytes));
  ASSERT_EQ(list.titles.size(), 11u);
  EXPECT_EQ(list.tabCount, 2);
  EXPECT_EQ(list.pageCounts[0], 2);
  EXPECT_EQ(list.tabs[0][1], ":PAGE2");
  EXPECT_EQ(list.tabs[1][0], ":PAGE3");
  EXPECT_EQ(list.titles[3], "SECOND");
  EXPECT_EQ(list.scripts[3], "SCENE2");
  EXPECT_EQ(list.titles[10], ":END");
  EXPECT_TRUE(list.IsScene(9));
  for (int32_t notScene : {0, 1, 4, 10, 11, -3, 1 << 30}) EXPECT_FALSE(list.IsScene(notScene)) << notScene;

  struct Case {
    const char* script;
    std::vector<int> bits;
  } cases[] = {{"SCENE3", {1, 5}},  // past the bare "*" to the heading
               {"SCENE4", {1, 7}},  // past a page label, onto an earlier page
               {"SCENE6", {}},      // after :END
               {"K_SCENE1", {}}};
  for (const Case& c : cases) {
    BitBank<2000> r;
    MarkRecollectionReached(list, c.script, r);
    std::vector<int> set;
    for (int i = 0; i < 2000; ++i) if (r.Get(i)) set.push_back(i);
    EXPECT_EQ(set, c.bits) << c.script;
  }
}

TEST(RecollectionSlots, DropsInsertAtTheRowOrAppendAndAFullSlotLosesItsLast) {
  struct Case {
    const char* what;
    std::vector<int32_t> before;
    int takeFrom;  // -1: an entry from the list
    int dropRow;
    std::vector<int32_t> after;
  } cases[] = {
      {"list onto an occupied row", {2, 3, 5}, -1, 1, {2, 9, 3, 5}},
      {"list below the entries", {2, 3}, -1, 7, {2, 3, 9}},
      {"slot entry to a later row", {2, 3, 5, 7}, 0, 3, {3, 5, 2, 7}},
      {"slot entry below the entries", {2, 3, 5}, 0, 6, {3, 5, 2}},
  };
  for (const Case& c : cases) {
    std::array<int32_t, 50> stored{};
    std::copy(c.before.begin(), c.before.end(), stored.begin());
    SlotEntries slot{stored.data()};
    int row = c.dropRow;
    int32_t entry = 9;
    if (c.takeFrom >= 0) {
      entry = slot.TakeOut(c.takeFrom);
      if (c.takeFrom < row) row -= 1;
    }
    slot.InsertAt(row, entry);
    slot.MakeContiguous();
    EXPECT_EQ(std::vector<int32_t>(stored.begin(), stored.begin() + slot.Count()), c.after) << c.what;
  }
  std::array<int32_t, 50> full{};
  for (int i = 0; i < 25; ++i) full[i] = 100 + i;
  SlotEntries slot{full.data()};
  slot.InsertAt(0, 9);
  EXPECT_EQ(full[0], 9);
  EXPECT_EQ(full[24], 123);  // 124 fell off
  slot.InsertAt(30, 8);      // no room below a full slot
  EXPECT_EQ(slot.Count(), 25);
  EXPECT_EQ(full[25], 0);
}

TEST(RecollectionFile, NamesThatFillTheirFieldEndInsideItWithoutAHalfCharacter) {
  RecollectionData data;
  std::vector<uint8_t> bytes = EncodeRecollection(data);
  // Slot 0's name: 63 bytes of 'A' then a lead byte in the field's last byte; slot 1's: 62 'B'
  // and a lead byte at 62, its trail at 63.
  std::fill_n(bytes.begin() + 2000, 63, 'A');
  bytes[2000 + 63] = 0x82;
  std::fill_n(bytes.begin() + 2064, 62, 'B');
  bytes[2064 + 62] = 0x82, bytes[2064 + 63] = 0xA0;
  const RecollectionData read = DecodeRecollection(bytes);
  EXPECT_EQ(read.SlotNames[0], std::string(63, 'A'));
  EXPECT_EQ(read.SlotNames[1], std::string(62, 'B'));
}

TEST(SlotNameDialog, OkCutsTo24BytesCancelRestoresAndTheCloseBoxKeeps) {
  TForm6 dialog;
  dialog.Edit1 = "Old";
  dialog.FormShow();
  dialog.SetEditUtf8("abcdefghijklmnopqrstuvwxyz1234");
  dialog.BitBtn1Click();
  EXPECT_EQ(dialog.Edit1, "abcdefghijklmnopqrstuvwx");
  dialog.FormShow();
  dialog.SetEditUtf8("\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A\xE3\x81\x8B\xE3\x81\x8D"
                     "\xE3\x81\x8F\xE3\x81\x91\xE3\x81\x93\xE3\x81\x95\xE3\x81\x97\xE3\x81\x99");  // 13 kana
  dialog.BitBtn1Click();
  EXPECT_EQ(dialog.Edit1.size(), 24u);  // twelve whole characters
  const std::string kana = dialog.Edit1;
  dialog.FormShow();
  dialog.SetEditUtf8("Changed");
  dialog.BitBtn2Click();
  EXPECT_EQ(dialog.Edit1, kana);
  dialog.FormShow();
  dialog.SetEditUtf8(std::string(40, 'z'));
  dialog.FormClose();
  EXPECT_EQ(dialog.Edit1, std::string(36, 'z'));
}

// In a UTF-8 game the name stays UTF-8 and OK cuts it at a whole character: never a split
// three- or four-byte sequence in the 24 bytes kaiso.dat keeps.
TEST(SlotNameDialog, AUtf8GamesNameIsCutAtAWholeCharacter) {
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {
      {"\uAC00\uB098\uB2E4\uB77C\uB9C8\uBC14\uC0AC\uC544\uC790",  // nine Hangul, 27 bytes
       "\uAC00\uB098\uB2E4\uB77C\uB9C8\uBC14\uC0AC\uC544"},
      {"ab\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",  // 2 + 6 * 4 bytes
       "ab\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"},
      {"Z\u00F6\u00EB's \u0420\u043E\u0441\u0441\u0438\u044F \u4E2D\u6587", "Z\u00F6\u00EB's \u0420\u043E\u0441\u0441\u0438\u044F \u4E2D"},
  };
  for (const auto& c : cases) {
    TForm6 dialog;
    dialog.Encoding = TextEncoding::Utf8;
    dialog.FormShow();
    dialog.SetEditUtf8(c.typed);
    EXPECT_EQ(dialog.EditUtf8(), dialog.Edit1) << "shown as typed, not as Shift-JIS";
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.Edit1, c.kept);
    EXPECT_EQ(FirstInvalidUtf8Byte(dialog.Edit1), std::string::npos);
  }
}

// ---- The screen in a running game.

Surface Pattern(uint8_t tint) {
  Surface s(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      p[0] = uint8_t(tint + x / 16), p[1] = uint8_t(tint / 2 + y / 8), p[2] = uint8_t(60);
    }
  }
  return s;
}

class RecollectionForm : public TForm1 {
 public:
  using TForm1::TForm1;
  using TForm1::SyncSystemData;
};

const Scripts kGame = {
    {"sys_flashbak", kFlashback},
    {"main", "*kaisou\n!V001=1\n*sleep 100000\n"},
    {"k_scene1", "!V010=1\n*music 4\n*vend\n"},
    {"k_scene2", "!V011=1\n*vend\n"},
    {"scene2", "*gra A_PIC2\n*sleep 1\n"},
};

class RecollectionPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteScriptArchive(folder.path() / "gz_data.gmz", kGame);
    WritePictureArchive(folder.path() / "gz_gra.gmz",
                        {{"ss_kaiso", Pattern(20)}, {"ss_kaiso2", Pattern(140)}, {"ss_kaiso_p", OpaqueSideBySide(28, 116, 90, 90, 0)},
                         {"A_PIC2", Solid(800, 600, 30, 60, 90)}});
    StartEngine(host, form, false);
    // The system data and record slots the test binary's runs share may hold earlier tests' marks.
    form.Banks.R.Clear();
    form.Saves.Recollection = RecollectionData{};
    for (int bit : {1, 2, 3}) form.Banks.R.Set(bit, true);  // the heading and the first two scenes
    host.Run(200);
    ASSERT_EQ(form.State.ScreenMode, Screen::Recollection);
  }
  void Press(int x, int y) {
    form.PBMouseMove(x, y);
    form.PBMouseDown(MouseButton::Left, x, y);
  }
  // Input lines as the headless runner takes them, then `ms` of play.
  void Play(const std::string& input, uint32_t ms) {
    SendInput(host, input);
    host.Run(ms);
  }
  // A drag of the runner's own press, move and release; then the double-click time runs out.
  void Drag(int fromX, int fromY, int toX, int toY) {
    Play("press " + std::to_string(fromX) + " " + std::to_string(fromY) + "\nmove " + std::to_string(toX) + " " +
             std::to_string(toY) + "\nrelease " + std::to_string(toX) + " " + std::to_string(toY) + "\n",
         400);
  }
  std::vector<int32_t> StoredSlot(int slot) {
    form.SyncSystemData();
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(SaveFolder::ReadFile(form.Saves.Folder.RecollectionPath(), kRecollectionFileSize, &bytes));
    const RecollectionData data = DecodeRecollection(bytes);
    std::vector<int32_t> entries;
    for (int i = 0; i < kRecollectionEntries && data.Slots[slot * kRecollectionEntries + i] != 0; ++i) {
      entries.push_back(data.Slots[slot * kRecollectionEntries + i]);
    }
    return entries;
  }

  TempFolder folder;
  HeadlessHost host;
  RecollectionForm form{host, folder.path()};
};

// Cells: the heading in row 0; FIRST (entry 2) at cell 3 (25, 170), SECOND (3) at cell 4
// (191, 170); the unreached THIRD at cell 9.
TEST_F(RecollectionPlay, DragAndDropFillTheSlotInTheOrderKaisoDatKeeps) {
  EXPECT_EQ(form.Recollection.CellEntry(3), 2);
  EXPECT_EQ(form.Recollection.CellEntry(4), 3);
  EXPECT_EQ(form.Recollection.CellEntry(9), 0);
  Drag(30, 172, 600, 160);  // FIRST into the empty slot
  EXPECT_EQ(StoredSlot(0), (std::vector<int32_t>{2}));
  Drag(196, 172, 600, 160);  // SECOND onto row 0: before FIRST
  EXPECT_EQ(StoredSlot(0), (std::vector<int32_t>{3, 2}));
  Drag(600, 157, 600, 190);  // the slot's SECOND below the entries: it goes last
  EXPECT_EQ(StoredSlot(0), (std::vector<int32_t>{2, 3}));
  Drag(600, 171, 300, 300);  // SECOND dragged out of the panel: removed
  EXPECT_EQ(StoredSlot(0), (std::vector<int32_t>{2}));
  Drag(30, 172, 300, 300);  // a list scene dropped outside: nothing
  EXPECT_EQ(StoredSlot(0), (std::vector<int32_t>{2}));
  EXPECT_EQ(StoredSlot(1), (std::vector<int32_t>{}));

  // The slot's name through the dialog; the third slot, never named, shows its number.
  Play("answer slotname Boss fights\nclick 430 570\n", 20);
  EXPECT_EQ(form.Saves.Recollection.SlotNames[0], "Boss fights");
  Play("click " + std::to_string(72 + 44 * 2 + 5) + " 520\n", 20);
  EXPECT_EQ(form.Recollection.Slot(), 2);
  EXPECT_EQ(form.Saves.Recollection.SlotNames[2], "Record Slot 3");
  Play("click 77 520\nmove 300 300\n", 20);
  GoldenFrames golden(kGoldenFile, "# name, FNV-1a 64 of the window's BGR bytes. Rewritten by the Recollection tests\n"
                                   "# with GLOMIX_UPDATE_GOLDEN=1.\n");
  golden.Add("filled_slot", host.WindowImage());
  golden.Check();
}

// The pad reaches the screen: the reached scenes, the other slots and the buttons are targets, and
// a move from one slot button to the next, then A, shows that slot.
TEST_F(RecollectionPlay, ThePadReachesTheScenesTheSlotsAndTheButtons) {
  auto listed = [&](const std::string& name) {
    for (const FocusTarget& t : form.CollectFocusTargets()) {
      if (t.name == name) return true;
    }
    return false;
  };
  EXPECT_TRUE(listed("scene 2"));
  EXPECT_TRUE(listed("scene 3"));
  EXPECT_FALSE(listed("scene 4")) << "a scene not reached yet";
  EXPECT_FALSE(listed("slot 1")) << "the slot shown";
  EXPECT_TRUE(listed("slot 2"));
  EXPECT_TRUE(listed("action 1"));
  Play("move " + std::to_string(72 + 44 * 2 + 22) + " 535\npad right\n", 20);
  EXPECT_EQ(form.FocusedItem(), "slot 4");
  Play("pad a\n", 20);
  EXPECT_EQ(form.Recollection.Slot(), 3);
}

// The pad fills the slot without the mouse: A takes a scene, the focus moves to a row, A drops it
// there; a scene of the slot goes away the same way; B puts a carried scene back; A twice without
// a move replays the scene, as a double click does.
TEST_F(RecollectionPlay, ThePadTakesAndDropsScenesIntoTheSlot) {
  auto focusOn = [&](const std::string& name) {
    for (const FocusTarget& t : form.CollectFocusTargets()) {
      if (t.name == name) return Play("move " + std::to_string(t.x) + " " + std::to_string(t.y) + "\n", 20);
    }
    ADD_FAILURE() << name << " is no target";
  };
  focusOn("scene 2");
  Play("pad a\n", 20);
  EXPECT_EQ(form.Recollection.DraggedEntry(), 2);
  Play("pad right\n", 20);
  EXPECT_EQ(form.FocusedItem(), "drop row 1") << "only the places it can go are targets";
  Play("pad a\n", 20);
  EXPECT_EQ(StoredSlot(0), (std::vector<int32_t>{2}));
  EXPECT_EQ(form.Recollection.DraggedEntry(), 0);

  focusOn("scene 3");  // SECOND after FIRST
  Play("pad a\n", 20);
  focusOn("drop row 2");
  Play("pad a\n", 20);
  EXPECT_EQ(StoredSlot(0), (std::vector<int32_t>{2, 3}));

  focusOn("row 2");  // the slot's SECOND before FIRST
  Play("pad a\n", 20);
  focusOn("drop row 1");
  Play("pad a\n", 20);
  EXPECT_EQ(StoredSlot(0), (std::vector<int32_t>{3, 2}));

  focusOn("row 1");  // B puts it back where it was
  Play("pad a\n", 20);
  focusOn("drop away");
  Play("pad b\n", 20);
  EXPECT_EQ(form.Recollection.DraggedEntry(), 0);
  EXPECT_EQ(StoredSlot(0), (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(form.State.ScreenMode, Screen::Recollection) << "B while carrying does not leave the screen";

  focusOn("row 1");  // out of the slot
  Play("pad a\n", 20);
  focusOn("drop away");
  Play("pad a\n", 20);
  EXPECT_EQ(StoredSlot(0), (std::vector<int32_t>{2}));

  focusOn("scene 3");  // A, A: the scene plays (it sets V011 and ends at once)
  EXPECT_EQ(form.Banks.V(11), 0);
  Play("pad a\npad a\n", 100);
  EXPECT_EQ(form.Banks.V(11), 1);
  EXPECT_EQ(form.State.ScreenMode, Screen::Recollection);
  EXPECT_EQ(StoredSlot(0), (std::vector<int32_t>{2})) << "a replay leaves the slot as it was";
}

TEST_F(RecollectionPlay, ADoubleClickReplaysTheSceneAndVendComesBackWithTrackEleven) {
  const CallFrame before = form.Script.CallStack[0];
  const int32_t readPos = form.Script.ReadPos;
  Press(30, 172);
  form.PBMouseUp(MouseButton::Left, 30, 172);
  form.PBMouseDown(MouseButton::Left, 30, 172);  // within the five ticks, without a move
  form.PBMouseUp(MouseButton::Left, 30, 172);
  EXPECT_EQ(form.State.ReplayMode, 2);
  EXPECT_EQ(form.Script.CurrentScriptName, "k_SCENE1");
  host.Run(500);
  EXPECT_EQ(form.Banks.V(10), 1);
  EXPECT_EQ(form.State.ScreenMode, Screen::Recollection);
  EXPECT_EQ(form.State.ReplayMode, 0);
  EXPECT_EQ(form.Banks.S(5), 11);
  EXPECT_EQ(form.Script.ReadPos, readPos);
  EXPECT_EQ(form.Script.CallStack[0].ReadPos, before.ReadPos);
  EXPECT_EQ(form.Banks.V(1), 0);  // main still waits behind the screen

  // A slot of two plays both, "次シーンへ" offered for the first only; then back to the screen.
  Drag(30, 172, 600, 160);
  Drag(196, 172, 600, 180);
  Press(700, 560);  // play the slot
  form.PBMouseUp(MouseButton::Left, 700, 560);
  EXPECT_EQ(form.Script.CurrentScriptName, "k_SCENE1");
  EXPECT_TRUE(form.Menus.Find("N1")->visible);
  host.Run(300);
  EXPECT_EQ(form.Banks.V(11), 1);
  EXPECT_EQ(form.State.ScreenMode, Screen::Recollection);
  EXPECT_FALSE(form.Menus.Find("N1")->visible);

  // Leave: main goes on after `kaisou`.
  Press(600, 560);
  form.PBMouseUp(MouseButton::Left, 600, 560);
  host.Run(200);
  EXPECT_EQ(form.State.ScreenMode, Screen::Play);
  EXPECT_EQ(form.Banks.V(1), 1);
}

TEST_F(RecollectionPlay, ARightClickPreviewsTheScenesPicturesAndMarksThemSeen) {
  form.PBMouseMove(196, 172);
  form.PBMouseDown(MouseButton::Right, 196, 172);
  // The preview showed A_PIC2 blended over the screen, then the screen again.
  EXPECT_EQ(At(form.SceneSurface, 400, 300), (Pixel{30, 60, 90}));
  EXPECT_EQ(host.WindowImage().pixels, form.StageSurface.pixels);
}

// Three choices recorded; S161 = 2 makes `rec` replay them: the first three `select` menus are
// answered from the record, the fourth waits for the player, whose choice is recorded after them.
TEST(RecordedChoices, TheFirstThreeSelectsReplayAndTheFourthWaitsAndIsRecorded) {
  std::string script = "*rec\n";
  for (int n = 1; n <= 4; ++n) {
    const std::string v = "V00" + std::to_string(n), next = "s" + std::to_string(n + 1);
    script += "*select\n{A\n!" + v + "=1\n*go " + next + "\n{B\n!" + v + "=2\n*go " + next + "\n}\n:" + next + "\n";
  }
  script += "*sleep 100000\n";
  TempFolder folder;
  WriteScriptArchive(folder.path() / "gz_data.gmz", {{"main", script}});
  WritePictureArchive(folder.path() / "gz_gra.gmz", {{"BG", Solid(8, 8, 0, 0, 0)}});
  HeadlessHost host;
  TForm1 form{host, folder.path()};
  StartEngine(host, form, false);
  form.Choice.RecordedChoices[0] = 2, form.Choice.RecordedChoices[1] = 1, form.Choice.RecordedChoices[2] = 2;
  form.Banks.S(161) = 2;
  form.Banks.S(162) = 3;
  for (int t = 0; t < 10000 && form.State.ChoiceKind == 0; t += 20) host.Run(20);
  EXPECT_EQ(form.Banks.V(1), 2);
  EXPECT_EQ(form.Banks.V(2), 1);
  EXPECT_EQ(form.Banks.V(3), 2);
  ASSERT_NE(form.State.ChoiceKind, 0);
  EXPECT_EQ(form.Banks.V(4), 0);
  EXPECT_EQ(form.Banks.S(161), 1);
  form.ConfirmChoiceCase(1);
  host.Run(200);
  EXPECT_EQ(form.Banks.V(4), 1);
  EXPECT_EQ(form.Banks.S(162), 4);
  EXPECT_EQ(form.Choice.RecordedChoices[3], 1);
}

}  // namespace
}  // namespace glomix::testing
