// Game data the engine cannot use: an archive entry longer than its archive or than its kind can
// be, a patch entry that cannot be read, a damaged patch archive. Each is named in a message (the
// archive and the entry), and a game whose base data is whole plays on.
#include <gtest/gtest.h>

#include <fstream>

#include "app/form1.h"
#include "data/archive.h"
#include "engine_harness.h"
#include "gfx/picture.h"
#include "platform/headless/headless_runner.h"

namespace glomix::testing {
namespace {

void Put32(std::string* bytes, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<char>(static_cast<uint32_t>(value) >> (8 * i)));
}

struct RawEntry {
  std::string name;
  int32_t offset = -1;  // -1: right after the entries before it
  int32_t size = -1;    // -1: the length of `data`
  std::string data;
};

// A layout-B archive (name fields of 32 bytes) whose index says what the entries ask, whatever
// their bytes; `fileSize`, when larger, makes the file that long (a sparse file: nothing is
// written past the data).
void WriteLayoutB(const std::filesystem::path& file, const std::vector<RawEntry>& entries, uint64_t fileSize = 0) {
  constexpr int32_t kWidth = 32;
  std::string out;
  Put32(&out, static_cast<int32_t>(entries.size()));
  Put32(&out, kWidth);
  int32_t at = 8 + (kWidth + 8) * static_cast<int32_t>(entries.size());
  std::string data;
  for (const RawEntry& e : entries) {
    std::string name = e.name;
    name.resize(kWidth, '\0');
    out += name;
    Put32(&out, e.offset >= 0 ? e.offset : at);
    Put32(&out, e.size >= 0 ? e.size : static_cast<int32_t>(e.data.size()));
    at += static_cast<int32_t>(e.data.size());
    data += e.data;
  }
  std::ofstream(file, std::ios::binary) << out << data;
  if (fileSize > out.size() + data.size()) std::filesystem::resize_file(file, fileSize);
}

// The messages' texts, one string.
std::string AllMessages(const HeadlessHost& host) {
  std::string all;
  for (const auto& m : host.Messages()) all += m.textUtf8 + "\n";
  return all;
}

constexpr int32_t kTwoGigabytes = INT32_MAX;

// An index that claims an entry of 2 GB (in a sparse archive that long) or one longer than the
// archive is refused before anything is allocated or read, with one message per entry naming the
// archive and the entry; a script entry is at most the script buffer.
TEST(UnusableEntryTest, AnEntryLongerThanItsArchiveOrItsKindIsRefusedByName) {
  TempFolder game;
  WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", "waiting\\\n"}, {"long", std::string(300000, 'x')}});
  WriteLayoutB(game.path() / "gz_gra.gmz", {{"BIG", 100, kTwoGigabytes, ""}}, uint64_t{1} << 31);
  WriteLayoutB(game.path() / "gz_gra2.gmz", {{"PAST", -1, 50, "only ten b"}, {"FINE", -1, -1, "fine"}});
  WriteLayoutB(game.path() / "gz_se0.gmz", {{"HUGE", 100, kTwoGigabytes, ""}}, uint64_t{1} << 31);
  HeadlessHost host;
  TForm1 form(host, game.path());
  StartEngine(host, form);
  ASSERT_FALSE(form.GameDataMissing());
  ASSERT_TRUE(host.Messages().empty()) << AllMessages(host);

  struct Case {
    const char* says;  // the archive and the entry
    std::function<bool()> read;
  };
  std::vector<uint8_t> bytes;
  const Case cases[] = {
      {"gz_gra.gmz: the entry BIG claims 2147483647 bytes, more than a picture can be",
       [&] {
         Surface picture;
         return LoadPicture(form.Archives, "big", picture);
       }},
      {"gz_gra2.gmz: the entry PAST runs past the archive's end",
       [&] { return ReadEntry(form.Archives.Gra[1], form.Archives.Gra[1].FindEntry("PAST"), &bytes); }},
      {"gz_se0.gmz: the entry HUGE claims 2147483647 bytes, more than a sound can be",
       [&] { return ReadEntry(form.Archives.Se[0], form.Archives.Se[0].FindEntry("HUGE"), &bytes); }},
      {"gz_data.gmz: the entry LONG claims 300001 bytes, more than a script can be (262144)",
       [&] { return ReadScriptEntryByName(form.Archives, "long", &bytes); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const size_t before = host.Messages().size();
    EXPECT_FALSE(c.read());
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(host.Messages().size(), before + 1);
    EXPECT_NE(host.Messages().back().textUtf8.find(c.says), std::string::npos) << host.Messages().back().textUtf8;
    EXPECT_FALSE(c.read());
    EXPECT_EQ(host.Messages().size(), before + 1);  // once a run
  }
  ASSERT_TRUE(ReadEntry(form.Archives.Gra[1], form.Archives.Gra[1].FindEntry("FINE"), &bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "fine");
  EXPECT_FALSE(host.Closed());
}

// A patch entry in gz_data2.gmz that cannot be used (longer than the script buffer, or lying past
// the archive's end) is named in a message and the older entry of gz_data.gmz plays instead.
TEST(UnusableEntryTest, AnUnusablePatchEntryGivesWayToTheOlderOne) {
  const std::string older = "!V001=1\nwaiting\\\n";
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> patch;
    int32_t played;      // V001 after start-up: 1 from gz_data.gmz, 2 from the patch
    const char* says;  // nullptr: no message
  };
  const Case cases[] = {
      {"a patch that fits", [](const auto& file) { WriteScriptArchive(file, {{"main", "!V001=2\nwaiting\\\n"}}); }, 2,
       nullptr},
      {"a patch longer than the script buffer",
       [](const auto& file) { WriteScriptArchive(file, {{"main", "!V001=2\n" + std::string(262144, ';') + "\n"}}); }, 1,
       "gz_data2.gmz: the entry MAIN claims 262153 bytes, more than a script can be (262144); the one in gz_data.gmz "
       "is used instead"},
      {"a patch past the archive's end",
       [](const auto& file) {
         WriteScriptArchive(file, {{"main", "!V001=2\nwaiting\\\n"}});
         std::filesystem::resize_file(file, 4 + 64 + 5);
       },
       1, "gz_data2.gmz: the entry MAIN runs past the archive's end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder game;
    WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", older}});
    c.patch(game.path() / "gz_data2.gmz");
    game.Touch("gz_gra.gmz");
    HeadlessHost host;
    TForm1 form(host, game.path());
    StartEngine(host, form);
    host.Run(100);
    EXPECT_EQ(form.Banks.V(1), c.played);
    if (!c.says) {
      EXPECT_TRUE(host.Messages().empty()) << AllMessages(host);
      continue;
    }
    ASSERT_EQ(host.Messages().size(), 1u) << AllMessages(host);
    EXPECT_NE(host.Messages()[0].textUtf8.find(c.says), std::string::npos) << host.Messages()[0].textUtf8;
  }
}

// A damaged gz_data2.gmz is named and left out: the game starts as gz_data.gmz has it. A damaged
// gz_data.gmz holds no game: its name follows the message, and the game closes.
TEST(DamagedScriptArchiveTest, TheMessageNamesTheFileAndOnlyTheBaseArchiveStopsTheGame) {
  const std::string damaged("\x03\x00\x00\x00MAIN", 8);  // three records promised, four bytes given
  struct Case {
    const char* damagedFile;
    bool plays;
  };
  for (const Case& c : {Case{"gz_data2.gmz", true}, Case{"gz_data.gmz", false}}) {
    SCOPED_TRACE(c.damagedFile);
    TempFolder game;
    WriteScriptArchive(game.path() / "gz_data.gmz", {{"main", "!V001=1\nwaiting\\\n"}});
    game.Touch(c.damagedFile, damaged);
    game.Touch("gz_gra.gmz");
    HeadlessHost host;
    TForm1 form(host, game.path());
    StartEngine(host, form);
    host.Run(100);
    ASSERT_EQ(host.Messages().size(), 1u) << AllMessages(host);
    const std::string& text = host.Messages()[0].textUtf8;
    EXPECT_NE(text.find((game.path() / c.damagedFile).string() + ": there, but its index cannot be read"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.rfind("ゲームデータを読み込めません。\n", 0) == 0, !c.plays) << text;
    EXPECT_EQ(form.GameDataMissing(), !c.plays);
    EXPECT_EQ(host.Closed(), !c.plays);
    EXPECT_EQ(form.Banks.V(1), c.plays ? 1 : 0);

    CommandLine cl;
    cl.headless = cl.quiet = true;
    cl.timeLimitMs = 1000;
    EXPECT_EQ(RunHeadless(cl, game.path().string()), c.plays ? ExitCode::Ok : ExitCode::GameDataMissing);
  }
}

}  // namespace
}  // namespace glomix::testing
