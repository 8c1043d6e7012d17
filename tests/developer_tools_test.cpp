// The developer tools: the authors' script folder and its source lists, the tools' own settings
// file, the script selector and the edit log.
#include <sys/stat.h>

#include <algorithm>

#include "engine_harness.h"
#include "app/command_line.h"
#include "app/state_dump.h"
#include "platform/headless/input_script.h"
#include "platform/text_encoding.h"
#include "tools/developer_settings.h"
#include "tools/edit_log.h"
#include "tools/script_selector.h"
#include "tools/script_sources.h"

namespace glomix {
namespace {
namespace fs = std::filesystem;
using testing::RecordingForm;
using testing::StartEngine;
using testing::TempFolder;
using testing::WriteScriptArchive;

std::vector<std::string> Relative(const ScriptSources& sources) {
  std::vector<std::string> out;
  for (const fs::path& p : sources.ScriptSourcePaths) out.push_back(p.lexically_relative(sources.ScriptSourceFolder).string());
  return out;
}

TEST(ScriptFolder, FindsSourcesOfEitherCaseDepthFirstAndSurvivesLinkLoops) {
  TempFolder folder;
  fs::create_directories(folder.path() / "b" / "deep");
  fs::create_directories(folder.path() / "a.S");  // a folder, however it is named
  for (const char* name : {"_config.s", "main.S", "b/Scene1.s", "b/deep/END.S", "a.S/x.S", "notes.txt",
                           "b/old.SS", "b/S"})
    folder.Touch(name);
  fs::create_directory_symlink("..", folder.path() / "b" / "up");          // a loop back to the top
  fs::create_directory_symlink(folder.path(), folder.path() / "b" / "me");  // and another
  ScriptSources sources;
  sources.ScriptSourceFolder = folder.path();
  EXPECT_TRUE(sources.ScanScriptFolder());
  EXPECT_EQ(Relative(sources),
            (std::vector<std::string>{"_config.s", "a.S/x.S", "b/Scene1.s", "b/deep/END.S", "main.S"}));
  EXPECT_EQ(sources.ScriptSourceNames, (std::vector<std::string>{"_config", "x", "Scene1", "END", "main"}));
  EXPECT_EQ(sources.IndexOf("SCENE1"), 2);
  EXPECT_EQ(sources.IndexOf("scene"), -1);

  // A second scan starts from empty lists: nothing is listed twice, a removed source is gone.
  fs::remove(folder.path() / "_config.s");
  EXPECT_FALSE(sources.ScanScriptFolder());
  EXPECT_EQ(sources.ScriptSourceNames, (std::vector<std::string>{"x", "Scene1", "END", "main"}));
  sources.ScriptSourceFolder.clear();
  EXPECT_FALSE(sources.ScanScriptFolder());
  EXPECT_TRUE(sources.ScriptSourcePaths.empty());
}

// Links that stay inside the folder are followed; a link to a folder or a file elsewhere is not,
// so the tools never read or write a source outside the folder through one.
TEST(ScriptFolder, LinksOutOfTheFolderAreNeitherWalkedNorListed) {
  TempFolder folder, outside;
  fs::create_directories(folder.path() / "scripts");
  fs::create_directories(outside.path() / "deep");
  for (const char* name : {"_config.S", "scripts/main.S"}) folder.Touch(name);
  for (const char* name : {"main.S", "other.S", "deep/END.S"}) outside.Touch(name);
  fs::create_directory_symlink(outside.path(), folder.path() / "away");
  fs::create_directory_symlink(outside.path() / "deep", folder.path() / "scripts" / "deep");
  fs::create_symlink(outside.path() / "other.S", folder.path() / "other.S");
  fs::create_symlink("main.S", folder.path() / "scripts" / "same.S");  // a link to a source inside
  fs::create_directory_symlink("scripts", folder.path() / "zz");     // walked before as "scripts"
  ScriptSources sources;
  sources.ScriptSourceFolder = folder.path();
  EXPECT_TRUE(sources.ScanScriptFolder());
  EXPECT_EQ(Relative(sources), (std::vector<std::string>{"_config.S", "scripts/main.S", "scripts/same.S"}));
  EXPECT_EQ(sources.IndexOfFile(folder.path() / "zz" / "main.S"), 1);
  EXPECT_EQ(sources.IndexOfFile(outside.path() / "main.S"), -1);

  // The folder itself may be reached through a link.
  fs::create_directory_symlink(folder.path(), outside.path() / "link-to-sources");
  sources.ScriptSourceFolder = outside.path() / "link-to-sources";
  EXPECT_TRUE(sources.ScanScriptFolder());
  EXPECT_EQ(sources.ScriptSourceNames, (std::vector<std::string>{"_config", "main", "same"}));
}

TEST(ScriptFolder, SettingsOfTheToolsLieBesideThePlayersInAFileOfTheirOwn) {
  EXPECT_EQ(DeveloperSettingsPath("/c/glomix/Maker/Game.ini"), fs::path("/c/glomix/Maker/Game-dev.ini"));
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"game", "--dev", "--source", "src"}, &cl, &error)) << error;
  EXPECT_EQ(cl.sourceDir, "src");
  EXPECT_FALSE(ParseCommandLine({"game", "--source"}, &cl, &error));
}

// A developer-mode start of a small game, with a source folder beside it.
class DeveloperToolsTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::pair<std::string, std::string>>& scripts) {
    WriteScriptArchive(folder.path() / "gz_data.gmz", scripts);
    folder.Touch("gz_gra.gmz");
    form.fakeScripts = false;
    form.DeveloperMode = true;
    StartEngine(host, form);
  }
  void Send(const std::string& input) {
    testing::SendInput(host, input);
  }
  fs::path DevSettingsFile() const { return config.path() / "glomix" / "Maker" / "Game-dev.ini"; }
  static std::string ConfigScript() { return "MAKER_REG:Maker\nGAME_ID:Game\n"; }

  TempFolder config, folder, sources, otherSources;
  testing::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
  HeadlessHost host;
  RecordingForm form{host, folder.path()};
};

TEST_F(DeveloperToolsTest, ScriptFolderComesFromTheStoredSettingElseFromTheCommandLine) {
  sources.Touch("_CONFIG.S");
  sources.Touch("main.S");
  otherSources.Touch("_CONFIG.S");
  form.SourceFolderOption = sources.path();
  Start({{"_config", ConfigScript()}, {"main", "stop\\\n"}});
  EXPECT_EQ(form.Sources.ScriptSourceFolder, sources.path());
  EXPECT_EQ(form.Sources.ScriptSourceNames, (std::vector<std::string>{"_CONFIG", "main"}));
  const std::string dump = DumpStateJson(form);
  EXPECT_NE(dump.find("\"names\":[\"_CONFIG\",\n\"main\"]"), std::string::npos) << dump;

  // Once the tools stored a folder, it wins over the command line.
  SettingsStore dev;
  dev.Open(DevSettingsFile());
  ASSERT_TRUE(dev.WriteSetting(kScriptFolderSetting, otherSources.path().string()));
  HeadlessHost host2;
  RecordingForm again{host2, folder.path()};
  again.fakeScripts = false;
  again.DeveloperMode = true;
  again.SourceFolderOption = sources.path();
  StartEngine(host2, again);
  EXPECT_EQ(again.Sources.ScriptSourceFolder, otherSources.path());
  EXPECT_EQ(again.Sources.ScriptSourceNames, (std::vector<std::string>{"_CONFIG"}));
  EXPECT_FALSE(fs::exists(config.path() / "glomix" / "Maker" / "Game.ini"));  // the player's file untouched
}


// Types `mask` and lets `ticks` timer ticks pass.
void TypeAndWait(TForm5& selector, const std::string& mask, int ticks) {
  selector.Edit1Change(mask);
  for (int i = 0; i < ticks; ++i) selector.Timer1Timer();
}

TEST(ScriptSelector, MaskNarrowsTheListOnTheSeventhTickAfterTypingStops) {
  TForm5 selector;
  selector.FormShow({"MAIN", "OP_B", "STITLE", "OPENING", "_CONFIG", "\x83\x6F\x83\x58"});  // "バス"
  EXPECT_EQ(selector.ListBox1(), (std::vector<std::string>{"_CONFIG", "MAIN", "OP_B", "OPENING", "STITLE", "\x83\x6F\x83\x58"}));
  TypeAndWait(selector, "o", 3);
  TypeAndWait(selector, "op", 6);  // a keystroke restarts the delay: the whole list still shows
  EXPECT_EQ(selector.ListBox1().size(), 6u);
  EXPECT_TRUE(selector.FilterPending());
  selector.Timer1Timer();
  EXPECT_EQ(selector.ListBox1(), (std::vector<std::string>{"OP_B", "OPENING"}));
  // Upper-casing leaves the second byte of a two-byte character alone: "o" is 0x6F there.
  TypeAndWait(selector, "\x83\x6F", 7);
  EXPECT_EQ(selector.ListBox1(), (std::vector<std::string>{"\x83\x6F\x83\x58"}));
  // "X" is 0x58, the second byte of "ス": a match must begin at a character.
  TypeAndWait(selector, "x", 7);
  EXPECT_TRUE(selector.ListBox1().empty());
  TypeAndWait(selector, "", 7);  // clearing the mask keeps the last list
  EXPECT_TRUE(selector.ListBox1().empty());
  EXPECT_FALSE(selector.FilterPending());
}

// The list reads as the authors expect: "_CONFIG" and other names that begin with a symbol first,
// then digits, then letters whatever their case, then Japanese names.
TEST(ScriptSelector, ListIsSortedSymbolsDigitsLettersThenJapanese) {
  TForm5 selector;
  const std::string kana = "\x82\xA0";   // "あ"
  const std::string kanji = "\x8F\x49";  // "終"
  selector.FormShow({"ZOO", kanji, "_CONFIG", "main", "10", kana, "Z", "a1", "MAIN", "~X", "A_B", "AB"});
  EXPECT_EQ(selector.ListBox1(), (std::vector<std::string>{"_CONFIG", "~X", "10", "A_B", "a1", "AB", "MAIN", "main",
                                                           "Z", "ZOO", kana, kanji}));
}

TEST(ScriptSelector, KeptMaskAppliesAtTheFirstTickAndOnlyAChoiceRestarts) {
  TForm5 selector;
  selector.FormShow({"MAIN", "OPENING"});
  TypeAndWait(selector, "ma", 7);
  selector.Button1Click();  // "Executre" with no line selected: nothing happens
  EXPECT_TRUE(selector.IsOpen());
  ASSERT_TRUE(selector.SelectName("main"));
  selector.ListBox1DblClick();
  EXPECT_FALSE(selector.IsOpen());
  EXPECT_EQ(selector.SelectorResult(), "MAIN");

  selector.FormShow({"MAIN", "OPENING"});
  EXPECT_EQ(selector.Edit1(), "ma");
  EXPECT_EQ(selector.ListBox1().size(), 2u);
  selector.Timer1Timer();
  EXPECT_EQ(selector.ListBox1(), (std::vector<std::string>{"MAIN"}));
  // Closing by the border is no choice, not last time's choice again.
  selector.FormClose();
  EXPECT_EQ(selector.SelectorResult(), "");
}

TEST_F(DeveloperToolsTest, DevSelectRestartsTheGameAtTheChosenScriptWithAnEmptyCallStack) {
  Send("until-wait 1000\nwait 300\ndev select other\nwait 300\ndev select nosuch\nwait 300\n");
  Start({{"_config", ConfigScript()}, {"main", "aaa\\\n"}, {"other", "bbb\\\n*end\n"}});
  host.Run(200);
  ASSERT_EQ(form.typed, "aaa");
  form.Script.CallDepth = 2;
  host.Run(500);
  EXPECT_EQ(form.typed, "aaabbb");
  EXPECT_EQ(form.Script.CallDepth, 0);
  EXPECT_EQ(form.Script.CurrentScriptName, "OTHER");
  EXPECT_EQ(form.Script.LoadedScriptName, "OTHER");
  EXPECT_EQ(form.typed, "aaabbb");  // an unknown name chooses nothing
}


std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An edit log dialog at a fixed time, saving the source "scen.s" of a temporary folder.
class EditLogTest : public ::testing::Test {
 protected:
  EditedSource Source(std::vector<std::string> lines, int editedLine = 3, int bits = 0) const {
    EditedSource s;
    s.lines = std::move(lines);
    s.EditedLine = editedLine;
    s.EditCategoryBits = bits;
    s.name = "scen";
    s.path = folder.path() / "scen.s";
    s.folder = folder.path();
    return s;
  }
  bool Save(EditedSource source, std::string* problem) {
    dialog.FormShow(std::move(source));
    return dialog.Button1Click(problem);
  }
  static std::vector<std::string> Entries(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(";old " + std::to_string(i));
    return out;
  }

  TempFolder folder;
  Host::DateTime now{2026, 12, 14, 9, 5, 7};
  TForm7 dialog{[this] { return now; }, "yu"};
};

TEST_F(EditLogTest, SixSavesRotateFiveBackupsFoundWhateverTheirLetterCase) {
  folder.Touch("scen.s", "v0\r\n");
  folder.Touch("scen.bk1", "older\r\n");  // a backup named in lower case moves on like the others
  std::vector<std::string> written{"v0\r\n"};
  for (int i = 1; i <= 6; ++i) {
    std::string problem;
    ASSERT_TRUE(Save(Source({"v" + std::to_string(i)}), &problem)) << problem;
    written.push_back(FileBytes(folder.path() / "scen.s"));
  }
  EXPECT_EQ(FileNames(folder.path()), (std::vector<std::string>{"_EDITLOG.TXT", "scen.BK1", "scen.BK2", "scen.BK3",
                                                                 "scen.BK4", "scen.BK5", "scen.s"}));
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(FileBytes(folder.path() / ("scen.BK" + std::to_string(k))), written[6 - k]) << "BK" << k;
  EXPECT_EQ(written[1], Utf8ToSjis("v1\r\n;◇◆編集履歴ここから◆◇\r\n;2026/12/14 09:05:07 yu [行:3]\r\n"
                                   ";◇◆編集履歴ここまで◆◇\r\n"));
  // The edit log gains one line a save, newest first: the name padded to 12 bytes, ": ", the entry.
  const std::string log = FileBytes(folder.path() / "_EDITLOG.TXT");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6);
  EXPECT_EQ(log.substr(0, log.find("\r\n")), Utf8ToSjis("scen        : ;2026/12/14 09:05:07 yu [行:3]"));
}

TEST_F(EditLogTest, HistoryKeepsTheNewEntryAndTheNineNewestOld) {
  std::vector<std::string> lines{"text", kHistoryStartMarker};
  for (const std::string& e : Entries(12)) lines.push_back(e);
  lines.push_back(kHistoryEndMarker);
  lines.push_back("after");
  dialog.FormShow(Source(lines, 12, 1 | 32));
  EXPECT_TRUE(dialog.CheckBox(0) && dialog.CheckBox(5) && !dialog.CheckBox(1));
  ASSERT_EQ(dialog.Memo1().size(), 10u);
  EXPECT_EQ(dialog.Memo1()[0], ";2026/12/14 09:05:07 yu [行:12][絵][その他]");  // the note unchanged: none
  EXPECT_EQ(dialog.Memo1()[9], ";old 8");
  now.second = 9;
  dialog.Edit1Change("立ち絵を差し替え");
  dialog.SetCheckBox(5, false);
  EXPECT_EQ(dialog.Memo1()[0], ";2026/12/14 09:05:09 yu [行:12][絵] 立ち絵を差し替え");
  std::string problem;
  ASSERT_TRUE(dialog.Button1Click(&problem)) << problem;
  std::vector<std::string> expected{"text", "after", kHistoryStartMarker};
  expected.insert(expected.end(), dialog.Memo1().begin(), dialog.Memo1().end());
  expected.push_back(kHistoryEndMarker);
  EXPECT_EQ(ReadSourceLines(folder.path() / "scen.s", false), expected);

  // Markers in the wrong order remove nothing; the new block is still appended.
  ASSERT_TRUE(Save(Source({kHistoryEndMarker, "x", kHistoryStartMarker}), &problem));
  const std::vector<std::string> saved = ReadSourceLines(folder.path() / "scen.s", false);
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(saved.begin(), saved.begin() + 3),
            (std::vector<std::string>{kHistoryEndMarker, "x", kHistoryStartMarker}));
}

// The block is the first end marker below a start marker, from the start marker nearest above it:
// stray markers around it stay where they are, and a second save leaves one block still.
TEST_F(EditLogTest, HistoryBlockEndsAtTheFirstEndMarkerBelowItsStart) {
  const std::string S = kHistoryStartMarker, E = kHistoryEndMarker, kNew = ";2026/12/14 09:05:07 yu [行:3]";
  const struct Case {
    const char* what;
    std::vector<std::string> lines, saved;
  } kCases[] = {
      {"an end marker above the block", {E, "x", S, ";e1", E}, {E, "x", S, kNew, ";e1", E}},
      {"a start marker above the block", {S, "x", S, ";e1", E}, {S, "x", S, kNew, ";e1", E}},
      {"a start marker and no end", {"x", S, "y"}, {"x", S, "y", S, kNew, E}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string problem;
    ASSERT_TRUE(Save(Source(c.lines), &problem)) << problem;
    EXPECT_EQ(ReadSourceLines(folder.path() / "scen.s", false), c.saved);
    ASSERT_TRUE(Save(Source(c.saved), &problem)) << problem;
    EXPECT_EQ(ReadSourceLines(folder.path() / "scen.s", false).size(), c.saved.size() + 1);  // one entry more
  }
}

// Shift-JIS has two codes for some characters ("≒" is 87 90 and 81 E0); their text in the editor
// holds only one. A line left as it was, or moved, keeps the file's bytes; a line typed anew is
// written in the usual codes.
TEST_F(EditLogTest, LinesLeftAsTheyWereKeepTheirShiftJisBytes) {
  const std::string kTwoCodeLines[] = {
      "nec \x87\x90",          // ≒, also 81 E0
      "ibm \xFA\x54",          // ¬, also 81 CA
      "nec-ibm \xED\x40",      // 纊, also FA 5C
      "bad \x85\x40",          // no character at all: the editor shows U+FFFD
  };
  std::string file;
  for (const std::string& line : kTwoCodeLines) file += line + "\r\n";
  file += "typed over\r\n" + Utf8ToSjis(kHistoryStartMarker) + "\r\n;old \x87\x90\r\n" +
          Utf8ToSjis(kHistoryEndMarker) + "\r\n";
  folder.Touch("scen.s", file);
  std::vector<std::string> lines = ReadSourceLines(folder.path() / "scen.s", false);
  ASSERT_EQ(lines[0], "nec ≒");
  lines[4] = "typed ≒";
  std::rotate(lines.begin(), lines.begin() + 1, lines.begin() + 3);  // the first line moved below the next two
  lines.insert(lines.begin(), "new ≒");
  std::string problem;
  ASSERT_TRUE(Save(Source(lines), &problem)) << problem;
  const std::string saved = FileBytes(folder.path() / "scen.s");
  const std::string expected = "new \x81\xE0\r\n" + kTwoCodeLines[1] + "\r\n" + kTwoCodeLines[2] + "\r\n" +
                               kTwoCodeLines[0] + "\r\n" + kTwoCodeLines[3] + "\r\ntyped \x81\xE0\r\n" +
                               Utf8ToSjis(kHistoryStartMarker) + "\r\n";
  EXPECT_EQ(saved.substr(0, expected.size()), expected);
  EXPECT_NE(saved.find("\r\n;old \x87\x90\r\n"), std::string::npos);  // the history's entries too
  EXPECT_EQ(FileBytes(folder.path() / "scen.BK1"), file);
}

// A log and a backup grown to 2 GiB (sparse files: they take no disk) cost a save no more than
// small ones: the log's newest lines are read and kept, the backups move by their names.
TEST_F(EditLogTest, HugeLogAndBackupsAreNeitherReadWholeNorCopied) {
  constexpr uintmax_t kHuge = uintmax_t{2} << 30;
  folder.Touch("scen.s", "v0\r\n");
  folder.Touch("_EDITLOG.TXT", "scen        : ;the newest old entry\r\n");
  fs::resize_file(folder.path() / "_EDITLOG.TXT", kHuge);  // the rest reads as NUL bytes
  folder.Touch("scen.BK1", "v-1\r\n");
  fs::resize_file(folder.path() / "scen.BK1", kHuge);
  struct stat before {};
  ASSERT_EQ(stat((folder.path() / "scen.BK1").c_str(), &before), 0);

  std::string problem;
  ASSERT_TRUE(Save(Source({"v1"}), &problem)) << problem;
  const uintmax_t logSize = fs::file_size(folder.path() / "_EDITLOG.TXT");
  EXPECT_LE(logSize, kEditLogKeptBytes + 100);
  if (logSize <= kEditLogKeptBytes + 100) {
    EXPECT_EQ(FileBytes(folder.path() / "_EDITLOG.TXT"),
              Utf8ToSjis("scen        : ;2026/12/14 09:05:07 yu [行:3]\r\n") +
                  "scen        : ;the newest old entry\r\n");  // the rest was no whole line
  }
  struct stat moved {};
  ASSERT_EQ(stat((folder.path() / "scen.BK2").c_str(), &moved), 0);
  EXPECT_EQ(moved.st_ino, before.st_ino);  // the same file under the next name, not a copy
  EXPECT_EQ(FileBytes(folder.path() / "scen.BK1"), "v0\r\n");

  // A log longer than what is kept loses its oldest lines, never part of one.
  std::string log;
  for (int i = 0; log.size() <= kEditLogKeptBytes; ++i) log += "scen        : ;entry " + std::to_string(i) + "\r\n";
  folder.Touch("_EDITLOG.TXT", log);
  ASSERT_TRUE(Save(Source({"v2"}), &problem)) << problem;
  const std::string kept = FileBytes(folder.path() / "_EDITLOG.TXT");
  const std::string head = kept.substr(kept.find("\r\n") + 2);
  EXPECT_EQ(head, log.substr(0, head.size()));
  EXPECT_EQ(head.substr(head.size() - 2), "\r\n");
  EXPECT_LE(head.size(), kEditLogKeptBytes);
  EXPECT_GT(head.size(), kEditLogKeptBytes - 40);
}

TEST_F(EditLogTest, TextShiftJisCannotHoldIsRefusedAndTheSourceKept) {
  folder.Touch("scen.s", "v0\r\n");
  std::string problem;
  EXPECT_FALSE(Save(Source({"한국"}), &problem));
  EXPECT_NE(problem.find("1 行目"), std::string::npos) << problem;
  EXPECT_TRUE(dialog.IsOpen());
  EXPECT_EQ(FileNames(folder.path()), (std::vector<std::string>{"scen.s"}));
  EXPECT_EQ(FileBytes(folder.path() / "scen.s"), "v0\r\n");
  dialog.Edit1Change("메모");  // a note the edit log cannot hold refuses the save too
  EXPECT_FALSE(dialog.Button1Click(&problem));
  EXPECT_EQ(FileBytes(folder.path() / "scen.s"), "v0\r\n");

  // A source kept in UTF-8 stays UTF-8.
  EditedSource utf8 = Source({"한국"});
  utf8.utf8 = true;
  ASSERT_TRUE(Save(utf8, &problem)) << problem;
  EXPECT_EQ(FileBytes(folder.path() / "scen.s").substr(0, 8), "한국\r\n");
  EXPECT_EQ(FileBytes(folder.path() / "scen.BK1"), "v0\r\n");
}

TEST_F(EditLogTest, FailedWritesReportAndLoseNothing) {
  // The source cannot be written (its folder is a file): nothing is written, the dialog stays.
  folder.Touch("notafolder", "keep");
  EditedSource blocked = Source({"v1"});
  blocked.path = folder.path() / "notafolder" / "scen.s";
  std::string problem;
  EXPECT_FALSE(Save(blocked, &problem));
  EXPECT_FALSE(problem.empty());
  EXPECT_TRUE(dialog.IsOpen());
  EXPECT_EQ(FileNames(folder.path()), (std::vector<std::string>{"notafolder"}));

  // The edit log cannot be written (a folder has its name): the source is saved all the same.
  folder.Touch("scen.s", "v0\r\n");
  fs::create_directory(folder.path() / "_editlog.txt");
  problem.clear();
  EXPECT_FALSE(Save(Source({"v1"}), &problem));
  EXPECT_FALSE(problem.empty());
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_EQ(FileBytes(folder.path() / "scen.BK1"), "v0\r\n");
  EXPECT_EQ(ReadSourceLines(folder.path() / "scen.s", false)[0], "v1");
  EXPECT_TRUE(fs::is_directory(folder.path() / "_editlog.txt"));
}

}  // namespace
}  // namespace glomix
