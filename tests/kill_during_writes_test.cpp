// The program killed (SIGKILL) at random moments while it writes: a loop of saves (slot files,
// "save0.dat", "kaiso.dat" and the settings file's LastSaveSlot), and the script editor's save
// (the source, its backups .BK1-.BK5, "_EDITLOG.TXT" and gz_data2.gmz). Each round first plays
// the input to its end to learn what the files become, puts the files back as they were, plays it
// again and kills it after a random delay within that run's length. Every file must then hold its
// old bytes or its new ones: never a part, never missing. The temporary file a killed write
// leaves is cleared by the next start-up (save and settings files) or the next save of the same
// file (the editor's files); the game starts on what the kill left and loads every slot.
//
// A round takes a fraction of a second; GLOMIX_KILL_ROUNDS sets how many each test plays (default
// 6) and GLOMIX_KILL_SEED the random delays (default 1), e.g. GLOMIX_KILL_ROUNDS=500 for a long run.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "data/settings_store.h"
#include "engine_harness.h"
#include "gmz_commands.h"
#include "player/save_data.h"
#include "process_runner.h"
#include "scoped_environment.h"
#include "tools/edit_log.h"

namespace glomix::testing {
namespace {

namespace fs = std::filesystem;

int EnvironmentNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

// Every regular file below some folders, by path, with its bytes.
using FileTree = std::map<fs::path, std::string>;

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

FileTree ReadTree(const std::vector<fs::path>& roots) {
  FileTree tree;
  for (const fs::path& root : roots) {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
      if (entry.is_regular_file()) tree[entry.path()] = Slurp(entry.path());
    }
  }
  return tree;
}

// The files below `roots` become exactly `tree` again (the folders themselves stay).
void RestoreTree(const std::vector<fs::path>& roots, const FileTree& tree) {
  for (const fs::path& root : roots) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) fs::remove_all(entry.path(), ec);
  }
  for (const auto& [file, bytes] : tree) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
}

// The name the atomic write gives its temporary file: ".NAME.tmp" and six characters.
bool IsTemporaryOfAtomicWrite(const fs::path& file) {
  static const std::regex pattern(R"(\..+\.tmp.{6})");
  return std::regex_match(file.filename().string(), pattern);
}

std::vector<std::string> Temporaries(const FileTree& tree) {
  std::vector<std::string> found;
  for (const auto& [file, bytes] : tree)
    if (IsTemporaryOfAtomicWrite(file)) found.push_back(file.string());
  return found;
}

// Which contents a file may have after a killed run: its old bytes, its new bytes, and any
// version the run writes on the way (`Between`); nullopt stands for no file.
using Versions = std::vector<std::optional<std::string>>;
using Between = std::function<Versions(const fs::path&, const std::optional<std::string>& after)>;

std::optional<std::string> Lookup(const FileTree& tree, const fs::path& file) {
  const auto at = tree.find(file);
  return at == tree.end() ? std::nullopt : std::optional<std::string>(at->second);
}

std::string Describe(const std::optional<std::string>& bytes) {
  return bytes ? std::to_string(bytes->size()) + " bytes" : std::string("no file");
}

// The files the killed run left that are neither old nor new; leftover temporaries are counted.
std::vector<std::string> TornFiles(const FileTree& before, const FileTree& after, const FileTree& now,
                                   const Between& between, int* temporaries) {
  std::set<fs::path> files;
  for (const FileTree* tree : {&before, &after, &now})
    for (const auto& [file, bytes] : *tree) files.insert(file);
  std::vector<std::string> torn;
  for (const fs::path& file : files) {
    const std::optional<std::string> old = Lookup(before, file), fresh = Lookup(after, file), left = Lookup(now, file);
    if (!old && !fresh && IsTemporaryOfAtomicWrite(file)) {
      ++*temporaries;
      continue;
    }
    Versions allowed{old, fresh};
    if (between) {
      const Versions more = between(file, fresh);
      allowed.insert(allowed.end(), more.begin(), more.end());
    }
    if (std::find(allowed.begin(), allowed.end(), left) == allowed.end())
      torn.push_back(file.string() + ": " + Describe(left) + ", was " + Describe(old) + ", becomes " + Describe(fresh));
  }
  return torn;
}

// A child process that runs `work` under ptrace, stopping at the entry and the exit of every
// system call, so it can be killed between any two of them.
class TracedChild {
 public:
  explicit TracedChild(const std::function<void()>& work) {
    pid_ = fork();
    if (pid_ == 0) {
      ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      raise(SIGSTOP);
      work();
      _exit(0);
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    traced_ = WIFSTOPPED(status) &&
              ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0;
  }
  ~TracedChild() { Kill(); }
  bool Traced() const { return traced_; }

  // Runs on to the next system call stop; false once the child has ended.
  bool NextStop() {
    int signal = 0;
    for (;;) {
      if (ptrace(PTRACE_SYSCALL, pid_, nullptr, signal) != 0) return false;
      int status = 0;
      if (waitpid(pid_, &status, 0) != pid_ || !WIFSTOPPED(status)) {
        pid_ = -1;
        return false;
      }
      if (WSTOPSIG(status) == (SIGTRAP | 0x80)) return true;
      signal = WSTOPSIG(status);  // a signal for the child: deliver it and go on
    }
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool traced_ = false;
};

// A write stopped at every system call boundary, from before its first call to after its last:
// the files then are what a kill at that moment leaves (a killed process writes nothing more), and
// each file below `folder` must be its old or its new self. Temporary files are counted.
void KillAtEverySystemCall(const fs::path& folder, const std::function<void()>& work, int* stops, int* temporaries) {
  const FileTree before = ReadTree({folder});
  {
    TracedChild whole(work);
    ASSERT_TRUE(whole.Traced()) << "no ptrace here";
    while (whole.NextStop()) {
    }
  }
  const FileTree after = ReadTree({folder});
  ASSERT_NE(before, after);
  RestoreTree({folder}, before);
  TracedChild child(work);
  for (*stops = 0;; ++*stops) {
    const std::vector<std::string> torn = TornFiles(before, after, ReadTree({folder}), {}, temporaries);
    ASSERT_EQ(torn, std::vector<std::string>{}) << "stopped at system call stop " << *stops;
    if (!child.NextStop()) break;
  }
  EXPECT_EQ(ReadTree({folder}), after);
}

// The writes themselves, as a kill between any two system calls leaves them: a slot, a settings
// value and the script editor's save with its five backup generations and the edit log.
TEST(KillAtEverySystemCallTest, EachWriteLeavesEveryFileOldOrNew) {
  TempFolder folder;
  const fs::path root = folder.path();
  SlotContents slot;
  const std::vector<uint8_t> slotBytes = EncodeSlot(slot);
  const EditedSource source{{"line one", "line two"}, 2, 8, "MAIN", root / "MAIN.S", root, true};
  const struct Case {
    const char* what;
    std::function<void()> setUp;
    std::function<void()> work;
  } kCases[] = {
      {"a slot",
       [&] { std::ofstream(root / "save" / "save01.dat", std::ios::binary) << std::string(kSlotFileSize, 'o'); },
       [&] {
         SaveFolder saves;
         saves.Choose(root, root, "", "");
         saves.WriteSlot(1, slotBytes, nullptr);
       }},
      {"a settings value", [&] { std::ofstream(root / "game.ini", std::ios::binary) << "FontName=old\nSMode=1\n"; },
       [&] {
         SettingsStore store;
         store.Open(root / "game.ini");
         store.WriteSetting("FontName", "new");
       }},
      {"the editor's save",
       [&] {
         std::ofstream(root / "MAIN.S", std::ios::binary) << "line one\r\nline 2\r\n";
         for (int k = 1; k <= kBackupGenerations; ++k)
           std::ofstream(root / ("MAIN.BK" + std::to_string(k)), std::ios::binary) << "generation " << k << "\r\n";
         std::ofstream(root / kEditLogFileName, std::ios::binary) << "MAIN        : ;an older entry\r\n";
       },
       [&] {
         TForm7 dialog([] { return Host::DateTime{2026, 1, 2, 3, 4, 5}; }, "author");
         dialog.FormShow(source);
         std::string problem;
         dialog.Button1Click(&problem);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RestoreTree({root}, {});
    fs::create_directories(root / "save");
    c.setUp();
    int stops = 0, temporaries = 0;
    KillAtEverySystemCall(root, c.work, &stops, &temporaries);
    std::printf("%s: checked at each of %d system call stops, a temporary file there at %d\n", c.what, stops, temporaries);
  }
}

class KillDuringWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = {{"XDG_RUNTIME_DIR", runtime.path().string()},
           {"XDG_CONFIG_HOME", config.path().string()},
           {"SDL_AUDIODRIVER", "dummy"}};
  }

  std::vector<std::string> Args(const std::string& input, const std::vector<std::string>& extra) const {
    const fs::path file = runtime.path() / "input.txt";
    std::ofstream(file, std::ios::binary) << input;
    std::vector<std::string> args{GlomixBinary(), "--headless", game.path().string(), "--save-dir",
                                  saves.path().string(), "--input",  file.string(), "--time-limit", "20000", "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // Plays the input to its end; returns how long the run took.
  std::chrono::microseconds RunToEnd(const std::vector<std::string>& args) {
    const auto started = std::chrono::steady_clock::now();
    ChildProcess child;
    StartProcess(&child, args, env, (runtime.path() / "whole").string());
    EXPECT_EQ(child.Wait(60000), 0) << child.Err();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  }

  void RunAndKill(const std::vector<std::string>& args, std::chrono::microseconds delay) {
    ChildProcess child;
    StartProcess(&child, args, env, (runtime.path() / "killed").string());
    std::this_thread::sleep_for(delay);
    child.Kill(SIGKILL);
  }

  // One round: returns the torn files, and counts the rounds whose kill changed what the whole run
  // writes.
  std::vector<std::string> Round(const std::vector<std::string>& args, const std::vector<fs::path>& roots,
                                 std::mt19937& random, const Between& between) {
    const FileTree before = ReadTree(roots);
    const std::chrono::microseconds length = RunToEnd(args);
    const FileTree after = ReadTree(roots);
    // A whole run writes every file again and clears what the last kill left of its writes.
    EXPECT_EQ(Temporaries(after), std::vector<std::string>{});
    RestoreTree(roots, before);
    RunAndKill(args, std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, length.count())(random)));
    const FileTree now = ReadTree(roots);
    killedBeforeTheEnd += now != after;
    return TornFiles(before, after, now, between, &temporariesLeft);
  }

  TempFolder game, saves, config, runtime;
  std::map<std::string, std::string> env;
  int killedBeforeTheEnd = 0;
  int temporariesLeft = 0;
  const int rounds = EnvironmentNumber("GLOMIX_KILL_ROUNDS", 6);
  std::mt19937 random{static_cast<uint32_t>(EnvironmentNumber("GLOMIX_KILL_SEED", 1))};
};

constexpr int kSlotsSaved = 6;

// Slots 1-6 saved in a row, at a page that alternates from round to round so the new slot differs
// from the old. Each save writes its slot, "save0.dat", "kaiso.dat" and LastSaveSlot.
TEST_F(KillDuringWritesTest, EverySaveFileIsOldOrNewAndTheGameLoadsAfterEachKill) {
  WriteScriptArchive(game.path() / "gz_data.gmz",
                     {{"main", "!V001=1\npage one\\\n!V001=2\npage two\\\n!V001=3\npage three\\\n"}});
  game.Touch("gz_gra.gmz");
  const std::vector<fs::path> roots{saves.path(), config.path()};
  // The settings file passes through LastSaveSlot=1 ... 6 on its way.
  const Between settingsOnTheWay = [](const fs::path& file, const std::optional<std::string>& after) {
    Versions versions;
    if (file.extension() != ".ini" || !after) return versions;
    for (int slot = 1; slot <= kSlotsSaved; ++slot)
      versions.push_back(std::regex_replace(*after, std::regex("LastSaveSlot=[0-9]+"), "LastSaveSlot=" + std::to_string(slot)));
    return versions;
  };
  auto input = [](int round) {
    std::string text = "until-wait\n";
    for (int click = 0; click <= round % 2; ++click) text += "click\nuntil-wait\n";
    for (int slot = 1; slot <= kSlotsSaved; ++slot) text += "save " + std::to_string(slot) + "\n";
    return text;
  };
  // A first whole run gives the settings file every line the rounds write.
  RunToEnd(Args(input(1), {}));
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<std::string> torn = Round(Args(input(round), {}), roots, random, settingsOnTheWay);
    ASSERT_EQ(torn, std::vector<std::string>{});

    // The game starts on what the kill left, clears the temporaries and loads every slot.
    ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
    HeadlessHost host;
    TForm1 form(host, game.path());
    form.SaveDirOverride = saves.path();
    StartEngine(host, form);
    EXPECT_EQ(Temporaries(ReadTree(roots)), std::vector<std::string>{});
    for (int slot : form.Saves.Folder.ExistingSlots()) EXPECT_TRUE(form.LoadGame(slot, true)) << "slot " << slot;
  }
  std::printf("kills: %d rounds, %d before the run's end, %d temporary files left by them\n", rounds,
              killedBeforeTheEnd, temporariesLeft);
}

// The script editor's save in developer mode: each round edits the first line and saves it with
// a note, so the source, every backup generation, the edit log and the patch archive change.
TEST_F(KillDuringWritesTest, TheScriptEditorsSaveLeavesEveryFileOldOrNew) {
  TempFolder sources;
  sources.Touch("game.manifest", "gz_data.gmz: *.S utf8\n");
  sources.Touch("_config.S", "MAKER_REG:Maker\nGAME_ID:Game\n");
  sources.Touch("main.S", ";first\npage one\\\npage two\\\n");
  std::string error;
  ASSERT_TRUE(gmz::BuildGame(sources.path(), game.path(), &error)) << error;
  game.Touch("gz_gra.gmz");
  for (int k = 1; k <= 5; ++k) sources.Touch("main.BK" + std::to_string(k), "backup " + std::to_string(k) + "\r\n");
  const std::vector<fs::path> roots{sources.path(), game.path(), saves.path(), config.path()};
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string input = "until-wait 1000\ndev edit 1 ;edited in round " + std::to_string(round) +
                              "\ndev save note " + std::to_string(round) + "\n";
    const std::vector<std::string> torn =
        Round(Args(input, {"--dev", "--source", sources.path().string()}), roots, random, {});
    ASSERT_EQ(torn, std::vector<std::string>{});

    ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
    HeadlessHost host;
    RecordingForm form(host, game.path());
    form.fakeScripts = false;
    form.SaveDirOverride = saves.path();
    form.DeveloperMode = true;
    form.SourceFolderOption = sources.path();
    StartEngine(host, form);
    host.Run(500);
    EXPECT_EQ(Temporaries(ReadTree({saves.path(), config.path()})), std::vector<std::string>{});
    EXPECT_NE(form.typed.find("page one"), std::string::npos) << form.typed;
  }
  std::printf("kills: %d rounds, %d before the run's end, %d temporary files left by them\n", rounds,
              killedBeforeTheEnd, temporariesLeft);
}

}  // namespace
}  // namespace glomix::testing
