// A game whose configuration says ENCODING:UTF-8: characters of one to four bytes counted whole,
// cut at character boundaries where a fixed field of a save cannot hold them, names of any script.
#include <gtest/gtest.h>

#include <fstream>

#include "engine_harness.h"
#include "player/name_dialog.h"
#include "player/save_data.h"
#include "stage_test_util.h"
#include "text/char_encoding.h"

namespace glomix::testing {
namespace {

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, four bytes

TEST(CharEncodingTest, LengthsCellsAndCodesOfEachKindOfCharacter) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    int length, cells;
    uint32_t code;
  } const kCases[] = {
      {"A", TextEncoding::Utf8, 1, 1, 'A'},
      {"\xC3\xA9", TextEncoding::Utf8, 2, 1, 0xE9},             // é
      {"\xD0\x96", TextEncoding::Utf8, 2, 1, 0x416},            // Ж
      {"\xED\x95\x9C", TextEncoding::Utf8, 3, 2, 0xD55C},       // 한
      {"\xE4\xBD\xA0", TextEncoding::Utf8, 3, 2, 0x4F60},       // 你
      {kGrin, TextEncoding::Utf8, 4, 2, 0x1F600},
      {"\xFF", TextEncoding::Utf8, 1, 1, 0xFFFD},               // never a lead byte
      {"\xC3(", TextEncoding::Utf8, 1, 1, 0xFFFD},              // a lead byte without its follower
      {"\xC0\xAF", TextEncoding::Utf8, 1, 1, 0xFFFD},           // an overlong '/'
      {"\xED\xA0\x80", TextEncoding::Utf8, 1, 1, 0xFFFD},       // a surrogate
      {"\xF4\x90\x80\x80", TextEncoding::Utf8, 1, 1, 0xFFFD},   // past U+10FFFF
      {"\x82\xA0", TextEncoding::ShiftJis, 2, 2, 0x82A0},       // あ
      {"\xB1", TextEncoding::ShiftJis, 1, 1, 0xB1},             // half-width ｱ
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(CharLength(c.encoding, p, c.bytes.size()), c.length);
    EXPECT_EQ(CharCells(c.encoding, p, c.bytes.size()), c.cells);
    EXPECT_EQ(DecodeChar(c.encoding, p, c.bytes.size()), c.code);
  }
}

TEST(CharEncodingTest, CutsKeepWholeCharactersAndMalformedBytesBecomeReplacements) {
  const std::string mixed = "a" + kGrin + "\xC3\xA9" + kGrin;  // 1 + 4 + 2 + 4 bytes
  const std::pair<size_t, std::string> kCuts[] = {
      {0, ""}, {1, "a"}, {4, "a"}, {5, "a" + kGrin}, {6, "a" + kGrin}, {7, "a" + kGrin + "\xC3\xA9"},
      {10, "a" + kGrin + "\xC3\xA9"}, {11, mixed}, {99, mixed}};
  for (const auto& [limit, kept] : kCuts) EXPECT_EQ(CutAtCharBoundary(TextEncoding::Utf8, mixed, limit), kept) << limit;
  EXPECT_EQ(CutAtCharBoundary(TextEncoding::ShiftJis, "a\x82\xA0", 2), "a");
  EXPECT_EQ(CountChars(TextEncoding::Utf8, mixed), 4u);
  EXPECT_EQ(FirstInvalidUtf8Byte(mixed), std::string_view::npos);
  EXPECT_EQ(FirstInvalidUtf8Byte("ok\xE4\xBD"), 2u);
  EXPECT_EQ(GameTextToUtf8(TextEncoding::Utf8, "a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

// A UTF-8 game, its saves in a folder of their own.
class Utf8GameTest : public ::testing::Test {
 protected:
  void Start(const std::string& main) {
    WriteScriptArchive(folder.path() / "gz_data.gmz",
                       {{"_config", "TITLE:Zoë\nENCODING:UTF-8\nMOJI_MAX_X:56\nMOJI_MAX_Y:4\nEND\n"}, {"main", main}});
    WritePictureArchive(folder.path() / "gz_gra.gmz", {});
    form.fakeScripts = false;
    form.SaveDirOverride = folder.path() / "saves";
    StartEngine(host, form);
  }
  void RunToWait() {
    for (int i = 0; i < 200 && form.State.WaitState == 0; ++i) host.Run(host.Now() + 50);
  }

  TempFolder folder;
  HeadlessHost host;
  RecordingForm form{host, folder.path()};
};

// The speaker (a field of 20 bytes), a name slot (63), the description's title (63), the comment
// (30) and a backlog record (69) each get four-byte characters they cannot all hold: each keeps
// the whole characters that fit and nothing of the next, in the file and after loading it.
TEST_F(Utf8GameTest, SaveAndLoadCutFourByteCharactersAtTheFieldsEnd) {
  const std::string speaker = "a" + Repeat(kGrin, 6);  // 25 bytes
  Start(">" + speaker + "\n" + Repeat(kGrin, 30) + "\\\n");
  RunToWait();
  ASSERT_EQ(form.State.WaitState, 1);
  const std::string record(form.Script.BacklogStore.data() + kBacklogRecordSize);
  EXPECT_EQ(record, Repeat(kGrin, 17));  // 68 of the record's 69 bytes: the 18th would not fit whole
  form.Script.NameSlots[2] = Repeat(kGrin, 16);          // 64 bytes
  form.Script.NameSlots[9] = Repeat("\xC3\xA4", 40);     // ä, 80 bytes
  ASSERT_TRUE(form.SaveGame(1, true)) << form.SaveProblem();
  ASSERT_TRUE(form.WriteComment(1, Repeat(kGrin, 8)));   // 32 bytes

  std::vector<uint8_t> bytes;
  {
    std::ifstream in(form.Saves.Folder.SlotPath(1), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  SlotContents saved;
  std::string error;
  ASSERT_TRUE(DecodeSlot(bytes, &saved, &error)) << error;
  EXPECT_EQ(saved.SpeakerName, "a" + Repeat(kGrin, 4));
  EXPECT_EQ(saved.NameSlots[2], Repeat(kGrin, 15));
  const std::string& description = saved.Description;
  EXPECT_EQ(description.substr(description.size() - 62), Repeat("\xC3\xA4", 31));
  EXPECT_EQ(saved.Comment, Repeat(kGrin, 7));
  for (const std::string& field : {saved.SpeakerName, description, saved.Comment, saved.NameSlots[2]}) {
    EXPECT_EQ(FirstInvalidUtf8Byte(field), std::string_view::npos) << field;
  }

  form.Script.NameSlots[2] = "x";
  form.Script.SpeakerName.clear();
  ASSERT_TRUE(form.LoadGame(1, true));
  EXPECT_EQ(form.Script.NameSlots[2], Repeat(kGrin, 15));
  EXPECT_EQ(form.Script.SpeakerName, "a" + Repeat(kGrin, 4));
  EXPECT_EQ(std::string(form.Script.BacklogStore.data() + kBacklogRecordSize), Repeat(kGrin, 17));
}

// `*string` and `*title` keep 63 bytes of their text: a character that would cross byte 63 is left
// out whole, so the name slots and the description of every save stay well-formed UTF-8.
TEST_F(Utf8GameTest, StringAndTitleCutAtACharacterBoundary) {
  struct Case {
    std::string text, kept;
  } const kCases[] = {
      {Repeat("a", 62) + "\xD0\x96", Repeat("a", 62)},                   // Ж over bytes 62-63
      {Repeat("a", 61) + "\xE4\xBD\xA0", Repeat("a", 61)},               // 你 over bytes 61-63
      {Repeat("a", 60) + kGrin, Repeat("a", 60)},                        // four bytes over 60-63
      {Repeat("a", 59) + kGrin + "b", Repeat("a", 59) + kGrin},          // ends at byte 62 exactly
      {Repeat("\xCE\xB1", 40), Repeat("\xCE\xB1", 31)},                  // α x 40: 31 fit
      {Repeat("a", 61) + "\xC3\xA9", Repeat("a", 61) + "\xC3\xA9"},      // 63 bytes: all of it
  };
  std::string main;
  for (size_t i = 0; i < std::size(kCases); ++i) main += "*string " + std::to_string(i + 2) + "," + kCases[i].text + "\n";
  main += "*title " + kCases[0].text + "\n\\\n";
  Start(main);
  RunToWait();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].kept);
    EXPECT_EQ(form.Script.NameSlots[i + 2], kCases[i].kept);
  }
  EXPECT_EQ(form.Script.NameSlots[9], kCases[0].kept);
  ASSERT_TRUE(form.SaveGame(1, true)) << form.SaveProblem();
  SlotSummary summary;
  ASSERT_TRUE(form.Saves.Folder.ReadSummary(1, &summary));
  EXPECT_EQ(FirstInvalidUtf8Byte(summary.Description), std::string_view::npos) << summary.Description;
  EXPECT_TRUE(summary.Description.ends_with("  " + kCases[0].kept)) << summary.Description;
}

// The name dialog of a UTF-8 game takes one to six characters of any script, counted as
// characters however many bytes they have.
TEST_F(Utf8GameTest, NameDialogCountsCharactersOfAnyScript) {
  Start("*sleep 1\n");
  TForm2& dialog = form.NameDialog;
  dialog.FormShow();
  ASSERT_TRUE(dialog.SetEditUtf8(1, "Zoë"));
  ASSERT_TRUE(dialog.SetEditUtf8(2, "세종대왕님들"));  // six Hangul, 18 bytes
  dialog.Button1Click();
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_EQ(form.Script.NameSlots[0], "Zoë");
  EXPECT_EQ(form.Script.NameSlots[1], "세종대왕님들");
  EXPECT_EQ(form.Settings.PlayerName2, "세종대왕님들");

  dialog.FormShow();
  EXPECT_EQ(dialog.EditUtf8(2), "세종대왕님들");
  for (const char* refused : {"", "Алексей", "a\tb"}) {
    SCOPED_TRACE(refused);
    dialog.SetEditUtf8(1, refused);
    dialog.Button1Click();
    EXPECT_TRUE(dialog.IsOpen());
    EXPECT_EQ(form.Script.NameSlots[0], "Zoë");
  }
}

}  // namespace
}  // namespace glomix::testing
