// Faults found by feeding the engine hostile values: global values from the settings, waits and
// counts at the edges of their range, empty script entries.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "app/command_line.h"
#include "data/settings_store.h"
#include "engine_harness.h"
#include "platform/headless/headless_runner.h"
#include "platform/instance_lock.h"

namespace glomix::testing {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A game whose _config names the settings store "Maker/Game", with the user's configuration
// folder in a temporary folder; scripts really run.
class HostileScriptTest : public ::testing::Test {
 protected:
  // The game's own settings store, to fill before Start.
  SettingsStore& Store() {
    if (store_.File().empty()) store_.Open(config.path() / "glomix" / "Maker" / "Game.ini");
    return store_;
  }
  void Start(Entries scripts) {
    scripts.push_back({"_config", "MAKER_REG:Maker\nGAME_ID:Game\n"});
    WriteScriptArchive(folder.path() / "gz_data.gmz", scripts);
    folder.Touch("gz_gra.gmz");
    form.fakeScripts = false;
    StartEngine(host, form);
    form.ClearTrace();
  }
  int32_t& V(int n) { return form.Banks.V(n); }
  int32_t& S(int n) { return form.Banks.S(n); }

  TempFolder config, folder;
  ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
  HeadlessHost host;
  RecordingForm form{host, folder.path()};

 private:
  SettingsStore store_;
};

TEST_F(HostileScriptTest, GlobalValuesAreReadFromTheSettingsAtStartUp) {
  Store().WriteSetting("GV00", -3);
  Store().WriteSetting("gv06", 7);  // names compare without letter case
  Store().WriteSetting("GV08", 2);
  Store().WriteSetting("GV09", INT32_MAX);
  Start({{"main", "!V010=G6;V011=G0;V012=G9;V013=G7\n*gameinit\n!V020=G6\nstop\\\n"}});
  host.Run(200);
  EXPECT_EQ(form.Banks.G(6), 7);
  EXPECT_EQ(form.Banks.G(0), -3);
  EXPECT_EQ(form.Banks.G(7), 0);  // missing: 0
  // gameinit cleared V010-V013 after they were read, and copied G6-G8 into V200-V202.
  EXPECT_EQ(V(10), 0);
  EXPECT_EQ(V(20), 7);
  EXPECT_EQ(V(200), 7);
  EXPECT_EQ(V(201), 0);
  EXPECT_EQ(V(202), 2);
  EXPECT_EQ(form.Banks.G(9), INT32_MAX);
}

TEST_F(HostileScriptTest, GlobalValuesReadBeforeGameInitToo) {
  Store().WriteSetting("GV06", 7);
  Start({{"main", "!V010=G6\nstop\\\n"}});
  host.Run(200);
  EXPECT_EQ(V(10), 7);
}

// A negative wait or character delay is no pause: the page goes on to its end instead of
// freezing with a countdown that the timer never brings back to 0.
TEST_F(HostileScriptTest, NegativeInlineWaitsAndDelaysDoNotFreezeThePage) {
  struct Case {
    const char* what;
    const char* line;
    bool typing;  // characters one by one
  };
  const Case cases[] = {
      {"wait", "ab[wait -5]cd", false},
      {"wait typed", "ab[wait -1]cd", true},
      {"wait at the lowest number", "ab[wait -2147483648]cd", false},
      {"delay typed", "[delay -3]abcd", true},
      {"delay at the lowest number", "[delay -2147483648]abcd", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder game;
    HeadlessHost gameHost;
    RecordingForm gameForm{gameHost, game.path()};
    WriteScriptArchive(game.path() / "gz_data.gmz",
                       {{"main", std::string(c.line) + "\n!V001=1\nstop\\\n"}});
    game.Touch("gz_gra.gmz");
    gameForm.fakeScripts = false;
    StartEngine(gameHost, gameForm, /*firstPass=*/false);
    gameForm.State.PerCharDelay = c.typing;
    gameHost.Run(2000);
    EXPECT_GE(gameForm.State.WaitTicks, 0);
    EXPECT_GE(gameForm.State.CharDelay, 0);
    EXPECT_EQ(gameForm.typed.substr(0, 4), "abcd");
    EXPECT_EQ(gameForm.Banks.V(1), 1) << "the page froze";
  }
}

// Half-width kana are one byte each: typing one never takes the byte after it along, so a page
// that ends right after one still waits, and every kana is placed.
TEST_F(HostileScriptTest, HalfWidthKanaAreTypedOneByteEach) {
  struct Case {
    const char* what;
    const char* line;
    const char* typed;
  };
  const Case cases[] = {
      {"kana before the page end", "\xB1\xB2\xB3\\", "\xB1\xB2\xB3"},
      {"kana between letters", "a\xB1" "b\\", "a\xB1" "b"},
      {"kana after a full-width character", "\x82\xA0\xB1\\", "\x82\xA0\xB1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder game;
    HeadlessHost gameHost;
    RecordingForm gameForm{gameHost, game.path()};
    WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", std::string(c.line) + "\n!V001=1\nstop\\\n"}});
    game.Touch("gz_gra.gmz");
    gameForm.fakeScripts = false;
    StartEngine(gameHost, gameForm, /*firstPass=*/false);
    gameHost.Run(2000);
    EXPECT_EQ(gameForm.typed, c.typed);
    EXPECT_NE(gameForm.State.WaitState, 0) << "the page end was swallowed";
    EXPECT_EQ(gameForm.Banks.V(1), 0);
  }
}

TEST_F(HostileScriptTest, GameClearCountStopsAtTheLargestValue) {
  SettingsStore clear;
  clear.Open(config.path() / "glomix" / "Software_Duskwane" / "vesp.ini");
  clear.WriteSetting("Clear", INT32_MAX);
  Start({{"main", "*gameclr\n*gameclr\nstop\\\n"}});
  host.Run(200);
  EXPECT_EQ(S(100), INT32_MAX);
  SettingsStore reread;
  reread.Open(clear.File());
  EXPECT_EQ(reread.ReadInteger("Clear", 0), INT32_MAX);
}

TEST_F(HostileScriptTest, AnEmptyEntryLoadsAndEndsAtOnce) {
  Start({{"main", "*call empty\n!V001=1\nstop\\\n"}, {"empty", ""}});
  host.Run(200);
  EXPECT_EQ(V(1), 1);  // the call returned from the empty script
  EXPECT_EQ(form.Script.CallDepth, 0);
}

// A label is a line of its own: the same text inside another line (a comment, the very line
// that names the label) is no label.
TEST_F(HostileScriptTest, LabelsAreFoundOnlyOnTheirOwnLines) {
  Start({{"main", "*go skip\n!V001=1\n; on to :skip\n!V002=1\n:skip\n!V003=1\n"
                  "*call main:nolabel\nstop\\\n"}});
  host.Run(200);
  EXPECT_EQ(V(1), 0);
  EXPECT_EQ(V(2), 0);
  EXPECT_EQ(V(3), 1);
  EXPECT_NE(std::find(form.Problems.begin(), form.Problems.end(), "label nolabel"), form.Problems.end());
}

// A script archive that is there but cannot be read is reported as missing game data.
TEST(DamagedScriptArchiveTest, IsReportedAndTheGameClosesAsWhenMissing) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"zero bytes", ""},
      {"a count cut short", std::string("\x01\x00", 2)},
      {"records cut short", std::string("\x03\x00\x00\x00MAIN", 8)},
      {"a negative count", std::string("\xff\xff\xff\xff", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder game;
    game.Touch("gz_data.gmz", c.bytes);
    game.Touch("gz_gra.gmz");
    HeadlessHost host;
    RecordingForm form(host, game.path());
    StartEngine(host, form, /*firstPass=*/false);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].textUtf8.rfind("ゲームデータを読み込めません。\n", 0), 0u);
    EXPECT_TRUE(form.GameDataMissing());
    host.Run(1000);
    EXPECT_TRUE(host.Closed());

    CommandLine cl;
    cl.headless = cl.quiet = true;
    cl.timeLimitMs = 1000;
    EXPECT_EQ(RunHeadless(cl, game.path().string()), ExitCode::GameDataMissing);
  }
}

// A command that waits (a long direct, a slow fade) ends its wait when the window is closed and
// when a headless run reaches its time limit, instead of holding the run for as long as it says.
TEST_F(HostileScriptTest, CommandWaitsEndOnCloseAndAtTheTimeLimit) {
  struct Case {
    const char* what;
    const char* command;
    uint32_t timeLimit;  // 0: none
    const char* input;
    bool closes;
  };
  const Case cases[] = {
      {"direct at the time limit", "*direct A01,600000,0,0", 1000, "", false},
      {"direct on a close", "*direct A01,600000,0,0", 0, "wait 500\nclose\n", true},
      {"slow fade at the time limit", "*fadein 16", 1000, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder game;
    HeadlessHost gameHost;
    RecordingForm gameForm{gameHost, game.path()};
    WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", std::string(c.command) + "\n!V001=1\nstop\\\n"}});
    game.Touch("gz_gra.gmz");
    gameForm.fakeScripts = false;
    if (c.timeLimit) gameHost.SetTimeLimit(c.timeLimit);
    gameHost.SetInput(*ParseInputScript(c.input, nullptr));
    StartEngine(gameHost, gameForm);
    gameHost.Run(2000);
    EXPECT_LT(gameHost.Now(), 2100u);
    EXPECT_EQ(gameHost.Closed(), c.closes);
    if (!c.closes) {
      EXPECT_EQ(gameForm.Banks.V(1), 1);  // the script went on after the cut wait
    }
  }

  // The headless runner with a time limit ends although the script asks for 24 days.
  TempFolder game;
  WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", "*direct A01,2147483647,0,0\n"}});
  game.Touch("gz_gra.gmz");
  CommandLine cl;
  cl.headless = cl.quiet = true;
  cl.timeLimitMs = 1000;
  EXPECT_EQ(RunHeadless(cl, game.path().string()), ExitCode::Ok);
}

// Whatever a script puts in the auto level, a stepping pass is due at least 20 ms later and never
// so far ahead that the clock could wrap; the headless run then ends at its time limit.
TEST_F(EngineTest, AutoPacedPassesKeepTheFloor) {
  struct Case {
    int32_t level;
    uint32_t period;
  };
  const Case cases[] = {{-4, 20}, {-100, 20}, {INT32_MIN, 20}, {1, 20}, {2, 23}, {10, 55},
                        {INT32_MAX, 60000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    S(26) = c.level;
    const uint32_t start = host.Now();
    const size_t steps = form.stepTimes.size();
    const uint32_t due = form.AppIdle();
    ASSERT_EQ(form.stepTimes.size(), steps + 1);  // a stepping pass
    ASSERT_EQ(due - start, c.period);
  }
  S(26) = -4;
  const uint32_t passes = form.State.PassCounter;
  RunFor(1000);
  EXPECT_EQ(form.State.PassCounter - passes, 50u);
}

// The lock's fallback folder sits in a folder where anyone may create names: what is already
// there under its name is used only when it is this user's own private folder.
TEST(InstanceLockFolderTest, TakesOnlyAPrivateFolderOfThisUser) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& folder, const std::filesystem::path& elsewhere)> prepare;
    bool trusted;
  };
  const Case cases[] = {
      {"missing: made private", [](auto&, auto&) {}, true},
      {"ours, readable by others", [](auto& f, auto&) { mkdir(f.c_str(), 0755); }, true},
      {"a link to a folder of ours", [](auto& f, auto& e) { symlink(e.c_str(), f.c_str()); }, false},
      {"a dangling link", [](auto& f, auto& e) { symlink((e / "gone").c_str(), f.c_str()); }, false},
      {"writable by everyone",
       [](auto& f, auto&) {
         mkdir(f.c_str(), 0700);
         chmod(f.c_str(), 0777);
       },
       false},
      {"writable by the group",
       [](auto& f, auto&) {
         mkdir(f.c_str(), 0700);
         chmod(f.c_str(), 0770);
       },
       false},
      {"a file", [](auto& f, auto&) { std::ofstream(f) << "x"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder parent, elsewhere;
    const std::filesystem::path folder = parent.path() / ("glomix-" + std::to_string(getuid()));
    c.prepare(folder, elsewhere.path());
    const std::string chosen = PrivateLockFolder(parent.path().string());
    if (!c.trusted) {
      EXPECT_EQ(chosen, "");
      // No lock is made: the program starts unguarded, and nothing is written through the link.
      InstanceLock lock("GLOMIXENGINE", chosen);
      EXPECT_FALSE(lock.Acquired());
      EXPECT_FALSE(lock.HeldElsewhere());
      EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
      continue;
    }
    ASSERT_EQ(chosen, folder.string());
    struct stat info;
    ASSERT_EQ(lstat(chosen.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 022, 0u);
    InstanceLock lock("GLOMIXENGINE", chosen);
    EXPECT_TRUE(lock.Acquired());
    InstanceLock second("GLOMIXENGINE", chosen);
    EXPECT_TRUE(second.HeldElsewhere());
  }
}

TEST(InstanceLockFolderTest, RefusesAFolderOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  TempFolder parent;
  const std::filesystem::path folder = parent.path() / ("glomix-" + std::to_string(getuid()));
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chown(folder.c_str(), 4242, 4242), 0);
  EXPECT_EQ(PrivateLockFolder(parent.path().string()), "");
}

TEST(InstanceLockFolderTest, ALockFileThatIsALinkIsNotFollowed) {
  TempFolder folder, elsewhere;
  const std::filesystem::path target = elsewhere.path() / "victim";
  symlink(target.c_str(), (folder.path() / "GLOMIXENGINE.lock").c_str());
  InstanceLock lock("GLOMIXENGINE", folder.path().string());
  EXPECT_FALSE(lock.Acquired());
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace glomix::testing
