// The user settings store: defaults, text form, names without case, atomic writes, safe paths,
// and start-up reading it through TForm1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/settings_store.h"
#include "engine_harness.h"

namespace glomix {
namespace {

using testing::TempFolder;

// Points the user's configuration folder at a temporary folder for one test.
class SettingsTest : public ::testing::Test {
 protected:
  std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TempFolder config;
  testing::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
};

TEST_F(SettingsTest, AFreshInstallationReadsEveryDefault) {
  GameConfig c;
  c.FONT_NAME = "Face";
  c.FONT_SIZE = 22;
  c.VOLUME = {10, 20, 30, 40};
  c.DEFAULT_NAME = "Hero";
  c.DEFAULT_NAME2 = "Friend";
  c.TXW_COLOR_R = 1;
  c.TXW_COLOR_G = 2;
  c.TXW_COLOR_B = 3;
  c.TXW_ALPHA = 128;
  c.TXW_ALPHA2 = 64;
  SettingsStore store;
  store.Open(SettingsStorePath("Software\\Maker", "game"));
  const UserSettings s = ReadUserSettingsFrom(store, c, "/games/x", 1920);
  EXPECT_EQ(s.CDDir, "NULL");
  EXPECT_EQ(s.GameDir, "/games/x/");
  EXPECT_EQ(s.SMode, 0);  // windowed
  EXPECT_EQ(s.BGM_ENA, 1);
  EXPECT_EQ(s.SE_ENA, 1);
  EXPECT_EQ(s.Delay, 0);  // typed one by one
  EXPECT_EQ(s.Seen, 1);
  EXPECT_EQ(s.BreakonSelect, 1);
  EXPECT_EQ(s.EFX_CUT, 1);
  EXPECT_EQ(s.DatePanel, 1);
  EXPECT_EQ(s.TXWStyle, 1);
  EXPECT_EQ(s.CV1 + s.CV2, 2);
  EXPECT_EQ(s.SE, (std::array<int32_t, 5>{1, 1, 1, 1, 1}));
  EXPECT_EQ(s.SE_LVL, (std::array<int32_t, 5>{}));
  EXPECT_EQ(s.Vol, (std::array<int32_t, 4>{10, 20, 30, 40}));
  EXPECT_EQ(s.FontName, "Face");
  EXPECT_EQ(s.FONTSIZE, 22);
  EXPECT_EQ(s.PlayerName, "Hero");
  EXPECT_EQ(s.PlayerName2, "Friend");
  EXPECT_EQ(s.TXBG_R * 100 + s.TXBG_G * 10 + s.TXBG_B, 123);
  EXPECT_EQ(s.TXBG_A, 128);
  EXPECT_EQ(s.TXBG_A2, 64);
  // A screen at most 600 pixels wide starts borderless; a stored window mode stays.
  EXPECT_EQ(ReadUserSettingsFrom(store, c, "/g", 600).SMode, 2);
  ASSERT_TRUE(store.WriteSetting("SMode", 1));
  EXPECT_EQ(ReadUserSettingsFrom(store, c, "/g", 600).SMode, 1);
}

TEST_F(SettingsTest, IntegerTextRules) {
  SettingsStore store;
  store.Open(config.path() / "s.ini");
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {{"abc", 7}, {"", 7}, {"12", 12}, {"-3", -3}, {"+4", 4}, {"1.5", 7},
               {" 5", 7}, {"99999999999", 7}, {"0x10", 7}, {"+-1", 7}};
  for (const auto& c : cases) {
    ASSERT_TRUE(store.WriteSetting("Delay", c.text));
    EXPECT_EQ(store.ReadInteger("Delay", 7), c.expected) << '"' << c.text << '"';
  }
}

TEST_F(SettingsTest, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
  SettingsStore store;
  store.Open(config.path() / "s.ini");
  ASSERT_TRUE(store.WriteSetting("FONTBold", 1));
  ASSERT_TRUE(store.WriteSetting("FONTBOLD", 2));
  EXPECT_EQ(store.ReadInteger("fontbold", 0), 2);
  SettingsStore again;
  again.Open(config.path() / "s.ini");
  EXPECT_EQ(again.ReadInteger("FontBold", 0), 2);
  EXPECT_NE(FileText(config.path() / "s.ini").find("FONTBold=2\n"), std::string::npos);
}

TEST_F(SettingsTest, ValuesKeepEveryByte) {
  SettingsStore store;
  store.Open(config.path() / "sub" / "s.ini");  // folders are made on the first write
  const std::string values[] = {"\x83\x5C\x83\x74\x83\x67",  // two-byte characters with a 0x5C trail
                                "back\\slash", "two\nlines\r", std::string("nul\0in", 6),
                                "\x81", "\x81\\n", " spaced ", "=x=", "\xA6\xDF"};
  for (size_t i = 0; i < std::size(values); ++i)
    ASSERT_TRUE(store.WriteSetting("V" + std::to_string(i), values[i]));
  SettingsStore again;
  again.Open(config.path() / "sub" / "s.ini");
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(again.ReadString("V" + std::to_string(i), "?"), values[i]) << i;
  EXPECT_EQ(again.ReadString("missing", "dflt"), "dflt");
  EXPECT_FALSE(store.WriteSetting("a=b", "1"));
}

TEST_F(SettingsTest, WritesReplaceTheFileAtomically) {
  const std::filesystem::path file = config.path() / "s.ini";
  SettingsStore store;
  store.Open(file);
  ASSERT_TRUE(store.WriteSetting("BGM_ENA", 0));
  const auto inode = [&] { struct stat st {}; stat(file.c_str(), &st); return st.st_ino; };
  const auto before = inode();
  ASSERT_TRUE(store.WriteSetting("SE_ENA", 0));
  EXPECT_NE(inode(), before);  // a new file renamed over the old one, not rewritten in place
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(config.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  // Two stores on one file keep each other's values.
  SettingsStore other;
  other.Open(file);
  ASSERT_TRUE(other.WriteSetting("Clear", 3));
  ASSERT_TRUE(store.WriteSetting("Seen", 0));
  SettingsStore check;
  check.Open(file);
  EXPECT_EQ(check.ReadInteger("Clear", 0), 3);
  EXPECT_EQ(check.ReadInteger("Seen", 1), 0);
}

// A settings file is written by us, but a damaged or planted one must still read quickly and
// sanely: many names, junk lines, over-long lines and a huge tail.
TEST_F(SettingsTest, LargeOrDamagedFilesReadOnlyTheirNameValueLines) {
  const std::filesystem::path file = config.path() / "big.ini";
  {
    std::ofstream out(file, std::ios::binary);
    out << "; comment\n[section]\nno equals sign\n=no name\n \t=blank name\n";
    for (int i = 0; i < 20000; ++i) out << "N" << i << "=" << i << "\n";
    out << "n7=last wins\r\n";
    out << "Long=" << std::string(kMaxSettingsLineBytes - 4, 'x') << "\n";  // one byte too many
    out << "Edge=" << std::string(kMaxSettingsLineBytes - 5, 'y') << "\n";  // just fits
    out << "AfterLong=1\n";
    // Pad up to the size cap: a line cut by the cap and what lies beyond it are not read.
    const std::streamoff used = out.tellp();
    out << std::string(kMaxSettingsFileBytes - used - 5, '\n') << "Cut=123456\nTail=1\n";
  }
  SettingsStore store;
  store.Open(file);
  EXPECT_EQ(store.ReadInteger("N0", -1), 0);
  EXPECT_EQ(store.ReadInteger("n19999", -1), 19999);
  EXPECT_EQ(store.ReadString("N7", "?"), "last wins");
  EXPECT_FALSE(store.ReadText("Long"));
  EXPECT_EQ(store.ReadString("Edge", "?").size(), kMaxSettingsLineBytes - 5);
  EXPECT_EQ(store.ReadInteger("AfterLong", 0), 1);
  EXPECT_FALSE(store.ReadText("Cut"));
  EXPECT_FALSE(store.ReadText("Tail"));
  EXPECT_FALSE(store.ReadText(""));
  // A write keeps every value that was read, in file order and first spelling.
  ASSERT_TRUE(store.WriteSetting("N5", "five"));
  SettingsStore again;
  again.Open(file);
  EXPECT_EQ(again.ReadString("n5", "?"), "five");
  EXPECT_EQ(again.ReadInteger("N19999", -1), 19999);
  const std::string text = FileText(file);
  EXPECT_LT(text.find("N4=4\nN5=five\nN6=6\n"), text.find("N7=last wins\n"));
}

// What a store reads it writes back readably: after a write of another value the file gives the
// same values again. A line that only looks like a value after its blanks (a comment or a section
// head) is none, and a value whose bytes the file escapes (4 bytes each) is measured by its bytes.
TEST_F(SettingsTest, EveryValueReadComesBackAfterTheNextWrite) {
  const std::string controls(1500, '\x01');
  const struct Case {
    const char* what;
    std::string line;
  } kCases[] = {
      {"a comment after blanks", "  ;x=1"},
      {"a comment after a tab", "\t#y=2"},
      {"a section head after blanks", " [z=3]"},
      {"control bytes written escaped", "Raw=" + controls},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = config.path() / "roundtrip.ini";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "First=1\n" << c.line << "\nLast=2\n";
    SettingsStore store;
    store.Open(file);
    const std::vector<SettingsStore::Value> read = store.Values();
    ASSERT_TRUE(store.WriteSetting("Other", "3"));
    SettingsStore again;
    again.Open(file);
    for (const SettingsStore::Value& v : read) EXPECT_EQ(again.ReadText(v.name), v.text) << v.name;
    EXPECT_EQ(again.Values().size(), read.size() + 1);
  }
}

// A value the file could not give back is refused at once and not kept for a later write.
TEST_F(SettingsTest, WritesTheFileCouldNotReadBackAreRefused) {
  SettingsStore store;
  store.Open(config.path() / "refused.ini");
  const std::pair<std::string, std::string> kRefused[] = {
      {";Name", "1"}, {"#Name", "1"}, {" [Name", "1"}, {"Name", std::string(kMaxSettingsLineBytes, 'v')}};
  for (const auto& [name, value] : kRefused) EXPECT_FALSE(store.WriteSetting(name, value)) << name;
  EXPECT_FALSE(store.HasUnsaved());
  const std::string longest(kMaxSettingsLineBytes - 5, '\x02');  // "Name=" and the value fill the cap
  ASSERT_TRUE(store.WriteSetting("Name", longest));
  SettingsStore again;
  again.Open(config.path() / "refused.ini");
  EXPECT_EQ(again.ReadText("Name"), longest);
}

TEST_F(SettingsTest, NamesFromGameDataStayInsideTheSettingsFolder) {
  const struct {
    const char* name;
    const char* component;
  } cases[] = {
      {"Software\\Duskwane", "Software_Duskwane"},
      {"..", "_."},
      {".", "_"},
      {"../../etc/passwd", "_._.._etc_passwd"},
      {"/abs", "_abs"},
      {"", "_"},
      {"a\nb\x01", "a_b_"},
      {"\x83\x51\x81\x5B\x83\x80", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},  // Shift-JIS to UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(SafePathComponent(c.name), c.component) << c.name;
  EXPECT_LE(SafePathComponent(std::string(500, 'x')).size(), 120u);

  const std::filesystem::path base = std::filesystem::path(config.path()) / "glomix";
  for (const auto& [key, sub] : {std::pair{"..", ".."}, std::pair{"../..", "../x"}, std::pair{"a/b", "/"}}) {
    const std::filesystem::path path = SettingsStorePath(key, sub);
    EXPECT_EQ(path.parent_path().parent_path(), base) << key;
    EXPECT_EQ(std::filesystem::weakly_canonical(path).parent_path().parent_path(),
              std::filesystem::weakly_canonical(base));
  }
  EXPECT_EQ(SettingsStorePath(kGameClearKey, kGameClearSubkey), base / "Software_Duskwane" / "vesp.ini");
}

// Start-up through TForm1: the configuration names the store, the settings come from it.
TEST_F(SettingsTest, StartUpReadsTheGamesStore) {
  SettingsStore store;
  store.Open(config.path() / "glomix" / "Maker" / "Game.ini");
  ASSERT_TRUE(store.WriteSetting("PlayerName", "Someone"));
  ASSERT_TRUE(store.WriteSetting("delay", 1));

  TempFolder game;
  {
    // A script archive whose _config names the store; the first graphics archive exists.
    const std::string config = "TITLE:Demo\nMAKER_REG:Maker\nGAME_ID:Game\nDEFAULT_NAME:Hero\n";
    std::string entry(config);
    for (char& c : entry) c = c == '\n' ? 0 : static_cast<char>(-c);
    std::string archive(4 + 64, '\0');
    archive[0] = 1;
    archive.replace(4, 7, "_CONFIG");
    archive[60] = 68;
    archive[64] = static_cast<char>(entry.size());
    archive += entry;
    game.Touch("gz_data.gmz", archive);
    game.Touch("gz_gra.gmz");
  }
  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 form(host, game.path());
  host.Attach(&form);
  form.FormCreate();
  EXPECT_FALSE(form.GameDataMissing());
  EXPECT_EQ(host.Caption(), "Demo");
  EXPECT_EQ(form.Settings.PlayerName, "Someone");
  EXPECT_EQ(form.Settings.Delay, 1);
  EXPECT_EQ(form.State.PerCharDelay, 0);
  EXPECT_EQ(form.Banks.S(6), 1);  // the player's name differs from the default
  EXPECT_EQ(form.UserStore.File(), config.path() / "glomix" / "Maker" / "Game.ini");
  EXPECT_EQ(form.GameClearStore.File(), config.path() / "glomix" / "Software_Duskwane" / "vesp.ini");
}

TEST_F(SettingsTest, StartUpFailsWithoutTheFirstGraphicsArchive) {
  TempFolder game;
  testing::WriteScriptArchive(game.path() / "gz_data.gmz", {});
  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 form(host, game.path());
  host.Attach(&form);
  form.FormCreate();
  EXPECT_TRUE(form.GameDataMissing());
}

}  // namespace
}  // namespace glomix
