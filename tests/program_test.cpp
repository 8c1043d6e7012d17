// The glomix program as a player or a script starts it: exit codes, the single-instance guard,
// the headless runner's options and outputs.
#include "test_paths.h"
#include <sys/file.h>

#include "app/command_line.h"
#include "engine_harness.h"
#include "gfx/png_file.h"
#include "platform/instance_lock.h"
#include "process_runner.h"

namespace glomix::testing {
namespace {

// User plus system CPU time of a running process, from /proc.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return double(utime + stime) / sysconf(_SC_CLK_TCK);
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteScriptArchive(game.path() / "gz_data.gmz", {});
    game.Touch("gz_gra.gmz");
    env = {{"XDG_RUNTIME_DIR", runtime.path().string()},
           {"XDG_CONFIG_HOME", (runtime.path() / "config").string()},
           {"QT_QPA_PLATFORM", "offscreen"},
           {"SDL_AUDIODRIVER", "dummy"}};
  }
  int Run(const std::vector<std::string>& args, ChildProcess* child, int timeoutMs = 60000) {
    std::vector<std::string> argv{glomix::testing::GlomixBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    StartProcess(child, argv, env, (runtime.path() / ("run" + std::to_string(runs++))).string());
    return child->Wait(timeoutMs);
  }
  std::string Path(const char* name) const { return (runtime.path() / name).string(); }
  void WriteFile(const char* name, const std::string& text) const {
    std::ofstream(runtime.path() / name, std::ios::binary) << text;
  }

  TempFolder game, runtime;
  std::map<std::string, std::string> env;
  int runs = 0;
};

TEST_F(ProgramTest, HeadlessWithoutGameDataSaysSoAndFails) {
  TempFolder empty;
  ChildProcess child;
  EXPECT_EQ(Run({"--headless", empty.path().string()}, &child), 2);
  const std::string err = child.Err();
  EXPECT_NE(err.find("ゲームデータを読み込めません。"), std::string::npos) << err;
}

TEST_F(ProgramTest, BadCommandLinesAndInputScriptsAreRefusedWithTheReason) {
  WriteFile("bad.txt", "wait 10\nclick 5\n");
  struct Case { std::vector<std::string> args; const char* says; };
  const Case cases[] = {
      {{"--headless"}, "needs GAME_DIR"},
      {{"--headless", game.path().string(), "--time-limit", "soon"}, "--time-limit"},
      {{"--headless", game.path().string(), "--shot-at", "100"}, "MS:FILE"},
      {{"--frobnicate"}, "unknown option"},
      {{"--headless", game.path().string(), "--input", Path("bad.txt")}, "bad.txt:2: click needs X Y"},
      {{"--headless", game.path().string(), "--input", Path("missing.txt")}, "cannot read input"},
      {{"--headless", game.path().string(), "--input", runtime.path().string()}, "cannot read input"},  // a folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    ChildProcess child;
    EXPECT_EQ(Run(c.args, &child), 3);
    EXPECT_NE(child.Err().find(c.says), std::string::npos) << child.Err();
  }
}

TEST_F(ProgramTest, HeadlessRunWritesShotsAndStateTheSameEveryTime) {
  WriteFile("input.txt", "wait 100\nclick 10 20\nshot " + Path("mid.png") + "\nwait 50\nkey Space\n");
  std::string dumps[2];
  for (int i = 0; i < 2; ++i) {
    ChildProcess child;
    ASSERT_EQ(Run({"--headless", game.path().string(), "--input", Path("input.txt"), "--time-limit",
                   "500", "--seed", "7", "--shot", Path("end.png"), "--shot-at",
                   "200:" + Path("at200.png"), "--dump-state", Path("state.json")},
                  &child),
              0)
        << child.Err();
    dumps[i] = ChildProcess::Slurp(Path("state.json"));
  }
  EXPECT_EQ(dumps[0], dumps[1]);
  const std::string& json = dumps[0];
  // Passes every 20 ms until Space turns auto on at 150 ms; from the pass at 160 ms they are
  // 4 * 5 + 15 = 35 ms apart: 9 + 9 passes in 500 ms.
  for (const char* key : {"\"ScreenMode\":0", "\"PassCounter\":18", "\"TickCounter\":9",
                          "\"LastMouseX\":10", "\"LastMouseY\":20", "\"CurrentScriptName\":\"main\"",
                          "\"V\":[0,", "\"S\":[3,", "\"G\":[", "\"ReadMarks\":[]"}) {
    EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json.substr(0, 2000);
  }
  for (const char* shot : {"mid.png", "end.png", "at200.png"}) {
    RgbaImage image;
    ASSERT_TRUE(ReadPng(Path(shot), image)) << shot;
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 600);
    EXPECT_EQ(image.pixels[0] + image.pixels[1] + image.pixels[2], 0);  // a black stage
  }
}

// Self-voicing that cannot be written (a full disk) fails the run, naming the file, as a shot
// that cannot be written does.
TEST_F(ProgramTest, SpeechThatCannotBeWrittenFailsTheRun) {
  WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", "Spoken aloud.\\\n"}});
  ChildProcess child;
  EXPECT_EQ(Run({"--headless", game.path().string(), "--time-limit", "3000", "--speech-out", "/dev/full"}, &child), 4);
  EXPECT_NE(child.Err().find("cannot write /dev/full"), std::string::npos) << child.Err();
}

// A run whose time limit falls inside the text scroll or the staff roll dumps the state as it
// stood then: the screen still running and where it was, not what its forced end left.
TEST_F(ProgramTest, TheStateDumpAtTheTimeLimitShowsAScrollOrARollStillRunning) {
  std::string lines;
  for (int i = 1; i <= 100; ++i) lines += "Line " + std::to_string(i) + "\n";
  WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", "*sroll\n*roll CREDITS\nafter\\\n"},
                                                    {"sroll", lines + "}\n"},
                                                    {"CREDITS", "*RESET\nStaff\n*PUT 0\n*WAIT 100\n*ERA 0\n"}});
  auto number = [](const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stoi(json.substr(at + key.size() + 3));
  };
  struct Case {
    const char* limit;
    int screenMode;
  };
  // The scroll (100 lines: 2160 rows, 65 s) runs from the start; the roll after it waits 10 s.
  for (const Case& c : {Case{"3000", 5}, Case{"70000", 3}}) {
    SCOPED_TRACE(c.limit);
    ChildProcess child;
    ASSERT_EQ(Run({"--headless", game.path().string(), "--time-limit", c.limit, "--dump-state", Path("limit.json")}, &child),
              0)
        << child.Err();
    const std::string json = ChildProcess::Slurp(Path("limit.json"));
    EXPECT_EQ(number(json, "ScreenMode"), c.screenMode) << json.substr(0, 2000);
    if (c.screenMode == 5) {
      EXPECT_GT(number(json, "textScrollPosition"), 50);
      EXPECT_LT(number(json, "textScrollPosition"), 110);
      EXPECT_EQ(number(json, "MenuLock"), 1);
    } else {
      EXPECT_EQ(number(json, "staffRollRunning"), 1);
      EXPECT_EQ(number(json, "staffRollLine"), 3);
    }
  }
}

TEST_F(ProgramTest, AWindowedGameStopsOnTerminate) {
  ChildProcess game;
  StartProcess(&game, {glomix::testing::GlomixBinary(), this->game.path().string()}, env, Path("term"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // started, sound opened
  ASSERT_EQ(game.Wait(0), -1) << game.Err();
  kill(game.pid, SIGTERM);
  EXPECT_NE(game.Wait(10000), -1);
}

// The window lives in a module beside the program; a copy of the program without it says so and
// fails, and still plays headless.
TEST_F(ProgramTest, WithoutItsWindowModuleTheProgramSaysWhyAndStillPlaysHeadless) {
  TempFolder alone;
  const std::filesystem::path copy = alone.path() / "glomix";
  std::filesystem::copy_file(glomix::testing::GlomixBinary(), copy);
  ChildProcess windowed;
  StartProcess(&windowed, {copy.string(), game.path().string()}, env, Path("alone"));
  EXPECT_EQ(windowed.Wait(60000), ExitCode::Failure);
  EXPECT_NE(windowed.Err().find("cannot open the window's module"), std::string::npos) << windowed.Err();
  EXPECT_NE(windowed.Err().find("glomix_window.so"), std::string::npos) << windowed.Err();
  ChildProcess headless;
  StartProcess(&headless, {copy.string(), "--headless", game.path().string(), "--time-limit", "100", "--quiet"}, env,
               Path("alone-headless"));
  EXPECT_EQ(headless.Wait(60000), ExitCode::Ok) << headless.Err();
}

// Without a display the window cannot open: the program says so, names --headless, and leaves
// with an exit code of its own instead of aborting inside Qt.
TEST_F(ProgramTest, AWindowedStartWithoutADisplaySaysSoAndLeavesWithItsOwnCode) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> display;
  };
  const Case cases[] = {
      {"no display named", {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}},
      {"a display that does not answer", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, value] : c.display) env[name] = value;
    ChildProcess child;
    EXPECT_EQ(Run({game.path().string()}, &child), ExitCode::NoDisplay) << child.Err();
    EXPECT_NE(child.Err().find("no display was found"), std::string::npos) << child.Err();
    EXPECT_NE(child.Err().find("--headless plays the game without one"), std::string::npos) << child.Err();
  }
}

TEST_F(ProgramTest, SecondCopyLeavesAtOnceWithCodeOne) {
  ChildProcess first;
  std::vector<std::string> argv{glomix::testing::GlomixBinary(), game.path().string()};
  StartProcess(&first, argv, env, Path("first"));
  // Wait until the first copy holds the lock.
  const std::string lockPath = (runtime.path() / "GLOMIXENGINE.lock").string();
  bool held = false;
  for (int i = 0; i < 500 && !held; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int fd = open(lockPath.c_str(), O_RDWR);
    if (fd >= 0) {
      held = flock(fd, LOCK_EX | LOCK_NB) != 0;
      close(fd);
    }
    ASSERT_EQ(first.Wait(0), -1) << "the first copy ended: " << first.Err();
  }
  ASSERT_TRUE(held);

  // Waiting for a click, the window sleeps between passes instead of spinning.
  const double cpuBefore = CpuSeconds(first.pid);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(CpuSeconds(first.pid) - cpuBefore, 0.25);

  ChildProcess second;
  EXPECT_EQ(Run({game.path().string()}, &second, 10000), 1);
  EXPECT_EQ(second.Out(), "");
  EXPECT_EQ(second.Err(), "");

  // A copy that crashed leaves no lock behind.
  first.Kill(SIGKILL);
  ScopedEnvironmentVariable runtimeDir("XDG_RUNTIME_DIR", runtime.path().string());
  InstanceLock again("GLOMIXENGINE");
  EXPECT_TRUE(again.Acquired());
}

}  // namespace
}  // namespace glomix::testing

namespace glomix {
namespace {

// A game is named by its folder, or by one of its data files as a file manager passes it.
TEST(GameFolder, AFolderOrAFileInItNamesTheGame) {
  testing::TempFolder game;
  game.Touch("gz_data.gmz");
  EXPECT_EQ(ResolveGameFolder(game.path().string(), "/usr/bin/glomix"), game.path().string());
  EXPECT_EQ(ResolveGameFolder((game.path() / "gz_data.gmz").string(), "/usr/bin/glomix"), game.path().string());
}

// Without a game named, a game beside the program wins, then one in the current folder, then the
// example installed with the program (started from the desktop's menu).
TEST(GameFolder, WithoutOneNamedTheInstalledExampleComesLast) {
  testing::TempFolder prefix;
  std::filesystem::create_directories(prefix.path() / "bin");
  std::filesystem::create_directories(prefix.path() / "share/glomix/games/demo");
  prefix.Touch("share/glomix/games/demo/gz_data.gmz");
  const std::string program = (prefix.path() / "bin" / "glomix").string();
  const std::filesystem::path example = prefix.path() / "share/glomix/games/demo";

  testing::TempFolder elsewhere;  // the current folder, without game data
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  EXPECT_EQ(ResolveGameFolder("", program), example.string());
  elsewhere.Touch("gz_data.gmz");
  EXPECT_EQ(ResolveGameFolder("", program), std::filesystem::current_path().string());
  prefix.Touch("bin/gz_data.gmz");
  EXPECT_EQ(ResolveGameFolder("", program), (prefix.path() / "bin").string());
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace glomix
