// The name dialog and the settings dialog as the engine sees them: the name rules, the answers a
// headless input script gives them, and what each settings control stores and applies.
#include <cstdlib>

#include "engine_harness.h"
#include "app/state_dump.h"
#include "platform/headless/input_script.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {
using testing::RecordingForm;
using testing::StartEngine;
using testing::TempFolder;
using testing::WriteScriptArchive;

std::string Sjis(const char* utf8) { return Utf8ToSjis(utf8); }

TEST(NameRules, OneToSixFullWidthCharactersOnly) {
  struct Case {
    std::string name;
    bool accepted;
  } cases[] = {
      {Sjis("ユウ"), true},
      {Sjis("ロクモジナマエ").substr(0, 12), true},  // six characters
      {Sjis("ナナモジノナマエ").substr(0, 14), false},  // seven
      {"", false},
      {"Yu", false},
      {Sjis("ユuウ"), false},       // an ASCII letter between full-width ones
      {"\xB1\xB2", false},          // half-width katakana: single bytes
      {Sjis("ユウ") + "\x83", false},  // ends in a lone lead byte
      {"\x83\x86\x83\x45\x83", false},
      {"\x83\x20\x83\x45", false},  // a trail byte that is no trail byte
      {"\x83\x7F", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFullWidthName(c.name), c.accepted) << SjisToUtf8(c.name);
}

TEST(NameRules, TypedTextThatShiftJisCannotHoldIsRefusedNotTurnedIntoQuestionMarks) {
  std::string out = "kept";
  EXPECT_TRUE(Utf8ToSjisExact("ユウ", &out));
  EXPECT_EQ(out, "\x83\x86\x83\x45");
  for (const char* bad : {"ユ\xED\x95\x9C", "\xF0\x9F\x98\x80", "\xE3\x83", "\xFF"}) {  // Hangul, emoji, cut, invalid
    out = "kept";
    EXPECT_FALSE(Utf8ToSjisExact(bad, &out)) << bad;
    EXPECT_EQ(out, "kept");
  }
}

// A game whose script asks for the names and types the first one; the dialogs reach the real
// engine through the headless host.
struct DialogForm : RecordingForm {
  using RecordingForm::RecordingForm;
  using TForm1::OpenSettingsDialog;
  void RestartMusic() override { Note("RestartMusic"); }
  void ApplyVolumes() override {
    Note("ApplyVolumes");
    TForm1::ApplyVolumes();
  }
};

class DialogsTest : public ::testing::Test {
 protected:
  void Start(const std::string& mainScript) {
    const std::string cfg = Sjis(
        "MAKER_REG:Maker\nGAME_ID:Game\nDEFAULT_NAME:ユウ\nDEFAULT_NAME2:アオイ\n"
        "TXW_COLOR_R:10\nTXW_COLOR_G:20\nTXW_COLOR_B:30\nTXW_ALPHA:40\n");
    WriteScriptArchive(folder.path() / "gz_data.gmz", {{"main", mainScript}, {"_config", cfg}});
    folder.Touch("gz_gra.gmz");
    form.fakeScripts = false;
    StartEngine(host, form);
  }
  void Send(const std::string& input) {
    testing::SendInput(host, input);
  }
  // The settings file as a fresh start would read it.
  SettingsStore StoredSettings() {
    SettingsStore store;
    store.Open(config.path() / "glomix" / "Maker" / "Game.ini");
    return store;
  }

  TempFolder config, folder;
  testing::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
  HeadlessHost host;
  DialogForm form{host, folder.path()};
};

// "＄", one byte and 'O' type name slot 0.
const std::string kNameScript = "*setname\n" + Sjis("＄_Oさん") + "\\\n";

TEST_F(DialogsTest, AnsweredNamesReachTheSlotsTheSettingsAndTheText) {
  Send("answer name ハル ミナ\n");
  Start(kNameScript);
  host.Run(500);
  EXPECT_EQ(form.Script.NameSlots[0], Sjis("ハル"));
  EXPECT_EQ(form.Script.NameSlots[1], Sjis("ミナ"));
  EXPECT_EQ(form.Settings.PlayerName, Sjis("ハル"));
  EXPECT_EQ(form.Settings.PlayerName2, Sjis("ミナ"));
  EXPECT_EQ(form.Banks.S(6), 1);  // names other than the defaults
  EXPECT_EQ(form.typed, Sjis("ハルさん"));
  EXPECT_EQ(form.State.Busy, 0);
  EXPECT_EQ(StoredSettings().ReadString("PlayerName", ""), Sjis("ハル"));
  EXPECT_EQ(StoredSettings().ReadString("PlayerName2", ""), Sjis("ミナ"));
  const std::string dump = DumpStateJson(form);
  EXPECT_NE(dump.find("\"PlayerName=ハル\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"PlayerName2=ミナ\""), std::string::npos);
}

TEST_F(DialogsTest, RefusedAnswersKeepTheDialogOpenForTheNextOne) {
  // Names that Shift-JIS cannot hold are refused with a message; an ASCII second name is refused
  // after the first name was taken; the third answer closes the dialog with the default names.
  Send("answer name 한국 ミナ\nanswer name ハル Mina\nanswer name ユウ アオイ\n");
  Start(kNameScript);
  host.Run(500);
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0].textUtf8, "使用できない文字が含まれています。");
  EXPECT_EQ(form.Script.NameSlots[0], Sjis("ユウ"));
  EXPECT_EQ(form.Script.NameSlots[1], Sjis("アオイ"));
  EXPECT_EQ(form.Banks.S(6), 0);  // the defaults again
  EXPECT_EQ(StoredSettings().ReadString("PlayerName", "?"), Sjis("ユウ"));
}

TEST_F(DialogsTest, NameDialogTakesAValidFirstNameWhenTheSecondIsRefused) {
  Start("stop\\\n");
  TForm2& dialog = form.NameDialog;
  dialog.FormShow();
  dialog.Edit1 = Sjis("ハル");
  dialog.Edit2 = Sjis("ミナミナミナミ");  // seven characters
  dialog.Button1Click();
  EXPECT_TRUE(dialog.IsOpen());
  EXPECT_EQ(form.Script.NameSlots[0], Sjis("ハル"));
  EXPECT_EQ(form.Settings.PlayerName, Sjis("ハル"));
  EXPECT_EQ(dialog.Edit2, Sjis("アオイ"));  // put back from slot 1
  EXPECT_FALSE(StoredSettings().ReadText("PlayerName"));  // nothing stored yet
  dialog.Button2Click();
  EXPECT_EQ(dialog.Edit1, Sjis("ユウ"));
  EXPECT_EQ(form.Script.NameSlots[0], Sjis("ハル"));  // the defaults button stores nothing
}

TEST_F(DialogsTest, EachSettingIsStoredAndAppliedAsItsControlSays) {
  Start("stop\\\n");
  const int32_t master = form.Sound.Output.MasterVolume();
  Send("answer setting FONTSIZE 30\n"
       "answer setting Vol1 -500\n"
       "answer setting MasterVolume -1200\n"
       "answer setting GV07 2\n"
       "answer setting SMode 1\n"
       "answer setting AutoLevel 8\n"
       "answer setting BGM_ENA 0\n"
       "answer setting TXBG_R 200\n");
  host.Run(host.Now() + 10);
  form.ClearTrace();
  form.OpenSettingsDialog();
  EXPECT_FALSE(form.SettingsDialog.IsOpen());
  const SettingsStore stored = StoredSettings();
  EXPECT_EQ(form.Settings.FONTSIZE, 23);  // clamped to 18..23
  EXPECT_EQ(stored.ReadInteger("FONTSIZE", 0), 23);
  EXPECT_EQ(form.Settings.Vol[0], -500);
  EXPECT_EQ(stored.ReadInteger("Vol1", 0), -500);
  EXPECT_EQ(form.Sound.Output.MasterVolume(), -1200);
  EXPECT_NE(master, -1200);
  EXPECT_FALSE(stored.ReadText("MasterVolume"));  // never stored
  EXPECT_EQ(form.Banks.G(7), 2);
  EXPECT_EQ(form.Banks.V(201), 2);
  EXPECT_EQ(stored.ReadInteger("GV07", 0), 2);
  EXPECT_EQ(stored.ReadInteger("SMode", 0), 1);
  EXPECT_EQ(form.Settings.SMode, 0);  // the screen mode changes when the opener applies it
  EXPECT_EQ(form.Banks.S(27), 8);
  EXPECT_EQ(form.Settings.BGM_ENA, 0);
  EXPECT_EQ(form.Count("RestartMusic"), 1);
  EXPECT_EQ(form.Count("ApplyVolumes"), 2);  // the channel volume and the master volume
  EXPECT_EQ(form.Settings.TXBG_R, 200);
  EXPECT_EQ(form.State.SettingsChanged, 1);
  const std::string dump = DumpStateJson(form);
  for (const char* line : {"\"FONTSIZE=23\"", "\"Vol1=-500\"", "\"GV07=2\"", "\"SMode=1\"", "\"BGM_ENA=0\""}) {
    EXPECT_NE(dump.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(dump.find("MasterVolume"), std::string::npos);
}

TEST_F(DialogsTest, ColourDefaultsAndTheTestVoice) {
  Start("stop\\\n");
  Send("answer setting TXBG_G 99\nanswer setting Default\nanswer setting Voice\n"
       "answer setting NoSuchSetting 1\nanswer setting FONTSIZE big\n");
  host.Run(host.Now() + 10);
  form.ClearTrace();
  form.OpenSettingsDialog();
  EXPECT_EQ(form.Settings.TXBG_R, 10);
  EXPECT_EQ(form.Settings.TXBG_G, 20);
  EXPECT_EQ(form.Settings.TXBG_B, 30);
  EXPECT_EQ(form.Settings.TXBG_A, 40);
  EXPECT_EQ(StoredSettings().ReadInteger("TXBG_G", 0), 20);
  EXPECT_EQ(form.Count("PlaySound SAMPLECV"), 1);
  EXPECT_FALSE(StoredSettings().ReadText("NoSuchSetting"));
}

TEST_F(DialogsTest, BeforeTheFirstShowingOnlyTheStoreOnlyGroupsAct) {
  Start("stop\\\n");
  TForm11& dialog = form.SettingsDialog;
  dialog.Change(SettingsControl::CheckBox1, 0);
  dialog.Change(SettingsControl::RadioGroup5, 1);
  EXPECT_EQ(form.Settings.Seen, 1);
  EXPECT_FALSE(StoredSettings().ReadText("Seen"));
  EXPECT_EQ(StoredSettings().ReadInteger("Delay", 0), 1);
  dialog.FormShow();
  EXPECT_EQ(dialog.Value(SettingsControl::RadioGroup5), 1);  // filled from the store
  dialog.Change(SettingsControl::CheckBox1, 0);
  EXPECT_EQ(form.Settings.Seen, 0);
  EXPECT_EQ(StoredSettings().ReadInteger("Seen", 1), 0);
}

// A family name is at most 31 characters (a two-byte character counts once): a longer one is
// neither taken from the dialog nor read back from the settings file.
TEST_F(DialogsTest, AFontNameLongerThanAFamilyNameCanBeIsRefused) {
  Start("stop\\\n");
  TForm11& dialog = form.SettingsDialog;
  dialog.FormShow();
  const std::string before = form.Settings.FontName;
  std::string thirtyOneWide;
  for (int i = 0; i < 31; ++i) thirtyOneWide += Sjis("フ");
  struct Case {
    std::string name;
    bool taken;
  } cases[] = {
      {std::string(4000, 'F'), false},
      {std::string(32, 'F'), false},
      {thirtyOneWide + "F", false},
      {std::string(31, 'F'), true},
      {thirtyOneWide, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    const std::string expected = c.taken ? c.name : form.Settings.FontName;
    EXPECT_EQ(dialog.ComboBox1Change(c.name), c.taken);
    EXPECT_EQ(form.Settings.FontName, expected);
    EXPECT_EQ(StoredSettings().ReadString("FontName", before), expected);
  }
  std::string problem;
  EXPECT_FALSE(dialog.ChangeByName("FontName", std::string(40, 'G'), &problem));
  EXPECT_NE(problem.find("31 characters"), std::string::npos) << problem;

  SettingsStore stored = StoredSettings();
  stored.WriteSetting("FontName", std::string(4000, 'F'));
  EXPECT_EQ(ReadUserSettingsFrom(stored, form.Config, folder.path(), 1920).FontName, form.Config.FONT_NAME);
}

TEST(DialogAnswers, InputScriptLinesForTheDialogsAreCheckedWhenRead) {
  struct Case {
    const char* line;
    bool accepted;
  } cases[] = {
      {"answer name ハル ミナ", true},   {"answer name ハル", false},
      {"answer name a b c", false},      {"answer setting FONTSIZE 20", true},
      {"answer setting Default", true},  {"answer setting", false},
      {"answer setting A 1 2", false},   {"answer maybe", false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto commands = ParseInputScript(c.line, &error);
    EXPECT_EQ(commands.has_value(), c.accepted) << c.line << ": " << error;
  }
  const auto names = ParseInputScript("answer name ハル ミナ", nullptr);
  ASSERT_TRUE(names);
  EXPECT_EQ((*names)[0].words, (std::vector<std::string>{"ハル", "ミナ"}));
}

TEST(SettingsDialogRules, FontListHoldsOnlyHorizontalFamiliesThatShiftJisCanName) {
  const std::vector<std::string> fonts = JapaneseFontFamilies();
  EXPECT_FALSE(fonts.empty()) << "no Japanese font installed";
  for (const std::string& name : fonts) {
    EXPECT_NE(name[0], '@');
    std::string back;
    EXPECT_TRUE(Utf8ToSjisExact(SjisToUtf8(name), &back) && back == name) << SjisToUtf8(name);
  }
}

TEST(SettingsDialogRules, PreviewTypesAsTheGameAndHoldsForTheAutoWait) {
  // 15 characters typed one each 20 ms pass, then held for (15 / 17 + 2 * 5 + 2) = 12 ticks.
  struct Case {
    int delay, level;
    uint32_t at;
    int shown;
  } cases[] = {
      {0, 5, 0, 1}, {0, 5, 100, 6}, {0, 5, 299, 15}, {0, 5, 300 + 659, 15}, {0, 5, 300 + 660, 1},
      {1, 5, 0, 15}, {1, 5, 5000, 15},
      {0, 10, 300 + 23 * 55 - 1, 15}, {0, 10, 300 + 23 * 55, 1},  // level 10: 15 / 12 + 20 + 2 ticks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewVisibleChars(c.delay, c.level, 15, c.at), c.shown)
        << c.delay << " " << c.level << " " << c.at;
  }
}

}  // namespace
}  // namespace glomix
