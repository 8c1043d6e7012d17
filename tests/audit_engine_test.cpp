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
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (old) saved_ = old;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_) setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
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
  HeadlessHost host;
  RecordingForm form{host, folder.path()};

 private:
  SettingsStore store_;
  std::string saved_;
  bool hadOld_ = false;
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

}  // namespace
}  // namespace glomix::testing
