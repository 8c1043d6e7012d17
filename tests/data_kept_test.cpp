// What play reached is kept when the desktop or the disk get in the way: a folder that cannot be
// written, a file-size limit, a "save" link out of the game folder, and the program ended by a
// signal instead of a close.
#include "test_paths.h"
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "app/form1.h"
#include "engine_harness.h"
#include "platform/headless/headless_host.h"
#include "platform/text_encoding.h"
#include "player/save_data.h"
#include "process_runner.h"
#include "scoped_environment.h"

namespace glomix::testing {
namespace {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  SaveFolder::ReadFile(path, 1 << 20, &bytes);
  return bytes;
}

// The banks a "save0.dat" holds; `valid` is false for a missing or damaged file.
struct StoredSystemData {
  BitBank<1024> E;
  BitBank<4000> CG;
  BitBank<2000> R;
  BitBank<81920> ReadMarks;
  bool valid = false;
  explicit StoredSystemData(const std::filesystem::path& file) {
    int32_t spriteCount = 0;
    bool rebuilt = true;
    MergeSystemData(ReadBytes(file), {&E, &CG, &R, &ReadMarks}, &spriteCount, true, &rebuilt);
    valid = !rebuilt;
  }
};

// Anything below `folder` whose name says it is a temporary file of an atomic write.
std::vector<std::string> TemporaryFiles(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (e.path().filename().string().find(".tmp") != std::string::npos) found.push_back(e.path().string());
  }
  return found;
}

// A folder that nobody can write, root included: its parent is a regular file.
struct BlockedFolder {
  TempFolder base;
  std::filesystem::path parent = base.path() / "blocker";
  BlockedFolder() { base.Touch("blocker", "a file, not a folder"); }
  std::filesystem::path Below(const char* name) const { return parent / name; }
  void Unblock() const {
    std::filesystem::remove(parent);
    std::filesystem::create_directory(parent);
  }
};

struct SyncingForm : TForm1 {
  using TForm1::TForm1;
  using TForm1::SyncSystemData;
};

constexpr const char* kDataWriteFailed =
    "\x83\x56\x83\x58\x83\x65\x83\x80\x83\x66\x81\x5B\x83\x5E";  // システムデータ...

int CountStartingWith(const std::vector<HeadlessHost::Message>& messages, const std::string& utf8Start) {
  int n = 0;
  for (const auto& m : messages) n += m.textUtf8.rfind(utf8Start, 0) == 0;
  return n;
}

// The system data, the recollection data and the settings, all unwritable: the player hears of it
// once, nothing of the run is dropped meanwhile (not even the read marks, although "save0.dat"
// is missing), and the next merge after the folder can be written writes it all.
TEST(DataKept, UnwritableFilesAreReportedOnceKeptAndWrittenAtTheNextMerge) {
  BlockedFolder blocked;
  ScopedEnvironmentVariable config("XDG_CONFIG_HOME", blocked.Below("config").string());
  TempFolder game;
  WriteScriptArchive(game.path() / "gz_data.gmz",
                     {{"main", "waiting\\\n"}, {"_config", "MAKER_REG:Maker\nGAME_ID:Game\n"}});
  game.Touch("gz_gra.gmz");
  HeadlessHost host;
  SyncingForm form(host, game.path());
  form.SaveDirOverride = blocked.Below("saves");
  StartEngine(host, form);
  ASSERT_EQ(CountStartingWith(host.Messages(), SjisToUtf8(kDataWriteFailed)), 1);  // at start-up

  form.Banks.E.Set(7, true);
  form.Banks.CG.Set(12, true);
  form.Banks.ReadMarks.Set(4321, true);
  form.Banks.G(3) = 55;
  form.Saves.Recollection.Slots[2] = 9;
  EXPECT_FALSE(form.UserStore.WriteSetting("Seen", 0));
  form.SyncSystemData();
  EXPECT_FALSE(form.UserStore.WriteSetting("BGM_ENA", 0));
  form.SyncSystemData();
  EXPECT_TRUE(form.Banks.ReadMarks.Get(4321));
  EXPECT_EQ(host.Messages().size(), 1u) << host.Messages().back().textUtf8;

  blocked.Unblock();
  form.SyncSystemData();
  const StoredSystemData stored(form.Saves.Folder.SystemPath());
  ASSERT_TRUE(stored.valid);
  EXPECT_TRUE(stored.E.Get(7));
  EXPECT_TRUE(stored.CG.Get(12));
  EXPECT_TRUE(stored.ReadMarks.Get(4321));
  EXPECT_EQ(DecodeRecollection(ReadBytes(form.Saves.Folder.RecollectionPath())).Slots[2], 9);
  SettingsStore settings;
  settings.Open(form.UserStore.File());
  EXPECT_EQ(settings.ReadInteger("GV03", 0), 55);
  EXPECT_EQ(settings.ReadInteger("Seen", 1), 0);
  EXPECT_EQ(settings.ReadInteger("BGM_ENA", 1), 0);
  EXPECT_FALSE(form.UserStore.HasUnsaved());
  EXPECT_EQ(host.Messages().size(), 1u);
}

// A settings file that cannot be written keeps every value written meanwhile, not only the
// last one, and a newer value of a name replaces the older one.
TEST(DataKept, ASettingsStoreKeepsWhatItCouldNotWriteUntilItCan) {
  BlockedFolder blocked;
  SettingsStore store;
  std::vector<std::string> failures;
  store.WriteFailed = [&](const std::string& why) { failures.push_back(why); };
  store.Open(blocked.Below("store.ini"));
  EXPECT_FALSE(store.WriteSetting("A", "1"));
  EXPECT_FALSE(store.WriteSetting("B", "2"));
  EXPECT_FALSE(store.WriteSetting("a", "3"));
  EXPECT_EQ(store.ReadString("A", ""), "3");
  EXPECT_EQ(store.ReadString("B", ""), "2");
  EXPECT_EQ(failures.size(), 3u);
  EXPECT_FALSE(store.RetryUnsaved());

  blocked.Unblock();
  EXPECT_TRUE(store.RetryUnsaved());
  SettingsStore reread;
  reread.Open(blocked.Below("store.ini"));
  EXPECT_EQ(reread.ReadString("A", ""), "3");
  EXPECT_EQ(reread.ReadString("B", ""), "2");
  EXPECT_EQ(reread.Values().size(), 2u);
}

// A "save0.dat" with bytes after its own keeps every flag and read mark. One the engine cannot use
// (damaged, cut short, a link to nothing, a folder) is kept beside the new one under a name of its
// own, never over an earlier one, and the player is told where it went.
TEST(DataKept, ASystemFileThatCannotBeUsedIsKeptBesideTheNewOne) {
  TempFolder game, saves;
  WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", "waiting\\\n"}});
  game.Touch("gz_gra.gmz");
  BitBank<1024> e;
  BitBank<4000> cg;
  BitBank<2000> r;
  BitBank<81920> marks;
  e.Set(5, true);
  int32_t sprites = 0;
  const std::vector<uint8_t> first = MergeSystemData({}, {&e, &cg, &r, &marks}, &sprites, true, nullptr);
  marks.Set(77, true);  // the first merge found no file and started the read marks again
  const std::vector<uint8_t> valid = MergeSystemData(first, {&e, &cg, &r, &marks}, &sprites, false, nullptr);
  const std::filesystem::path system = saves.path() / "save0.dat";
  auto damaged = [&](size_t at) {
    std::vector<uint8_t> bytes = valid;
    bytes[at] ^= 0x40;
    return bytes;
  };
  auto write = [&](const std::vector<uint8_t>& bytes) { std::ofstream(system, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size()); };
  std::vector<uint8_t> appended = valid;
  appended.push_back('x');
  struct Case {
    const char* name;
    std::function<void()> make;
    bool keeps;  // the flags and read marks come back
    const char* keptAs;  // where the old file went, or nullptr when it was used
    std::vector<uint8_t> oldBytes;
  };
  const Case cases[] = {
      {"a byte appended", [&] { write(appended); }, true, nullptr, {}},
      {"a kilobyte appended", [&] { write(appended); std::ofstream(system, std::ios::app) << std::string(1024, 'y'); }, true, nullptr, {}},
      {"a wrong checksum", [&] { write(damaged(200)); }, false, "save0.dat.damaged", damaged(200)},
      {"another one, the first kept", [&] { write(damaged(300)); }, false, "save0.dat.damaged-2", damaged(300)},
      {"cut short", [&] { write(std::vector<uint8_t>(valid.begin(), valid.end() - 1)); }, false, "save0.dat.damaged-3",
       std::vector<uint8_t>(valid.begin(), valid.end() - 1)},
      {"a link to nothing", [&] { std::filesystem::create_symlink(saves.path() / "none", system); }, false,
       "save0.dat.damaged-4", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(system);
    c.make();
    HeadlessHost host;
    TForm1 form(host, game.path());
    form.SaveDirOverride = saves.path();
    StartEngine(host, form);
    EXPECT_EQ(form.Banks.E.Get(5), c.keeps);
    EXPECT_EQ(form.Banks.ReadMarks.Get(77), c.keeps);
    const StoredSystemData stored(system);
    EXPECT_TRUE(stored.valid);
    EXPECT_EQ(stored.E.Get(5), c.keeps);
    EXPECT_EQ(ReadBytes(system).size(), valid.size());
    if (!c.keptAs) {
      EXPECT_TRUE(host.Messages().empty()) << host.Messages().front().textUtf8;
      continue;
    }
    const std::filesystem::path kept = saves.path() / c.keptAs;
    if (std::filesystem::is_symlink(kept)) EXPECT_EQ(std::filesystem::read_symlink(kept), saves.path() / "none");
    else EXPECT_EQ(ReadBytes(kept), c.oldBytes);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_NE(host.Messages()[0].textUtf8.find(kept.string()), std::string::npos) << host.Messages()[0].textUtf8;
  }
  EXPECT_EQ(ReadBytes(saves.path() / "save0.dat.damaged"), damaged(200));

  // The recollection file too, when it is there but cannot be read.
  const std::filesystem::path recollection = saves.path() / "kaiso.dat";
  std::filesystem::remove(recollection);
  std::filesystem::create_symlink(saves.path() / "gone", recollection);
  HeadlessHost host;
  TForm1 form(host, game.path());
  form.SaveDirOverride = saves.path();
  StartEngine(host, form);
  EXPECT_EQ(std::filesystem::read_symlink(saves.path() / "kaiso.dat.damaged"), saves.path() / "gone");
  EXPECT_EQ(ReadBytes(recollection).size(), kRecollectionFileSize);
  EXPECT_EQ(host.Messages().size(), 1u);
}

// A "save" folder in the game folder is used only when it is a folder inside it; a link out of
// the game folder (a game archive can carry one) sends the saves to the data folder, as a game
// folder that cannot be written does.
TEST(DataKept, ASaveLinkOutOfTheGameFolderIsNotWrittenThrough) {
  TempFolder game, outside, data;
  ScopedEnvironmentVariable saveDir("GLOMIX_SAVE_DIR", "");
  ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", data.path().string());
  const std::filesystem::path inside = game.path() / "kept";
  std::filesystem::create_directory(inside);
  const std::filesystem::path dataFolder = data.path() / "glomix" / "Maker" / "Game";
  struct Case {
    const char* name;
    std::function<void()> make;
    bool inGameFolder;
  };
  const Case cases[] = {
      {"no save folder yet", [] {}, true},
      {"a save folder", [&] { std::filesystem::create_directory(game.path() / "save"); }, true},
      {"a link to a folder inside", [&] { std::filesystem::create_directory_symlink(inside, game.path() / "save"); }, true},
      {"a link out of the game folder", [&] { std::filesystem::create_directory_symlink(outside.path(), game.path() / "save"); }, false},
      {"a relative link out", [&] { std::filesystem::create_directory_symlink("../" + outside.path().filename().string(), game.path() / "save"); }, false},
      {"a dangling link", [&] { std::filesystem::create_directory_symlink(outside.path() / "none", game.path() / "save"); }, false},
      {"a file named save", [&] { game.Touch("save", "x"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(game.path() / "save");
    c.make();
    SaveFolder saves;
    saves.Choose("", game.path(), "Maker", "Game");
    EXPECT_EQ(saves.Root(), c.inGameFolder ? game.path() : dataFolder);
    EXPECT_TRUE(saves.WriteSlot(1, EncodeSlot(SlotContents{}), nullptr) || !c.inGameFolder);
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  }
}

// Wherever the saves go (--save-dir, GLOMIX_SAVE_DIR, the data folder), a "save" link there that
// leads out of it holds no slots: none is written, listed or deleted through it, and a save says
// why it failed. A link that stays inside is fine.
TEST(DataKept, ASaveLinkOutOfAnySaveFolderIsNotWrittenThrough) {
  TempFolder root, outside, data, game;
  outside.Touch("save01.dat", "someone else's file");
  game.Touch("save", "a file, so the game folder is passed over for the data folder");
  ScopedEnvironmentVariable noSaveDir("GLOMIX_SAVE_DIR", std::nullopt);
  ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", data.path().string());
  const std::filesystem::path dataFolder = data.path() / "glomix" / "Maker" / "Game";
  struct Case {
    const char* name;
    std::function<void(SaveFolder*)> choose;
    std::filesystem::path root;
  };
  const Case cases[] = {
      {"--save-dir", [&](SaveFolder* s) { s->Choose(root.path(), game.path(), "Maker", "Game"); }, root.path()},
      {"GLOMIX_SAVE_DIR",
       [&](SaveFolder* s) {
         ScopedEnvironmentVariable saveDir("GLOMIX_SAVE_DIR", root.path().string());
         s->Choose("", game.path(), "Maker", "Game");
       },
       root.path()},
      {"the data folder", [&](SaveFolder* s) { s->Choose("", game.path(), "Maker", "Game"); }, dataFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(c.root);
    std::filesystem::remove_all(c.root / "save");
    std::filesystem::create_directory_symlink(outside.path(), c.root / "save");
    SaveFolder saves;
    c.choose(&saves);
    ASSERT_EQ(saves.Root(), c.root);
    std::string error;
    EXPECT_FALSE(saves.WriteSlot(2, EncodeSlot(SlotContents{}), &error));
    EXPECT_NE(error.find("link"), std::string::npos) << error;
    EXPECT_TRUE(saves.ExistingSlots().empty());
    EXPECT_FALSE(saves.DeleteSlot(1));
    EXPECT_EQ(ReadBytes(outside.path() / "save01.dat").size(), 19u);
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "save02.dat"));

    std::filesystem::remove(c.root / "save");
    std::filesystem::create_directory(c.root / "kept");
    std::filesystem::create_directory_symlink(c.root / "kept", c.root / "save");
    c.choose(&saves);
    EXPECT_TRUE(saves.WriteSlot(2, EncodeSlot(SlotContents{}), nullptr));
    EXPECT_TRUE(std::filesystem::exists(c.root / "kept" / "save02.dat"));
  }
}

// The settings folder: a link on the way that leads out of the configuration folder ("glomix"
// or the maker's folder) is not written through; the player hears of it once and the values
// stay in memory. A link that stays inside is fine.
TEST(DataKept, ASettingsFolderLinkOutOfTheConfigurationFolderIsNotWrittenThrough) {
  struct Case {
    const char* name;
    const char* link;           // below the configuration folder
    bool outOf;                 // leads out of it (else to a folder inside it)
  };
  const Case cases[] = {
      {"glomix is a link out", "glomix", true},
      {"the maker's folder is a link out", "glomix/Maker", true},
      {"the maker's folder is a link inside", "glomix/Maker", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder config, outside, game;
    ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", config.path().string());
    const std::filesystem::path link = config.path() / c.link;
    std::filesystem::create_directories(link.parent_path());
    const std::filesystem::path target = c.outOf ? outside.path() : config.path() / "elsewhere";
    std::filesystem::create_directories(target);
    std::filesystem::create_directory_symlink(target, link);
    WriteScriptArchive(game.path() / "gz_data.gmz",
                       {{"main", "waiting\\\n"}, {"_config", "MAKER_REG:Maker\nGAME_ID:Game\n"}});
    game.Touch("gz_gra.gmz");
    HeadlessHost host;
    TForm1 form(host, game.path());
    StartEngine(host, form);
    EXPECT_EQ(form.UserStore.WriteSetting("Seen", 0), !c.outOf);
    EXPECT_EQ(form.UserStore.WriteSetting("BGM_ENA", 0), !c.outOf);
    EXPECT_EQ(form.UserStore.ReadInteger("Seen", 1), 0);
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    EXPECT_EQ(CountStartingWith(host.Messages(), SjisToUtf8(kDataWriteFailed)), c.outOf ? 1 : 0);
    if (!c.outOf) {
      EXPECT_TRUE(std::filesystem::exists(target / "Game.ini"));
    }
  }
}

// The program as a desktop or a script runs it: a child process with a folder of its own.
class DataKeptProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", "*mark 4321\n!E007=1\nwaiting\\\n"}});
    game.Touch("gz_gra.gmz");
    env = {{"XDG_RUNTIME_DIR", runtime.path().string()},
           {"XDG_CONFIG_HOME", (runtime.path() / "config").string()},
           {"SDL_AUDIODRIVER", "dummy"}};
  }
  std::string Path(const std::string& name) const { return (runtime.path() / name).string(); }
  void WriteInput(const std::string& text) const {
    std::ofstream(runtime.path() / "input.txt", std::ios::binary) << text;
  }
  std::vector<std::string> HeadlessArgs(uint32_t timeLimitMs) const {
    return {glomix::testing::GlomixBinary(), "--headless", game.path().string(), "--save-dir", saves.path().string(),
            "--input", Path("input.txt"), "--time-limit", std::to_string(timeLimitMs)};
  }

  TempFolder game, saves, runtime;
  std::map<std::string, std::string> env;
};

// Under a file-size limit a save is refused with its reason instead of the process being killed
// by SIGXFSZ, and the temporary file it began is gone.
TEST_F(DataKeptProgramTest, AFileSizeLimitFailsTheSaveInsteadOfKillingTheProgram) {
  WriteInput("until-wait\nsave 1\n");
  std::vector<std::string> args{"/bin/sh", "-c", "ulimit -f 100 && exec \"$0\" \"$@\""};  // 51200 bytes
  const std::vector<std::string> glomix = HeadlessArgs(5000);
  args.insert(args.end(), glomix.begin(), glomix.end());
  ChildProcess child;
  StartProcess(&child, args, env, Path("limited"));
  ASSERT_EQ(child.Wait(60000), 0) << child.Err();
  EXPECT_NE(child.Err().find("\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96\xE3\x81\xA7\xE3\x81\x8D"), std::string::npos)
      << child.Err();  // "セーブでき..." (ませんでした)
  EXPECT_FALSE(std::filesystem::exists(saves.path() / "save" / "save01.dat"));
  EXPECT_TRUE(StoredSystemData(saves.path() / "save0.dat").valid);  // small files still fit
  EXPECT_EQ(TemporaryFiles(saves.path()), std::vector<std::string>{});
}

// A session logging out (SIGTERM), a terminal closed (SIGHUP) or Ctrl+C (SIGINT) closes the game
// as a close does: the read mark and the E flag that play reached are in "save0.dat".
TEST_F(DataKeptProgramTest, ASignalFromTheDesktopClosesTheGameKeepingWhatPlayReached) {
  WriteInput("until-wait\nshot " + Path("waiting.png") + "\n");
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    // A signal ignored here is ignored by the child too, and rightly stays so there.
    struct sigaction inherited {};
    if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    std::filesystem::remove(Path("waiting.png"));
    std::filesystem::remove(saves.path() / "save0.dat");
    ChildProcess child;
    StartProcess(&child, HeadlessArgs(2000000000), env, Path("signalled"));
    // The shot is written once the script waits, after the mark and the flag were set.
    for (int i = 0; i < 1000 && !std::filesystem::exists(Path("waiting.png")); ++i) {
      ASSERT_EQ(child.Wait(10), -1) << "the run ended early: " << child.Err();
    }
    ASSERT_TRUE(std::filesystem::exists(Path("waiting.png")));
    kill(child.pid, signal);
    EXPECT_EQ(child.Wait(30000), 0) << child.Err();
    const StoredSystemData stored(saves.path() / "save0.dat");
    ASSERT_TRUE(stored.valid);
    EXPECT_TRUE(stored.ReadMarks.Get(4321));
    EXPECT_TRUE(stored.E.Get(7));
  }
}

// A signal that comes while a command waits inside itself (an effect the script made last for
// years of virtual time) ends that wait at once: the game closes within moments, keeping its data.
TEST_F(DataKeptProgramTest, ASignalDuringALongEffectClosesTheGameAtOnce) {
  WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", "*mark 4321\n!E007=1\n*shake 1,20,2147483647\nafter\\\n"}});
  WriteInput("wait 500\nshot " + Path("shaking.png") + "\n");
  ChildProcess child;
  StartProcess(&child, HeadlessArgs(2000000000), env, Path("effect"));
  for (int i = 0; i < 1000 && !std::filesystem::exists(Path("shaking.png")); ++i) {
    ASSERT_EQ(child.Wait(10), -1) << "the run ended early: " << child.Err();
  }
  ASSERT_TRUE(std::filesystem::exists(Path("shaking.png")));
  kill(child.pid, SIGTERM);
  EXPECT_EQ(child.Wait(5000), 0) << "still running 5 s after SIGTERM";
  const StoredSystemData stored(saves.path() / "save0.dat");
  ASSERT_TRUE(stored.valid);
  EXPECT_TRUE(stored.ReadMarks.Get(4321));
  EXPECT_TRUE(stored.E.Get(7));
}

// A run that ends at its time limit keeps what a close keeps: the read mark and the E flag that
// play reached are in "save0.dat", whether the game waited for a click or was inside an effect.
TEST_F(DataKeptProgramTest, ARunEndingAtItsTimeLimitKeepsWhatPlayReached) {
  for (const char* waiting : {"waiting\\\n", "*shake 1,20,2147483647\n"}) {
    SCOPED_TRACE(waiting);
    WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", std::string("*mark 4321\n!E007=1\n") + waiting}});
    WriteInput("");
    std::filesystem::remove(saves.path() / "save0.dat");
    ChildProcess child;
    StartProcess(&child, HeadlessArgs(3000), env, Path("limited"));
    ASSERT_EQ(child.Wait(60000), 0) << child.Err();
    const StoredSystemData stored(saves.path() / "save0.dat");
    ASSERT_TRUE(stored.valid);
    EXPECT_TRUE(stored.ReadMarks.Get(4321));
    EXPECT_TRUE(stored.E.Get(7));
  }
}

// The window closes the same way: the signal reaches its event loop through a pipe.
TEST_F(DataKeptProgramTest, TheWindowClosesOnTerminateKeepingWhatPlayReached) {
  env["QT_QPA_PLATFORM"] = "offscreen";
  ChildProcess child;
  StartProcess(&child, {glomix::testing::GlomixBinary(), game.path().string(), "--save-dir", saves.path().string()}, env,
               Path("window"));
  // Start-up writes "save0.dat" before the first pass; the script runs its first lines at once.
  for (int i = 0; i < 1000 && !std::filesystem::exists(saves.path() / "save0.dat"); ++i) {
    ASSERT_EQ(child.Wait(10), -1) << "the window closed early: " << child.Err();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_EQ(child.Wait(0), -1) << child.Err();
  kill(child.pid, SIGTERM);
  EXPECT_EQ(child.Wait(30000), 0) << child.Err();
  const StoredSystemData stored(saves.path() / "save0.dat");
  ASSERT_TRUE(stored.valid);
  EXPECT_TRUE(stored.ReadMarks.Get(4321));
  EXPECT_TRUE(stored.E.Get(7));
}

}  // namespace
}  // namespace glomix::testing
