// Route exploration: every case of every choice is played from the start, each route ends where
// the game leaves it, and what the game lacks on the way is named.
#include "platform/headless/route_explorer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/command_line.h"
#include "engine_harness.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

class RouteExplorerTest : public ::testing::Test {
 protected:
  void Pack(const std::string& main) {
    testing::WriteScriptArchive(game_.path() / "gz_data.gmz", {{"main", main}});
    game_.Touch("gz_gra.gmz");
  }
  ExploreResult Explore(ExploreOptions options = {}) { return ExploreRoutes(game_.path(), options); }

  testing::TempFolder settings_, game_;
  testing::ScopedEnvironmentVariable configHome_{"XDG_CONFIG_HOME", settings_.path().string()};
};

const ExploredRoute* RouteThrough(const ExploreResult& result, std::vector<int> cases) {
  for (const ExploredRoute& r : result.routes) {
    std::vector<int> taken;
    for (const TakenChoice& c : r.choices) taken.push_back(c.number);
    if (taken == cases) return &r;
  }
  return nullptr;
}

// Case 1 jumps to a label that is not there and ends at the end of the script; case 2 calls a
// script that is not there and closes the game.
constexpr const char* kTwoEndings =
    "Which way?\\\n"
    "*select\n"
    "{Left\n"
    "*go left\n"
    "{Right\n"
    "*go right\n"
    "}\n"
    ":right\n"
    "*call NOSUCH\n"
    "The right ending.\\\n"
    "*exitgame\n"
    ":left\n"
    "*go nowhere\n"
    "The left ending.\\\n";

TEST_F(RouteExplorerTest, FindsBothRoutesTheirEndsAndWhatIsMissing) {
  Pack(kTwoEndings);
  const ExploreResult result = Explore();
  ASSERT_EQ(result.routes.size(), 2u) << FormatRoutesText(result);
  EXPECT_EQ(result.unexplored, 0u);

  const ExploredRoute* left = RouteThrough(result, {1});
  ASSERT_NE(left, nullptr) << FormatRoutesText(result);
  EXPECT_EQ(left->end, RouteEnd::ScriptEnd);
  EXPECT_EQ(left->problems, std::vector<std::string>{"label nowhere"});
  EXPECT_EQ(left->choices[0].text, "Left");
  EXPECT_EQ(left->choices[0].count, 2);
  EXPECT_EQ(left->choices[0].kind, 1);

  const ExploredRoute* right = RouteThrough(result, {2});
  ASSERT_NE(right, nullptr) << FormatRoutesText(result);
  EXPECT_EQ(right->end, RouteEnd::ExitGame);
  EXPECT_EQ(right->problems, std::vector<std::string>{"script NOSUCH"});

  const std::string text = FormatRoutesText(result);
  EXPECT_NE(text.find("missing label nowhere"), std::string::npos) << text;
  EXPECT_NE(text.find("end: exitgame"), std::string::npos) << text;
  const std::string json = FormatRoutesJson(result);
  EXPECT_NE(json.find("\"problems\":[\"script NOSUCH\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"end\":\"script end\""), std::string::npos) << json;
  // The failed call left the first script running: it is the only one the route ran.
  EXPECT_EQ(right->scripts, std::vector<std::string>{"main"});
  EXPECT_NE(json.find("\"scripts\":[\"main\"]"), std::string::npos) << json;
}

// The report gives each case's text in UTF-8: a Shift-JIS game's converted, a UTF-8 game's as it is
// (not read as Shift-JIS, which garbled it).
TEST_F(RouteExplorerTest, ChoiceTextsAreReportedInUtf8WhateverTheGamesEncoding) {
  struct Case {
    bool utf8Game;
    std::string first, second;
  } const kCases[] = {{false, "左へ行く", "右へ"}, {true, "Café crème", "Привет, 안녕"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.first);
    const std::string main = "*select\n{" + c.first + "\n*exitgame\n{" + c.second + "\n*exitgame\n}\n";
    if (c.utf8Game) testing::WriteScriptArchive(game_.path() / "gz_data.gmz", {{"_config", "ENCODING:UTF-8\nEND\n"}, {"main", main}});
    else Pack(Utf8ToSjis(main));
    game_.Touch("gz_gra.gmz");
    const ExploreResult result = Explore();
    ASSERT_EQ(result.routes.size(), 2u) << FormatRoutesText(result);
    const std::string text = FormatRoutesText(result), json = FormatRoutesJson(result);
    for (const std::string& caseText : {c.first, c.second}) {
      EXPECT_NE(text.find(" \"" + caseText + "\"\n"), std::string::npos) << text;
      EXPECT_NE(json.find("\"text\":\"" + caseText + "\""), std::string::npos) << json;
    }
  }
}

// Choices nested two deep give four routes; the bounds cut them short and say so.
TEST_F(RouteExplorerTest, DepthAndCountBoundsAreKept) {
  Pack("*select\n{A\n*go second\n{B\n*go second\n}\n"
       ":second\n*select\n{C\n*go end\n{D\n*go end\n}\n"
       ":end\nDone.\\\n");
  EXPECT_EQ(Explore().routes.size(), 4u);

  ExploreOptions shallow;
  shallow.maxDepth = 1;
  const ExploreResult cut = Explore(shallow);
  ASSERT_EQ(cut.routes.size(), 2u) << FormatRoutesText(cut);
  for (const ExploredRoute& r : cut.routes) EXPECT_EQ(r.end, RouteEnd::DepthLimit);

  ExploreOptions few;
  few.maxRoutes = 3;
  const ExploreResult capped = Explore(few);
  EXPECT_EQ(capped.routes.size(), 3u);
  EXPECT_EQ(capped.unexplored, 1u);
}

TEST_F(RouteExplorerTest, TitleAndWaitsThatNeverEnd) {
  // A select whose only case is hidden can never be answered.
  Pack("*select\n{(V001=1)Hidden\n*chain STITLE\n}\n*chain stitle\n");
  ExploreOptions options;
  options.stallMs = 5000;
  ExploreResult result = Explore(options);
  ASSERT_EQ(result.routes.size(), 1u);
  EXPECT_EQ(result.routes[0].end, RouteEnd::Stalled) << FormatRoutesText(result);

  Pack("Start.\\\n*chain stitle\n");
  result = Explore(options);
  ASSERT_EQ(result.routes.size(), 1u);
  EXPECT_EQ(result.routes[0].end, RouteEnd::Title) << FormatRoutesText(result);
  EXPECT_EQ(result.routes[0].problems, std::vector<std::string>{"script stitle"});
}

TEST_F(RouteExplorerTest, MissingGameData) {
  const ExploreResult result = Explore();
  ASSERT_EQ(result.routes.size(), 1u);
  EXPECT_EQ(result.routes[0].end, RouteEnd::GameDataMissing);
}

TEST_F(RouteExplorerTest, NamesLabelsPicturesAndMoviesThatPlayMissed) {
  Pack("*direct P99,10,0,0\n*gra A99\n*grb B98\n*movie nosuch.mpg\nText[gra A97]\\\n"
       "*call main:nolabel\n");
  const ExploreResult result = Explore();
  ASSERT_EQ(result.routes.size(), 1u);
  const std::vector<std::string>& problems = result.routes[0].problems;
  for (const char* missing : {"picture P99", "picture A99", "picture B98", "movie nosuch.mpg", "picture A97",
                              "label nolabel"}) {
    EXPECT_NE(std::find(problems.begin(), problems.end(), missing), problems.end())
        << missing << "\n" << FormatRoutesText(result);
  }
}

TEST_F(RouteExplorerTest, AScriptArchiveThatCannotBeReadIsMissingGameData) {
  for (const std::string& bytes : {std::string(), std::string("\x02\x00\x00\x00MAIN", 8)}) {
    SCOPED_TRACE(bytes.size());
    game_.Touch("gz_data.gmz", bytes);
    game_.Touch("gz_gra.gmz");
    const ExploreResult result = Explore();
    ASSERT_EQ(result.routes.size(), 1u);
    EXPECT_EQ(result.routes[0].end, RouteEnd::GameDataMissing);
  }
}

TEST(RouteExplorerCommandLineTest, Options) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--headless", "g", "--explore", "--explore-depth", "3", "--explore-max", "9",
                                "--explore-json", "r.json"},
                               &cl, &error))
      << error;
  EXPECT_TRUE(cl.explore);
  EXPECT_EQ(cl.exploreDepth, 3u);
  EXPECT_EQ(cl.exploreMax, 9u);
  EXPECT_EQ(cl.exploreJson, "r.json");
  EXPECT_FALSE(ParseCommandLine({"g", "--explore"}, &cl, &error));
  EXPECT_FALSE(ParseCommandLine({"--headless", "g", "--explore", "--explore-max", "x"}, &cl, &error));
}

}  // namespace
}  // namespace glomix
