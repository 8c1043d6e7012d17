// The demo game played from its start to its end and on into the title's extras, the way a player
// meets it: at every choice the game is saved through the save list, played on for a while (the
// other case, the quick buttons, auto and skip, the backlog and page review, the configuration
// screen and its settings dialog), loaded again, and must stand where it was saved: the same state
// dump (less what moves on by itself or outlives one game) and the same window, pixel for pixel.
// Only then is the route's own case taken.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/state_dump.h"
#include "gfx/png_file.h"
#include "engine_harness.h"
#include "platform/headless/headless_host.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

using testing::DemoFolder;

// A neutral place for the pointer while the game is compared: outside every choice row, map area
// and the quick-button bar, so no hover lights anything.
constexpr int kRestX = 5, kRestY = 5;

// The state at a save: each line of the dump under the path of its member ("state.WaitState",
// "screens.gallery.page"), and the window.
struct Snapshot {
  std::vector<std::pair<std::string, std::string>> dump;
  Surface window;
  std::string where;
  std::string Value(const std::string& key) const {
    for (const auto& [k, line] : dump) {
      if (k == key) return line.substr(line.rfind(':') + 1);
    }
    return {};
  }
};

// Splits the dump into lines keyed by the path of the member each line names ("banks.V"), or of
// the array or object it continues.
std::vector<std::pair<std::string, std::string>> KeyedLines(const std::string& json) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::vector<std::string> path;  // the objects and arrays open, by member name ("" for an item)
  auto joined = [&] {
    std::string key;
    for (const std::string& part : path) key += part.empty() ? "" : part + ".";
    return key;
  };
  std::istringstream in(json);
  for (std::string line; std::getline(in, line);) {
    bool inString = false;
    std::string text, pending, key;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (inString) {
        if (c == '\\') ++i;
        else if (c == '"') inString = false;
        else text += c;
        continue;
      }
      if (c == '"') {
        inString = true;
        text.clear();
      } else if (c == ':' && i > 0 && line[i - 1] == '"') {
        pending = text;
        key = joined() + text;
      } else if (c == '{' || c == '[') {
        path.push_back(pending);
        pending.clear();
      } else if ((c == '}' || c == ']') && !path.empty()) {
        path.pop_back();
      }
    }
    if (key.empty()) key = joined();
    lines.emplace_back(key, line);
  }
  return lines;
}

// What may differ between the save and the load, and why:
//  - the clocks and what counts on them: passes, ticks, the click guard, the auto countdown, the
//    characters typed since the page began (a page typed again after a `backto` counts anew);
//  - the random generator's state and the list of saved slots: no saved game holds them;
//  - the already-read flag: a load works it out anew from the read marks, where the line it stands
//    on has been marked since it was first reached;
//  - the system data (banks E, CG, R and the read marks, the recollection's record slots): it
//    outlives one game and only accumulates, so reading on after the save leaves its marks; the
//    banks are checked to keep every bit that was set at the save instead;
//  - where a closed screen stood when it was last used (the backlog's scroll, the page review's
//    depth, the save list's order, the gallery and recollection, the staff roll and text scroll):
//    each opening starts afresh;
//  - S200-S999 and what is worked out from them (the map's shown places): a saved game holds
//    S000-S199 only, so the values of the game left behind stay; S000-S199 are compared;
//  - the player's settings (the dump's last two members, cut off): the player's, not the save's.
const char* const kMovingMembers[] = {
    "state.PassCounter", "state.TickCounter", "state.ClickGuard", "state.AutoWaitTicks", "state.CharCount",
    "RandomSeed", "saves", "state.AlreadyRead", "screens.backlogOffset", "screens.backlogThumbY",
    "screens.reviewDepth", "screens.saveListSortColumn", "screens.saveListDescending", "screens.staffRoll",
    "screens.textScrollPosition", "screens.recollection.slots", "screens.mapShown"};
constexpr size_t kSavedSystemValues = 200;  // S000-S199
const char* const kSystemBanks[] = {"banks.E", "banks.CG", "banks.R", "banks.ReadMarks"};

bool StartsWithAny(const std::string& key, const char* const* names, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (key.rfind(names[i], 0) == 0) return true;
  }
  return false;
}

// The numbers of a dump line `"NAME":[1,2,3]`.
std::vector<long long> Numbers(const std::string& line) {
  std::vector<long long> out;
  std::string digits = line.substr(line.find('[') + 1);
  std::replace(digits.begin(), digits.end(), ',', ' ');
  std::replace(digits.begin(), digits.end(), ']', ' ');
  std::istringstream in(digits);
  for (long long n; in >> n;) out.push_back(n);
  return out;
}

class FullPlayTest : public ::testing::Test {
 protected:
  // The engine, noting each table it reads (the text scroll reads its lines as one).
  struct Form : TForm1 {
    using TForm1::TForm1;
    std::vector<std::string> tablesLoaded;
    bool LoadScript(const std::string& name, int target) override {
      if (target == 2) tablesLoaded.push_back(name);
      return TForm1::LoadScript(name, target);
    }
  };

  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(DemoFolder() / "gz_data.gmz")) << DemoFolder();
    host_.SetEchoMessages(false);
    form_ = std::make_unique<Form>(host_, DemoFolder());
    form_->SaveDirOverride = saves_.path();
    host_.Attach(form_.get());
    form_->FormCreate();
    ASSERT_FALSE(form_->GameDataMissing());
  }
  void TearDown() override { form_.reset(); }

  void Send(const std::string& input, uint32_t runMs = 200) {
    testing::SendInput(host_, input);
    host_.Run(runMs);
  }
  std::string Page() const { return PageTextUtf8(form_->TextWindow, form_->Banks.S(160) == 1); }
  int Kind() const { return form_->State.ChoiceKind; }
  bool AtChoice() const { return form_->WaitingForPlayer() && Kind() != 0; }

  // Clicks through pages until `done` holds or a choice waits; false when neither comes.
  bool ClickOn(const std::function<bool()>& done = [] { return false; }, int steps = 3000) {
    for (int step = 0; step < steps; ++step) {
      host_.Run(100);
      if (done() || AtChoice()) return true;
      if (form_->WaitingForPlayer() && form_->State.ScreenMode == Screen::Play) Send("click 5 5\n", 0);
    }
    return false;
  }

  Snapshot Take(const std::string& where) {
    Send("move " + std::to_string(kRestX) + " " + std::to_string(kRestY) + "\n", 400);
    Snapshot s;
    s.dump = KeyedLines(DumpStateJson(*form_));
    // The player's settings close the dump; their stored list grows with every change.
    const auto settings = std::find_if(s.dump.begin(), s.dump.end(), [](const auto& l) { return l.first.rfind("settings", 0) == 0; });
    s.dump.erase(settings, s.dump.end());
    s.window = host_.WindowImage();
    s.where = where;
    return s;
  }

  // A screen that is not open at the save: where it stood last is left out.
  static bool ClosedScreenMember(const std::string& key, const Snapshot& saved) {
    const std::string mode = saved.Value("state.ScreenMode");
    if (key.rfind("screens.gallery.", 0) == 0) return mode != std::to_string(Screen::Viewer);
    if (key.rfind("screens.recollection.", 0) == 0) return mode != std::to_string(Screen::Recollection);
    return false;
  }

  void ExpectSame(const Snapshot& saved, const Snapshot& loaded) {
    SCOPED_TRACE("loaded at " + saved.where);
    ASSERT_EQ(saved.dump.size(), loaded.dump.size());
    int shown = 0;
    for (size_t i = 0; i < saved.dump.size() && shown < 12; ++i) {
      const auto& [key, a] = saved.dump[i];
      const std::string& b = loaded.dump[i].second;
      if (StartsWithAny(key, kMovingMembers, std::size(kMovingMembers)) || ClosedScreenMember(key, saved)) continue;
      if (StartsWithAny(key, kSystemBanks, std::size(kSystemBanks))) {
        const auto before = Numbers(a), after = Numbers(b);
        for (long long bit : before) {
          if (!std::binary_search(after.begin(), after.end(), bit)) {
            ADD_FAILURE() << "lost bit " << bit << " of " << key;
            ++shown;
            break;
          }
        }
        continue;
      }
      if (key == "banks.S") {
        auto before = Numbers(a), after = Numbers(b);
        before.resize(kSavedSystemValues);
        after.resize(kSavedSystemValues);
        EXPECT_EQ(before, after) << "S000-S199";
        continue;
      }
      if (a != b) {
        ADD_FAILURE() << key << "\nsaved:  " << a.substr(0, 400) << "\nloaded: " << b.substr(0, 400);
        ++shown;
      }
    }
    ASSERT_EQ(saved.window.width, loaded.window.width);
    ASSERT_EQ(saved.window.height, loaded.window.height);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < saved.window.height; ++y) {
      for (int x = 0; x < saved.window.width; ++x) {
        const uint8_t* p = &saved.window.pixels[y * saved.window.Stride() + 3 * x];
        const uint8_t* q = &loaded.window.pixels[y * loaded.window.Stride() + 3 * x];
        if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
        if (differing++ == 0) firstX = x, firstY = y;
      }
    }
    EXPECT_EQ(differing, 0) << "pixels differ, the first at (" << firstX << ", " << firstY << ")";
    if (const char* dir = std::getenv("GLOMIX_FULL_PLAY_PNG_DIR"); dir && differing != 0) {
      WritePng(std::string(dir) + "/" + saved.where + " saved.png", saved.window);
      WritePng(std::string(dir) + "/" + saved.where + " loaded.png", loaded.window);
    }
  }

  // At a waiting choice: saves to `slot` through the save list, plays on with `playOn`, loads the
  // slot, runs until the choice waits again and compares.
  void SaveAndLoadAround(int slot, const std::string& where, const std::function<void()>& playOn,
                         const std::function<bool()>& atPoint = {}) {
    auto there = [&] { return atPoint ? atPoint() : AtChoice(); };
    ASSERT_TRUE(there()) << where;
    const Snapshot saved = Take(where);
    Send("save " + std::to_string(slot) + "\n", 1000);
    ASSERT_TRUE(form_->Saves.Folder.SlotExists(slot)) << where << ": " << form_->SaveProblem();
    playOn();
    Send("load " + std::to_string(slot) + "\nuntil-wait 20000\n", 1000);
    for (int i = 0; i < 100 && !there(); ++i) host_.Run(100);
    ASSERT_TRUE(there()) << where << ": the choice did not come back; page: " << Page();
    ExpectSame(saved, Take(where));
  }

  testing::TempFolder saves_;
  testing::TempFolder config_;
  testing::ScopedEnvironmentVariable configHome_{"XDG_CONFIG_HOME", config_.path().string()};
  HeadlessHost host_;
  std::unique_ptr<Form> form_;
};

// Where the quick-button bar's buttons lie on the stage: the text window at (20, 420), the bar at
// (591, 3) in it, one row of 17 pixels a button.
constexpr int kQuickButtonX = 20 + 591 + 40;
int QuickButtonY(int row) { return 420 + 3 + row * 17 + 8; }
// The configuration screen's "Detail" and close buttons (CFG_DETAIL, CFG_CLOSE of the demo).
constexpr const char* kConfigDetail = "625 550", *kConfigClose = "735 550";
// The click map's areas: the left wall, and the window's panes.
constexpr const char* kMapAreas[] = {"", "200 200", "590 140"};

// What a cleared game's title leads to after the story.
enum class Extra { Album, Bonus, Epilogue };

struct Route {
  const char* name;
  int menuCase;     // main's menu: 1 opens the window (end_open), 2 talks on (end_talk)
  int mapArea;      // the click map: 1 the wall, 2 the window
  Extra extra;
  int epilogueCase;  // the epilogue's menu, when the route goes there
};

class FullPlayRouteTest : public FullPlayTest, public ::testing::WithParamInterface<Route> {
 protected:
  bool AtTitle() const { return form_->Script.LoadedScriptName == "STITLE" && AtChoice() && Kind() == 1; }

  // Clicks row `row` of the menu on screen, as the player does.
  void ClickMenuRow(int row) {
    for (int i = 0; i < 20 && form_->State.ClickGuard != 0; ++i) host_.Run(50);
    const int pitch = form_->Config.SELECT_Y_PITCH;
    const std::string at = "400 " + std::to_string(form_->Choice.PanelY + (row - 1) * pitch + pitch / 2);
    Send("move " + at + "\nclick " + at + "\n");
  }
  void ClickAt(const std::string& xy, uint32_t runMs = 300) { Send("move " + xy + "\nclick " + xy + "\n", runMs); }

  // The backlog opened over the menu and scrolled, then the configuration screen with a change
  // made in its settings dialog ("Detail"); both closed again.
  void UseBacklogAndSettings() {
    Send("key BackSpace\n", 500);
    EXPECT_EQ(form_->State.BacklogOpen, 1);
    Send("wheel 2\n", 300);
    EXPECT_GT(form_->Backlog.Offset(), 0);
    Send("key BackSpace\n", 500);
    EXPECT_EQ(form_->State.BacklogOpen, 0);
    Send("key c\n", 1500);
    EXPECT_EQ(form_->State.ConfigScreenOpen, 1);
    Send(std::string("answer setting Vol1 -600\nmove ") + kConfigDetail + "\nclick\n", 1000);
    EXPECT_EQ(form_->Settings.Vol[0], -600);
    Send(std::string("move ") + kConfigClose + "\nclick\n", 1500);
    EXPECT_EQ(form_->State.ConfigScreenOpen, 0);
  }

  // Auto mode from the space key, left running until it stops at the next choice.
  void RunOnInAutoMode() {
    Send("key Space\n", 300);
    EXPECT_NE(form_->Banks.S(26), 0);
    for (int i = 0; i < 100 && !AtChoice(); ++i) host_.Run(200);
  }

  // Skipping held down with Control; two pages back in the page review; the quick buttons: hide
  // the window and bring it back with a click, quick save.
  void SkipReviewAndQuickButtons() {
    Send("keydown Control\n", 0);
    EXPECT_EQ(form_->State.SkipActive, 1);
    Send("", 1500);
    Send("keyup Control\n", 300);
    ClickOn([&] { return form_->WaitingForPlayer(); });
    Send("key Left\nkey Left\n", 500);
    EXPECT_EQ(form_->State.ScreenMode, Screen::PageReview);
    EXPECT_EQ(form_->Review.Depth, 3);
    Send("rclick 300 300\n", 500);
    EXPECT_EQ(form_->State.ScreenMode, Screen::Play);
    Send("move " + std::to_string(kQuickButtonX) + " " + std::to_string(QuickButtonY(0)) + "\nclick\n", 500);
    EXPECT_EQ(form_->State.ScreenMode, Screen::TextHidden);
    Send("click 300 300\n", 500);
    EXPECT_EQ(form_->State.ScreenMode, Screen::Play);
    Send("move " + std::to_string(kQuickButtonX) + " " + std::to_string(QuickButtonY(1)) + "\nclick\n", 1000);
    EXPECT_TRUE(form_->Saves.Folder.SlotExists(99));
  }

  // Clicks on until the title's menu, noting whether the movie played on the way.
  bool ClickOnToTitle(bool* moviePlayed) {
    for (int i = 0; i < 50; ++i) {
      if (!ClickOn([&] {
            *moviePlayed = *moviePlayed || form_->State.MovieTag != 0;
            return AtTitle();
          })) {
        return false;
      }
      if (AtTitle()) return true;
      if (AtChoice()) return false;
    }
    return false;
  }

  void PlayAlbum();
  void PlayBonus();
  void PlayEpilogue(int take);
};

TEST_P(FullPlayRouteTest, PlaysToTheEndWithASaveAndLoadAtEveryChoice) {
  const Route& route = GetParam();
  // main's menu, after its `backto` point.
  ASSERT_TRUE(ClickOn());
  ASSERT_EQ(Kind(), 1);
  SaveAndLoadAround(1, "main's menu", [&] {
    UseBacklogAndSettings();
    ClickMenuRow(3 - route.menuCase);
    RunOnInAutoMode();
  });
  ClickMenuRow(route.menuCase);
  // The click map of the called script.
  ASSERT_TRUE(ClickOn());
  ASSERT_EQ(Kind(), 4);
  ASSERT_EQ(form_->Script.CallDepth, 1);
  SaveAndLoadAround(2, "the click map", [&] {
    ClickAt(kMapAreas[3 - route.mapArea]);
    SkipReviewAndQuickButtons();
  });
  ClickAt(kMapAreas[route.mapArea]);
  EXPECT_EQ(form_->Banks.V(2), route.mapArea);
  // The ending, with the movie after the first, and the title.
  bool moviePlayed = false;
  ASSERT_TRUE(ClickOnToTitle(&moviePlayed)) << "stopped at: " << Page();
  EXPECT_EQ(moviePlayed, route.menuCase == 1);
  EXPECT_EQ(form_->Banks.V(1), route.menuCase);
  // The title's menu; the afterword over its animated night sky is read meanwhile.
  SaveAndLoadAround(3, "the title", [&] {
    ClickMenuRow(2);
    int framesSeen = 0;
    ASSERT_TRUE(ClickOn([&] {
      framesSeen = std::max(framesSeen, form_->Animation.FrameCount());
      return AtTitle();
    }));
    EXPECT_EQ(framesSeen, 4);
  });
  switch (route.extra) {
    case Extra::Album: PlayAlbum(); break;
    case Extra::Bonus: PlayBonus(); break;
    case Extra::Epilogue: PlayEpilogue(route.epilogueCase); break;
  }
  EXPECT_TRUE(AtTitle()) << "stopped at: " << Page();
  EXPECT_TRUE(form_->Problems.empty()) << form_->Problems.front();
}

// The album: its menu saved and loaded around a visit to the gallery; the gallery's pictures,
// one in full view, the scenes' list; the recollection with the ending reached put into a record
// slot; back to the title.
void FullPlayRouteTest::PlayAlbum() {
  ClickMenuRow(3);
  ASSERT_TRUE(ClickOn());
  ASSERT_EQ(form_->Script.LoadedScriptName, "album");
  auto atAlbum = [&] { return form_->Script.LoadedScriptName == "album" && AtChoice(); };
  SaveAndLoadAround(4, "the album's menu", [&] {
    ClickMenuRow(1);
    ASSERT_TRUE(ClickOn([&] { return form_->State.ScreenMode == Screen::Viewer; }));
    ClickAt("730 545");  // EXIT
    ASSERT_TRUE(ClickOn(atAlbum));
  });
  ClickMenuRow(1);  // ギャラリー
  ASSERT_TRUE(ClickOn([&] { return form_->State.ScreenMode == Screen::Viewer; }));
  EXPECT_EQ(form_->Gallery.Percentage(), 100);
  ClickAt("135 216");
  EXPECT_TRUE(form_->Gallery.FullView());
  Send("rclick 135 216\n");
  ClickAt("570 545");  // the scenes
  EXPECT_EQ(form_->Gallery.Layout().name, "VIEW_3");
  ClickAt("730 545");  // EXIT
  ASSERT_TRUE(ClickOn(atAlbum));
  ClickMenuRow(2);  // 回想
  ASSERT_TRUE(ClickOn([&] { return form_->State.ScreenMode == Screen::Recollection; }));
  Send("press 30 172\nmove 600 160\nrelease 600 160\n", 400);
  EXPECT_NE(form_->Saves.Recollection.Slots[0], 0);
  ClickAt("600 560");  // EXIT
  ASSERT_TRUE(ClickOn(atAlbum));
  ClickMenuRow(3);  // もどる
  ASSERT_TRUE(ClickOn([&] { return AtTitle(); }));
}

// The extras: the flowchart, where the game is saved and loaded, with an entry called from it;
// the map, saved and loaded too, with a place called from it; then the staff roll to its end.
void FullPlayRouteTest::PlayBonus() {
  ClickMenuRow(4);
  ASSERT_TRUE(ClickOn([&] { return Kind() == 6; }));
  // The first chapter's row lights its sub-entries on the right; the second of them is called.
  auto callSkyEntry = [&] {
    for (int i = 0; i < 20 && form_->State.ClickGuard != 0; ++i) host_.Run(50);
    Send("move 200 370\nmove 500 418\nclick 500 418\n");
  };
  auto atMap = [&] { return form_->State.ScreenMode == Screen::Map; };
  SaveAndLoadAround(5, "the flowchart", [&] {
    callSkyEntry();
    ASSERT_TRUE(ClickOn(atMap));
  });
  callSkyEntry();
  ASSERT_TRUE(ClickOn(atMap));
  // Saved on the map, the game says so and resumes at the map's line.
  SaveAndLoadAround(6, "the map", [&] {
    SlotSummary summary;
    ASSERT_TRUE(form_->Saves.Folder.ReadSummary(6, &summary));
    EXPECT_NE(summary.Description.find("(Map)"), std::string::npos) << summary.Description;
    ClickAt("416 286");
    ASSERT_TRUE(ClickOn([&] { return AtTitle(); }));
  }, atMap);
  Send("move 416 286\nwait 100\nclick 416 286\n");
  bool rollSeen = false;
  ASSERT_TRUE(ClickOn([&] {
    rollSeen = rollSeen || form_->StaffRollScreen.Name() == "CREDITS";
    return AtTitle();
  }));
  EXPECT_TRUE(rollSeen);
}

// The epilogue: the name dialog names the two; the menu without a `backto` point is saved, the
// other case taken and its line clicked while it is still being typed, and the game loaded: the
// click belonged to the game left behind. Then the route's case and the text scroll to the title.
void FullPlayRouteTest::PlayEpilogue(int take) {
  Send("answer name ハル ミナ\n");
  ClickMenuRow(6);
  ASSERT_TRUE(ClickOn());
  ASSERT_EQ(form_->Script.LoadedScriptName, "epilogue");
  EXPECT_EQ(SjisToUtf8(form_->Script.NameSlots[0]), "ハル");
  SaveAndLoadAround(5, "the epilogue's menu", [&] {
    ClickMenuRow(3 - take);
    bool typing = false;
    for (int i = 0; i < 100 && !typing; ++i) {
      host_.Run(20);
      typing = !Page().empty() && form_->State.WaitState == 0 && Kind() == 0;
    }
    ASSERT_TRUE(typing);
    Send("click 5 5\n", 0);
    EXPECT_EQ(form_->State.ClickRequest, 1);
  });
  ClickMenuRow(take);
  ASSERT_TRUE(ClickOn([&] { return form_->WaitingForPlayer(); }));
  EXPECT_EQ(form_->Banks.V(4), take);
  ASSERT_TRUE(ClickOn([&] { return AtTitle(); }));
  EXPECT_EQ(std::count(form_->tablesLoaded.begin(), form_->tablesLoaded.end(), "sroll"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Demo, FullPlayRouteTest,
    ::testing::Values(Route{"WindowStarsAlbum", 1, 2, Extra::Album, 0}, Route{"WindowWallBonus", 1, 1, Extra::Bonus, 0},
                      Route{"TalkWindowEpilogueLetter", 2, 2, Extra::Epilogue, 1},
                      Route{"TalkWallEpilogueStars", 2, 1, Extra::Epilogue, 2}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glomix
