// The variable editor TForm4: its grid, presses and drags on every kind of view, the bounds of
// the banks, and `dev set` in a running game, where edits of the persistent banks are written
// through the system data with the read marks kept. Also the developer area's check box and the
// folder dialog that asks for the authors' script folder.
#include <climits>

#include "engine_harness.h"
#include "app/state_dump.h"
#include "platform/headless/input_script.h"
#include "platform/text_encoding.h"
#include "player/save_data.h"
#include "tools/developer_settings.h"
#include "tools/variable_editor.h"

namespace glomix {
namespace {
namespace fs = std::filesystem;
using testing::RecordingForm;
using testing::StartEngine;
using testing::TempFolder;
using testing::WriteScriptArchive;

// The pixel at the middle of the cell of entry n (within the view) of a bit view or a number view.
constexpr int BitX(int n) { return 32 + 16 * (n % 50) + 8; }
constexpr int BitY(int n) { return 40 + 16 * (n / 50) + 8; }
constexpr int NumberX(int n) { return 32 + 40 * (n % 500 % 20) + 20; }
constexpr int NumberY(int n) { return 20 + 16 * (n % 500 / 20) + 8; }

class VariableEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor.SetNameLists(&pictures, &scenes);
    editor.FormShow();
  }
  void Press(MouseButton button, int x, int y) {
    editor.Image1MouseMove(x, y);
    editor.Image1MouseDown(button, x, y);
    editor.Image1MouseUp();
  }
  // The cell characters of drawn bit row `row`: "■" or "□" for each of its 50 bits.
  std::string BitRow(int row) const { return SjisToUtf8(editor.Image1().at(2 + row).text.substr(4)); }

  VariableBanks banks;
  std::vector<std::string> pictures{"CG01", "CG02"};
  std::vector<std::string> scenes{"", "SCENE1"};
  TForm4 editor{banks};
};

TEST_F(VariableEditorTest, PressesSetAndClearBitsAndTheGridShowsThem) {
  // Row 3, column 7 of view "F" is F157.
  Press(MouseButton::Left, 32 + 16 * 7, 40 + 16 * 3);
  EXPECT_TRUE(banks.F.Get(157));
  EXPECT_EQ(editor.SelectedEntry(), 157);
  EXPECT_EQ(SjisToUtf8(editor.Label2()), "F157");
  EXPECT_EQ(BitRow(3).substr(0, 8 * 3), "□□□□□□□■");
  EXPECT_EQ(editor.Image1().at(2 + 3).text.substr(0, 4), "150:");
  Press(MouseButton::Right, BitX(157), BitY(157));
  EXPECT_FALSE(banks.F.Get(157));

  // The views of bank CG start at 0, 1000 and 2000; "R" shows bank R.
  const struct {
    int view, n;
    int bank;  // 0 CG, 1 R, 2 E
    int bit;
  } cases[] = {{TForm4::ViewG, 5, 0, 5}, {TForm4::ViewG2, 5, 0, 1005}, {TForm4::ViewG3, 5, 0, 2005},
               {TForm4::ViewR, 60, 1, 60}, {TForm4::ViewE, 999, 2, 999}};
  for (const auto& c : cases) {
    editor.RadioGroup2Click(c.view);
    Press(MouseButton::Left, BitX(c.n), BitY(c.n));
    const bool set = c.bank == 0 ? banks.CG.Get(c.bit) : c.bank == 1 ? banks.R.Get(c.bit) : banks.E.Get(c.bit);
    EXPECT_TRUE(set) << TForm4::ViewCaption(c.view) << " " << c.n;
  }
  EXPECT_EQ(banks.CG.bytes[0], 0b100000);  // nothing else of the bank moved

  // The five undrawn rows below the grid reach bits 1000-1249: F1000-F1023 exist, F1030 not.
  editor.RadioGroup2Click(TForm4::ViewF);
  Press(MouseButton::Left, BitX(1023), BitY(1023));
  EXPECT_TRUE(banks.F.Get(1023));
  const VariableBanks before = banks;
  Press(MouseButton::Left, BitX(1030), BitY(1030));
  EXPECT_EQ(banks.F.bytes, before.F.bytes);
  EXPECT_EQ(editor.HitTest(832, 40), 50);  // the right edge is the next row's first cell
  EXPECT_EQ(editor.HitTest(31, 40), -1);
  EXPECT_EQ(editor.HitTest(32, 441), -1);
}

TEST_F(VariableEditorTest, NumberViewsCountWithPressesAndTakeTheEditBox) {
  EXPECT_FALSE(editor.Edit1Enabled());
  editor.RadioGroup2Click(TForm4::ViewV);
  editor.RadioGroup1Click(1);
  banks.V(521) = 7;
  Press(MouseButton::Left, 72, 36);  // column 1, row 1 of page "+500"
  EXPECT_EQ(banks.V(521), 8);
  EXPECT_TRUE(editor.Edit1Enabled());
  EXPECT_EQ(editor.Edit1(), "8");
  EXPECT_TRUE(editor.Edit1Change("12"));
  EXPECT_EQ(banks.V(521), 12);
  // Text that is no 32-bit decimal number stores nothing, as while typing.
  for (const char* text : {"", "-", "1x", "4294967296", " 3"}) {
    EXPECT_FALSE(editor.Edit1Change(text)) << text;
    EXPECT_EQ(banks.V(521), 12) << text;
  }
  EXPECT_TRUE(editor.Edit1Change("-40"));
  EXPECT_EQ(banks.V(521), -40);

  // The drawing shows the page: "VAL" and the column header, then rows of twenty " %4d" cells.
  editor.Button1Click();
  EXPECT_EQ(editor.Image1().at(0).text.substr(0, 13), "VAL    +0   +");
  EXPECT_EQ(editor.Image1().at(2).text.substr(0, 14), "520     0  -40");

  // View "S" works on S000-S999; the right button subtracts, wrapping instead of overflowing.
  editor.RadioGroup2Click(TForm4::ViewS);
  editor.RadioGroup1Click(0);
  banks.S(3) = INT32_MIN;
  Press(MouseButton::Right, NumberX(3), NumberY(3));
  EXPECT_EQ(banks.S(3), INT32_MAX);
  EXPECT_TRUE(editor.Button2Click());  // "Enter" stores the box's text again
  EXPECT_EQ(banks.S(3), INT32_MAX);

  // Entry 1000 (the row below page "+500") and view "T" store nothing.
  editor.RadioGroup1Click(1);
  const VariableBanks before = banks;
  Press(MouseButton::Left, 40, 420);
  EXPECT_EQ(editor.SelectedEntry(), 1000);
  editor.Edit1Change("5");
  editor.RadioGroup2Click(TForm4::ViewT);
  Press(MouseButton::Left, NumberX(2), NumberY(2));
  EXPECT_EQ(editor.Image1().size(), 1u);  // the header alone
  EXPECT_EQ(banks.Ints, before.Ints);
  EXPECT_EQ(banks.T.bytes, before.T.bytes);
}

TEST_F(VariableEditorTest, DragsChangeEachEnteredCellUntilThePointerLeavesTheGrid) {
  editor.RadioGroup2Click(TForm4::ViewE);
  editor.Image1MouseDown(MouseButton::Left, BitX(100), BitY(100));
  for (int n = 101; n <= 104; ++n) editor.Image1MouseMove(BitX(n), BitY(n));
  editor.Image1MouseMove(BitX(104) + 2, BitY(104));  // within the same cell: nothing new
  editor.Image1MouseMove(5, BitY(105));                // out of the grid: the drag ends
  editor.Image1MouseMove(BitX(106), BitY(106));        // button still held, but no drag
  for (int n = 99; n <= 106; ++n) EXPECT_EQ(banks.E.Get(n), n >= 100 && n <= 104) << n;
  editor.Image1MouseUp();

  // The middle button clears at the press and sets while dragging.
  editor.Image1MouseDown(MouseButton::Middle, BitX(100), BitY(100));
  editor.Image1MouseMove(BitX(110), BitY(110));
  editor.Image1MouseUp();
  EXPECT_FALSE(banks.E.Get(100));
  EXPECT_TRUE(banks.E.Get(110));

  // Pointing shows the entry's name: the seen-picture list in "G" and "G2", "未登録" past it.
  editor.RadioGroup2Click(TForm4::ViewG);
  editor.Image1MouseMove(BitX(1), BitY(1));
  EXPECT_EQ(editor.Label2(), "CG02");
  editor.RadioGroup2Click(TForm4::ViewG2);
  editor.Image1MouseMove(BitX(0), BitY(0));
  EXPECT_EQ(SjisToUtf8(editor.Label2()), "未登録");
  editor.RadioGroup2Click(TForm4::ViewR);
  editor.Image1MouseMove(BitX(1), BitY(1));
  EXPECT_EQ(editor.Label2(), "SCENE1");
}

TEST_F(VariableEditorTest, OnlyGesturesThatChangedAPersistentBankAreWrittenWhenTheyEnd) {
  int writes = 0;
  editor.PersistentBanksEdited = [&] { ++writes; };
  editor.RadioGroup2Click(TForm4::ViewF);
  Press(MouseButton::Left, BitX(1), BitY(1));  // bank F is saved with each game, not system data
  editor.RadioGroup2Click(TForm4::ViewE);
  Press(MouseButton::Right, BitX(1), BitY(1));  // clearing a clear bit changes nothing
  EXPECT_EQ(writes, 0);
  editor.Image1MouseDown(MouseButton::Left, BitX(1), BitY(1));
  editor.Image1MouseMove(BitX(2), BitY(2));
  EXPECT_EQ(writes, 0);  // one write for the whole drag, when it ends
  editor.Image1MouseUp();
  EXPECT_EQ(writes, 1);
  editor.RadioGroup2Click(TForm4::ViewG3);
  editor.Image1MouseDown(MouseButton::Left, BitX(1), BitY(1));
  editor.Image1MouseMove(2, 2);  // leaving the grid ends it too
  EXPECT_EQ(writes, 2);
}

TEST_F(VariableEditorTest, SetByNameUsesTheViewsAndRefusesWhatNoViewReaches) {
  const struct {
    const char* name;
    const char* value;
    bool done;
  } cases[] = {{"V010", "5", true},   {"v999", "-7", true},  {"S100", "3", true},    {"F003", "1", true},
               {"E1023", "1", true},  {"G2500", "1", true},  {"CG1200", "1", true},  {"R1249", "1", true},
               {"V1000", "1", false}, {"F1024", "1", false}, {"R1250", "1", false},  {"G3250", "1", false},
               {"T001", "1", false},  {"F003", "2", false},  {"V010", "x", false},   {"Q1", "1", false},
               {"F", "1", false},     {"F-1", "1", false},   {"F00003", "1", false}, {"V010", "", false}};
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(editor.SetByName(c.name, c.value, &problem), c.done) << c.name << " " << c.value << ": " << problem;
  }
  EXPECT_EQ(banks.V(10), 5);
  EXPECT_EQ(banks.V(999), -7);
  EXPECT_EQ(banks.S(100), 3);
  EXPECT_TRUE(banks.F.Get(3));
  EXPECT_TRUE(banks.E.Get(1023));
  EXPECT_TRUE(banks.CG.Get(2500));
  EXPECT_TRUE(banks.CG.Get(1200));
  EXPECT_TRUE(banks.R.Get(1249));
  EXPECT_TRUE(editor.SetByName("F003", "0", nullptr));
  EXPECT_FALSE(banks.F.Get(3));
}

// A developer-mode game with a line to read, its system data in the game folder.
class VariableEditorGameTest : public ::testing::Test {
 protected:
  class Form : public RecordingForm {
   public:
    using RecordingForm::RecordingForm;
    // The merge of the system data a save, a load or the close does (the harness's own only notes it).
    void SyncWithSystemFile() { TForm1::SyncSystemData(); }
  };
  void Start(const std::string& input, bool developer = true) {
    testing::SendInput(host, input);
    WriteScriptArchive(folder.path() / "gz_data.gmz",
                       {{"_config", "MAKER_REG:Maker\nGAME_ID:Game\n"}, {"main", "aaa\\\nbbb\\\n"}});
    folder.Touch("gz_gra.gmz");
    form.fakeScripts = false;
    form.DeveloperMode = developer;
    StartEngine(host, form);
  }
  // The banks "save0.dat" holds now, as a fresh start would read them.
  VariableBanks Stored() const {
    VariableBanks stored;
    std::vector<uint8_t> file;
    SaveFolder::ReadFile(form.Saves.Folder.SystemPath(), kSystemFileSize, &file);
    int32_t sprites = 0;
    MergeSystemData(file, {&stored.E, &stored.CG, &stored.R, &stored.ReadMarks}, &sprites, true, nullptr);
    return stored;
  }
  fs::path DevSettingsFile() const { return config.path() / "glomix" / "Maker" / "Game-dev.ini"; }

  TempFolder config, folder, sources;
  testing::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
  HeadlessHost host;
  Form form{host, folder.path()};
};

TEST_F(VariableEditorGameTest, DevSetClearsPersistentBitsForGoodAndKeepsTheReadMarks) {
  Start("until-wait 1000\ndev set E005 1\ndev set G1200 1\ndev set R7 1\ndev set F003 1\ndev set V010 5\n");
  host.Run(300);
  ASSERT_TRUE(form.VariableEditor.IsOpen());
  EXPECT_TRUE(form.Banks.F.Get(3));
  EXPECT_EQ(form.Banks.V(10), 5);
  form.Banks.ReadMarks.Set(77, true);
  form.SyncWithSystemFile();
  ASSERT_TRUE(Stored().E.Get(5));
  ASSERT_TRUE(Stored().ReadMarks.Get(77));

  testing::SendInput(host, "dev set E005 0\ndev set G1200 0\ndev set R7 0\ndev set F003 0\n");
  host.Run(600);
  const VariableBanks stored = Stored();
  EXPECT_FALSE(stored.E.Get(5));
  EXPECT_FALSE(stored.CG.Get(1200));
  EXPECT_FALSE(stored.R.Get(7));
  EXPECT_TRUE(stored.ReadMarks.Get(77));
  EXPECT_FALSE(form.Banks.F.Get(3));
  // The next merge finds them clear in the file and leaves them clear in memory.
  form.SyncWithSystemFile();
  EXPECT_FALSE(form.Banks.E.Get(5));
  EXPECT_FALSE(form.Banks.CG.Get(1200));
  EXPECT_FALSE(form.Banks.R.Get(7));
  EXPECT_TRUE(form.Banks.ReadMarks.Get(77));

  const std::string dump = DumpStateJson(form);
  EXPECT_NE(dump.find("\"variableEditor\":{\"open\":1,\n\"view\":\"F\""), std::string::npos) << dump;
}

TEST_F(VariableEditorGameTest, DevSetNeedsDeveloperMode) {
  Start("dev set V010 5\n", false);
  host.Run(300);
  EXPECT_FALSE(form.VariableEditor.IsOpen());
  EXPECT_EQ(form.Banks.V(10), 0);
}

TEST_F(VariableEditorGameTest, EditCheckBoxTogglesTheScriptEditorButtonAndStoresItsState) {
  Start("wait 50\nmenu CheckBox3\n");
  EXPECT_TRUE(form.Menus.Find("CheckBox3")->checked);
  EXPECT_TRUE(form.Menus.Available("Button1"));
  host.Run(100);
  EXPECT_FALSE(form.Menus.Find("CheckBox3")->checked);
  EXPECT_FALSE(form.Menus.Available("Button1"));
  EXPECT_EQ(form.DeveloperStore.ReadInteger(kEditEnabledSetting, -1), 0);
  form.ChooseMenuItem("CheckBox3");
  EXPECT_TRUE(form.Menus.Available("Button1"));
  SettingsStore stored;
  stored.Open(DevSettingsFile());
  EXPECT_EQ(stored.ReadInteger(kEditEnabledSetting, -1), 1);
}

TEST_F(VariableEditorGameTest, FolderDialogAsksUntilAFolderHoldsTheConfigurationSource) {
  sources.Touch("_config.S");
  TempFolder empty;
  Start("answer folder " + empty.path().string() + "\nanswer folder " + sources.path().string() +
        "\nanswer folder /never/asked\n");
  EXPECT_EQ(form.Sources.ScriptSourceFolder, sources.path());
  EXPECT_EQ(form.Sources.ScriptSourceNames, (std::vector<std::string>{"_config"}));
  SettingsStore stored;
  stored.Open(DevSettingsFile());
  EXPECT_EQ(stored.ReadString(kScriptFolderSetting, ""), sources.path().string());
}

TEST_F(VariableEditorGameTest, CancelledFolderDialogLeavesTheToolsWithoutSources) {
  Start("answer folder\n");
  EXPECT_TRUE(form.Sources.ScriptSourceFolder.empty());
  EXPECT_TRUE(form.Sources.ScriptSourceNames.empty());
  SettingsStore stored;
  stored.Open(DevSettingsFile());
  EXPECT_EQ(stored.ReadString(kScriptFolderSetting, ""), "");
}

TEST(VariableEditorInput, DevSetAndAnswerFolderParse) {
  std::string error;
  const auto commands = ParseInputScript("dev set V010 5\nanswer folder /a b\nanswer folder\n", &error);
  ASSERT_TRUE(commands) << error;
  EXPECT_EQ((*commands)[0].words, (std::vector<std::string>{"V010", "5"}));
  EXPECT_EQ((*commands)[1].words, (std::vector<std::string>{"/a", "b"}));
  EXPECT_FALSE(ParseInputScript("dev set V010\n", &error));
  EXPECT_FALSE(ParseInputScript("dev set V010 5 6\n", &error));
}

}  // namespace
}  // namespace glomix
