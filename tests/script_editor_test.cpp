// The script editor: the running script's source at the game's line, edits and their kinds,
// embedded command lines, the picture search and its bounds, saving into gz_data2.gmz with the
// game going on at the same line, refusals, and "10行前からスタート".
#include <algorithm>
#include <functional>

#include "engine_harness.h"
#include "app/state_dump.h"
#include "gmz_commands.h"
#include "platform/text_encoding.h"
#include "script/script_state.h"
#include "script_patch.h"
#include "tools/script_editor.h"

namespace glomix {
namespace {
namespace fs = std::filesystem;
using testing::RecordingForm;
using testing::StartEngine;
using testing::TempFolder;

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ScriptEditorRules, EachTypedLineMarksItsKindOfChange) {
  const std::pair<const char*, int> kCases[] = {
      {"!V001=1", 4},  {"@spr C01A", 1}, {"*gra X", 1},   {"*BG BG01", 1}, {"*if V001==1", 16},
      {"@music 1", 2}, {"*s", 2},        {";note", 32},   {"{", 16},       {"}:end", 16},
      {"文章です", 8}, {">Guide", 8},    {"", 0},
  };
  for (const auto& [line, bits] : kCases) EXPECT_EQ(EditCategoryOf(line), bits) << line;
}

TEST(ScriptEditorRules, SourceLinePositionsFollowTheImageToItsEnd) {
  const uint8_t image[] = {'a', 'b', 0, 0, 'c', 'd', 'e', 0, 'f'};  // the last line has no NUL
  const ImageView view{image, sizeof image};
  EXPECT_EQ(LinePositions(view), (std::vector<int32_t>{0, 3, 4, 8}));
  EXPECT_TRUE(LinePositions({image, 0}).empty());
  const std::vector<int32_t> positions{0, 3, 4, 8};
  EXPECT_EQ(LineAtPosition(positions, 0), 0);
  EXPECT_EQ(LineAtPosition(positions, 4), 2);
  EXPECT_EQ(LineAtPosition(positions, 5), 3);
  EXPECT_EQ(LineAtPosition(positions, 9), 4);  // past the last line: the line count
  // A full script of empty lines: every one of its lines has its position.
  const std::vector<uint8_t> full(kScriptBufferSize, 0);
  const std::vector<int32_t> all = LinePositions({full.data(), kScriptBufferSize});
  ASSERT_EQ(all.size(), static_cast<size_t>(kScriptBufferSize));
  EXPECT_EQ(all.back(), kScriptBufferSize - 1);
}

TEST(ScriptEditorRules, PictureSearchCombinesWordsAndStopsPastSixty) {
  const std::vector<std::string> names{"BG_A", "BG_AB", "C_B", "C_D"};
  const std::vector<const std::vector<std::string>*> lists{&names};
  auto match = [&](const char* w1, const char* w2, int how) { return MatchPictureNames(lists, w1, w2, how); };
  EXPECT_EQ(match("A", "", PictureSearch::And), (std::vector<std::string>{"BG_A", "BG_AB"}));
  EXPECT_EQ(match("A", "B", PictureSearch::And), (std::vector<std::string>{"BG_A", "BG_AB"}));  // "BG" holds B
  EXPECT_EQ(match("A", "_B", PictureSearch::Or), (std::vector<std::string>{"BG_A", "BG_AB", "C_B"}));
  EXPECT_EQ(match("A", "AB", PictureSearch::Not), (std::vector<std::string>{"BG_A"}));
  EXPECT_TRUE(match("", "B", PictureSearch::Or).empty());

  std::vector<std::string> many;
  for (int i = 0; i < 100; ++i) many.push_back("P" + std::to_string(i));
  const std::vector<const std::vector<std::string>*> four{&many, &many, &many, &many};
  EXPECT_EQ(MatchPictureNames(four, "P", "", PictureSearch::And).size(), 64u);  // 61, then one a list

  struct Grid { int results, columns, rows, width, height; };
  for (const Grid& g : {Grid{0, 5, 2, 192, 150}, Grid{8, 5, 2, 192, 150}, Grid{9, 8, 3, 120, 100},
                        Grid{24, 8, 3, 120, 100}, Grid{25, 10, 4, 96, 75}, Grid{41, 12, 5, 80, 60},
                        Grid{64, 12, 5, 80, 60}}) {
    const ThumbnailGrid grid = GridFor(g.results);
    EXPECT_EQ(std::vector<int>({grid.columns, grid.rows, grid.cellWidth, grid.cellHeight}),
              std::vector<int>({g.columns, g.rows, g.width, g.height}))
        << g.results;
  }
}

TEST(ScriptEditorRules, TrimWindowIsCentredBoundedAndDrawnOnlyWherePicturesAre) {
  auto same = [](const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; };
  EXPECT_TRUE(same(ThumbnailSource(800, 600, false, true, 50, 200), Rect{266, 50, 266, 200}));
  EXPECT_TRUE(same(ThumbnailSource(800, 600, true, true, 50, 200), Rect{66, 50, 266, 200}));  // left half
  EXPECT_TRUE(same(ThumbnailSource(800, 600, true, false, 50, 200), Rect{0, 0, 400, 600}));
  EXPECT_TRUE(same(ThumbnailSource(100, 80, false, true, -40, 100000), Rect{-349, 0, 799, 600}));  // clamped

  // A window reaching past a small picture draws the picture's part and leaves the rest.
  Surface picture(4, 4);
  picture.Fill(0, 0, 255);
  Surface target(8, 8);
  target.Fill(1, 1, 1);
  DrawScaled(picture, Rect{-4, -4, 8, 8}, target, Rect{0, 0, 8, 8});
  EXPECT_EQ(target.Row(0)[2], 1);        // above and left of the picture: untouched
  EXPECT_EQ(target.Row(7)[7 * 3 + 2], 255);  // its lower right: the picture
  DrawScaled(picture, picture.Bounds(), target, Rect{6, 6, 100, 100});  // a cell past the target
  EXPECT_EQ(target.Row(7)[6 * 3 + 2], 255);
}

TEST(ScriptEditorRules, SavedSearchLinesRoundTripWithFieldsKeptApartAndNumbersClamped) {
  PictureSearch s;
  s.name = "faces, close";
  s.words = {"#C0", "BG", "", "", "", "", "", "E"};
  s.word2 = "A";
  s.combination = PictureSearch::Not;
  s.trimStart = 10;
  s.trimSize = 300;
  const std::string line = s.ToLine();
  EXPECT_EQ(std::count(line.begin(), line.end(), ','), 12);
  const PictureSearch back = PictureSearch::FromLine(line);
  EXPECT_EQ(back.name, "faces  close");
  EXPECT_EQ(back.words, s.words);
  EXPECT_EQ(back.combination, PictureSearch::Not);
  EXPECT_EQ(back.trimSize, 300);
  const PictureSearch odd = PictureSearch::FromLine("x,,,,,,,,,,9,-5,5000");
  EXPECT_EQ(std::vector<int>({odd.combination, odd.trimStart, odd.trimSize}), std::vector<int>({2, 0, 600}));
}

// A small game built by gmz from a source folder, played in developer mode with that folder.
struct SourceGame {
  void Start(const std::string& mainSource, bool utf8 = true) {
    sources.Touch("game.manifest", utf8 ? "gz_data.gmz: *.S utf8\n" : "gz_data.gmz: *.S\n");
    sources.Touch("_config.S", "MAKER_REG:Maker\nGAME_ID:Game\n");
    sources.Touch("main.S", mainSource);
    std::string error;
    ASSERT_TRUE(gmz::BuildGame(sources.path(), game.path(), &error)) << error;
    game.Touch("gz_gra.gmz");
    form.fakeScripts = false;
    form.DeveloperMode = true;
    form.SourceFolderOption = sources.path();
    StartEngine(host, form);
  }
  void Send(const std::string& input) { testing::SendInput(host, input); }
  // The line of the running script at `position`.
  std::string LineAt(int32_t position) {
    const ImageView image = form.MainImage();
    if (position < 0 || position >= image.size) return "(the end)";
    return reinterpret_cast<const char*>(image.bytes + position);
  }
  bool Told(const std::string& what) const {
    for (const auto& m : host.Messages())
      if (m.textUtf8.find(what) != std::string::npos) return true;
    return false;
  }

  TempFolder config, game, sources;
  testing::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
  HeadlessHost host;
  RecordingForm form{host, game.path()};
};

class ScriptEditorTest : public ::testing::Test, public SourceGame {};

std::string NumberedLines(int count, const std::string& tail = "\\") {
  std::string text;
  for (int i = 0; i < count; ++i) text += "L" + std::to_string(i) + tail + "\n";
  return text;
}

TEST_F(ScriptEditorTest, SavePacksThePatchArchiveAndTheGameGoesOnAtTheSameLine) {
  Send("until-wait 1000\n"
       "dev edit 1 ;a comment made much longer than it was, so every later line moves\n"
       "dev edit 3 あいう\\\n"
       "dev save fixed the second page\n"
       "click\nuntil-wait 1000\n");
  Start(";top\naaa\\\nbbb\\\nccc\\\n");
  host.Run(3000);
  EXPECT_EQ(SjisToUtf8(form.typed), "aaaあいう");  // not "bbb", and not a line cut in the middle
  EXPECT_EQ(form.ScriptEditor.EditedLine(), 3);
  EXPECT_EQ(form.ScriptEditor.EditCategoryBits(), 8 | 32);
  EXPECT_FALSE(form.ScriptEditor.IsOpen());
  // The source stays UTF-8 and carries the history; the patch holds the new main script.
  const std::string source = FileBytes(sources.path() / "main.S");
  EXPECT_EQ(source.rfind("あいう\\\r\n", source.size()) != std::string::npos, true) << source;
  EXPECT_NE(source.find(kHistoryStartMarker), std::string::npos);
  EXPECT_NE(source.find("fixed the second page"), std::string::npos);
  EXPECT_TRUE(fs::exists(sources.path() / "main.BK1"));
  ArchiveIndex patch;
  ReadArchiveIndexFile(game.path() / "gz_data2.gmz", ArchiveLayout::A, &patch);
  EXPECT_EQ(patch.Names, (std::vector<std::string>{"MAIN"}));
  const std::string dump = DumpStateJson(form);
  EXPECT_NE(dump.find("\"EditedLine\":3"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"editedText\":\"あいう\\\\\""), std::string::npos) << dump;

  // A second save replaces the patch's entry and keeps the others.
  game.Touch("other.S", "x\n");
  std::string error;
  ASSERT_TRUE(gmz::PackScriptPatch(game.path(), {game.path() / "other.S", {}}, &error)) << error;
  gmz::BuildPlan plan;
  gmz::PackSource main;
  ASSERT_TRUE(gmz::PlanBuild(sources.path(), &plan, &error) && gmz::ScriptSourceForEntry(plan, "main", &main)) << error;
  ASSERT_TRUE(gmz::PackScriptPatch(game.path(), main, &error)) << error;
  ReadArchiveIndexFile(game.path() / "gz_data2.gmz", ArchiveLayout::A, &patch);
  EXPECT_EQ(patch.Names, (std::vector<std::string>{"OTHER", "MAIN"}));
}

// Text the archive's Shift-JIS cannot hold is refused with a message, whichever encoding the
// source is kept in; nothing is written, and the game plays on unchanged.
TEST_F(ScriptEditorTest, TextShiftJisCannotHoldIsRefusedAndNothingIsWritten) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8 source" : "Shift-JIS source");
    SourceGame g;
    g.Send("until-wait 1000\ndev edit 2 snow \xE2\x98\x83 and \xF0\x9F\x98\x80\\\ndev save x\nclick\nuntil-wait 1000\n");
    g.Start("aaa\\\nbbb\\\n", utf8);
    g.host.Run(3000);
    EXPECT_EQ(FileBytes(g.sources.path() / "main.S"), "aaa\\\nbbb\\\n");
    EXPECT_FALSE(fs::exists(g.sources.path() / "main.BK1"));
    EXPECT_FALSE(fs::exists(g.game.path() / "gz_data2.gmz"));
    EXPECT_EQ(g.form.typed, "aaabbb");
    EXPECT_TRUE(g.Told("2 行目に Shift-JIS で保存できない文字"));
  }
}

TEST_F(ScriptEditorTest, RestartGoesTenLinesBackButNeverBeforeTheFirstLine) {
  std::string script;
  for (int i = 1; i <= 15; ++i) script += "L" + std::to_string(i) + "\\\n";
  Start(script);
  const std::vector<int32_t> positions = LinePositions(form.MainImage());
  TForm3& editor = form.ScriptEditor;
  struct Case { int standingOn, linesBack, goesTo; };
  for (const Case& c : {Case{12, 10, 2}, Case{9, 10, 0}, Case{14, 10, 4}, Case{4, 3, 1}, Case{4, 0, 4}}) {
    ASSERT_TRUE(editor.FormShow(positions[c.standingOn]));
    EXPECT_EQ(editor.CurrentLine(), c.standingOn);
    editor.Button3Click(c.linesBack);
    EXPECT_EQ(editor.Tag(), positions[c.goesTo]) << c.standingOn << " back " << c.linesBack;
    EXPECT_FALSE(editor.IsOpen());
  }
  // Through the button: with line 13 on the page, the next click shows line 4.
  auto showing = [&](const std::string& text) {
    return form.typed.size() >= text.size() && form.typed.substr(form.typed.size() - text.size()) == text;
  };
  for (int i = 0; i < 30 && !showing("L13"); ++i) {
    Send("click\nuntil-wait 1000\n");
    host.Run(300);
  }
  ASSERT_TRUE(showing("L13")) << form.typed;
  form.typed.clear();
  Send("dev restart-back 10\nclick\nuntil-wait 1000\n");
  host.Run(2000);
  EXPECT_EQ(form.typed, "L4");
}

// Every line of a long script has its place: a save goes on at the line the game stood on, and
// "10行前からスタート" goes ten lines back from there, far past line 20000.
TEST_F(ScriptEditorTest, ScriptsOfMoreThanTwentyThousandLinesKeepTheirPlace) {
  Start(NumberedLines(25000));
  const std::vector<int32_t> positions = LinePositions(form.MainImage());
  ASSERT_EQ(positions.size(), 25000u);
  TForm3& editor = form.ScriptEditor;
  ASSERT_TRUE(editor.FormShow(positions[24000]));
  EXPECT_EQ(editor.CurrentLine(), 24000);
  editor.Button3Click();
  EXPECT_EQ(LineAt(editor.Tag()), "L23990\\");

  ASSERT_TRUE(editor.FormShow(positions[24000]));
  ASSERT_TRUE(editor.EditLine(1, ";the first line"));
  editor.Button2Click();
  ASSERT_FALSE(editor.IsOpen()) << editor.Problem();
  EXPECT_EQ(LineAt(editor.Tag()), "L24000\\");
}

// The game goes on at the line of text it stood on (L10 here), wherever the edit put it.
TEST_F(ScriptEditorTest, SaveGoesOnAtTheSameLineOfTextAfterLinesAboveItChanged) {
  using Edit = std::function<void(std::vector<std::string>&)>;
  auto insert = [](int at, std::vector<std::string> more) {
    return Edit([=](std::vector<std::string>& l) { l.insert(l.begin() + at, more.begin(), more.end()); });
  };
  auto erase = [](int from, int to) {
    return Edit([=](std::vector<std::string>& l) { l.erase(l.begin() + from, l.begin() + to); });
  };
  const struct Case {
    const char* what;
    Edit edit;
    const char* goesOnAt;
  } kCases[] = {
      {"two lines inserted above", insert(3, {"new one\\", "new two\\"}), "L10\\"},
      {"three lines deleted above", erase(2, 5), "L10\\"},
      {"a copy of the line pasted above", insert(0, {"L10\\"}), "L10\\"},
      {"lines added below", insert(15, {"later\\"}), "L10\\"},
      {"its own line changed, one inserted above", [](std::vector<std::string>& l) {
         l[10] = "L10 mended\\";
         l.insert(l.begin(), ";top");
       }, "L10 mended\\"},
      {"its own line deleted, one deleted above", [](std::vector<std::string>& l) {
         l.erase(l.begin() + 10);
         l.erase(l.begin() + 1);
       }, "L11\\"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SourceGame g;
    g.Start(NumberedLines(20));
    TForm3& editor = g.form.ScriptEditor;
    ASSERT_TRUE(editor.FormShow(LinePositions(g.form.MainImage())[10]));
    std::vector<std::string> lines = editor.Memo1();
    c.edit(lines);
    editor.Memo1Change(lines, 0);
    editor.Button2Click();
    ASSERT_FALSE(editor.IsOpen()) << editor.Problem();
    EXPECT_EQ(g.LineAt(editor.Tag()), c.goesOnAt);
  }
}

// An edit that would make the script larger than the game can load is refused before anything is
// written; a smaller one then saves.
TEST_F(ScriptEditorTest, AScriptTheGameCouldNotLoadIsRefusedAndNothingWritten) {
  const std::string line99(99, 'x');
  std::string script;
  for (int i = 0; i < 2619; ++i) script += line99 + "\n";  // 261900 bytes as an entry
  Start(script);
  TForm3& editor = form.ScriptEditor;
  ASSERT_TRUE(editor.FormShow(0));
  ASSERT_TRUE(editor.EditLine(1, std::string(1000, 'y')));
  editor.Button2Click();
  EXPECT_TRUE(editor.IsOpen());
  EXPECT_TRUE(Told("262144 バイトを超えます")) << (host.Messages().empty() ? "" : host.Messages().back().textUtf8);
  EXPECT_EQ(FileBytes(sources.path() / "main.S"), script);
  for (const char* file : {"main.BK1", "_EDITLOG.TXT"}) EXPECT_FALSE(fs::exists(sources.path() / file)) << file;
  EXPECT_FALSE(fs::exists(game.path() / "gz_data2.gmz"));

  ASSERT_TRUE(editor.EditLine(1, "y"));
  editor.Button2Click();
  ASSERT_FALSE(editor.IsOpen()) << editor.Problem();
  EXPECT_TRUE(fs::exists(game.path() / "gz_data2.gmz"));
  EXPECT_EQ(LineAt(0), "y");

  // Packing on its own refuses such a source too.
  sources.Touch("big.S", script + std::string(1000, 'y') + "\n");
  std::string error;
  EXPECT_FALSE(gmz::PackScriptPatch(game.path(), {sources.path() / "big.S", {}}, &error));
  EXPECT_NE(error.find("262144"), std::string::npos) << error;
}

TEST_F(ScriptEditorTest, EmbedInsertsBeforeTheCaretOrReplacesTheLastPictureLine) {
  Start("*bg S000\naaa\\\nbbb\\\nccc\\\n");
  host.Run(500);
  TForm3& editor = form.ScriptEditor;
  ASSERT_TRUE(editor.FormShow(form.Script.ReadPos));
  editor.Edit12 = "C01";
  editor.Edit13 = "C02";
  editor.PlacementClick(TForm3::Right);
  EXPECT_EQ(editor.Edit17, "@spr C01,C02");
  editor.Button5Click(2);
  EXPECT_EQ(editor.Memo1(), (std::vector<std::string>{"*bg S000", "aaa\\", "@spr C01,C02", "bbb\\", "ccc\\"}));
  EXPECT_EQ(editor.EditedLine(), 3);
  EXPECT_EQ(editor.EditCategoryBits(), 1);
  // Without a caret line, "BG" replaces the line of the background command the game ran.
  editor.Edit19 = "S999";
  editor.PlacementClick(TForm3::Bg);
  editor.Button5Click(-1);
  EXPECT_EQ(editor.Memo1()[0], "@bg S999");
  EXPECT_EQ(editor.EditedLine(), 1);
  // Lines past the text are refused; one past the last appends.
  EXPECT_FALSE(editor.EditLine(0, "x"));
  EXPECT_FALSE(editor.EditLine(7, "x"));
  EXPECT_TRUE(editor.EditLine(6, ";appended"));
  EXPECT_EQ(editor.Memo1().back(), ";appended");
  EXPECT_EQ(editor.EditCategoryBits(), 1 | 32);
  editor.Button4Click();
}

TEST_F(ScriptEditorTest, SavedSearchesAreStoredBoundedAndTheirOldKeysCleared) {
  Start("aaa\\\n");
  host.Run(500);
  TForm3& editor = form.ScriptEditor;
  ASSERT_TRUE(editor.FormShow(form.Script.ReadPos));
  for (int i = 0; i < TForm3::kSavedSearchesMax + 2; ++i) {
    editor.Edit9 = "s" + std::to_string(i);
    editor.Button1Click();
  }
  EXPECT_EQ(editor.ListBox1().size(), static_cast<size_t>(TForm3::kSavedSearchesMax));
  editor.Search.word2 = "changed";
  editor.Edit9 = "s5";
  editor.Button1Click();  // a name already stored is replaced, not added
  EXPECT_EQ(editor.ListBox1().size(), static_cast<size_t>(TForm3::kSavedSearchesMax));
  editor.FontSize = 99;
  editor.Button4Click();
  PictureSearch last;
  last.name = "s99";
  EXPECT_EQ(form.DeveloperStore.ReadString("DBG_FILTER99", ""), last.ToLine());
  EXPECT_EQ(PictureSearch::FromLine(form.DeveloperStore.ReadString("DBG_FILTER05", "")).word2, "changed");
  EXPECT_EQ(form.DeveloperStore.ReadInteger("EDIT_FONTSIZE", 0), TForm3::kFontSizeMax);

  ASSERT_TRUE(editor.FormShow(form.Script.ReadPos));
  EXPECT_EQ(editor.ListBox1().size(), static_cast<size_t>(TForm3::kSavedSearchesMax));
  for (int i = 0; i < 98; ++i) editor.Button7Click(0);
  editor.ListBox1DblClick(1);
  EXPECT_EQ(editor.Edit9, "s99");
  editor.Button4Click();
  ASSERT_TRUE(editor.FormShow(form.Script.ReadPos));
  EXPECT_EQ(editor.ListBox1(), (std::vector<std::string>{"s98", "s99"}));
  EXPECT_EQ(form.DeveloperStore.ReadString("DBG_FILTER02", ""), "");
}

// The demo, copied with its sources: an edit saved in the editor plays at the next step, and the
// folder with the new gz_data2.gmz lints clean.
TEST(ScriptEditorDemo, SavedEditPlaysAtTheNextStepAndTheGameStillLints) {
  ASSERT_TRUE(fs::exists(testing::DemoFolder() / "gz_data.gmz")) << testing::DemoFolder();
  TempFolder config, game, sources;
  testing::ScopedEnvironmentVariable home{"XDG_CONFIG_HOME", config.path().string()};
  fs::copy(testing::DemoFolder(), game.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy(testing::SourcePath("games/demo/scripts"), sources.path() / "scripts", fs::copy_options::recursive);
  fs::copy(testing::SourcePath("games/demo/game.manifest"), sources.path() / "game.manifest");
  const std::vector<std::string> lines = ReadSourceLines(sources.path() / "scripts" / "main.S", true);
  const auto next = std::find(lines.begin(), lines.end(), "Everything here is drawn and played by code:");
  ASSERT_NE(next, lines.end());
  const int line = static_cast<int>(next - lines.begin()) + 1;

  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 form(host, game.path());
  form.DeveloperMode = true;
  form.SourceFolderOption = sources.path();
  testing::SendInput(host, "until-wait 20000\n"
                           "dev edit 3 ; a longer first comment moves every later line of the script\n"
                           "dev edit " + std::to_string(line) + " Edited while the game ran:\n"
                           "dev save replay test\n"
                           "click 5 5\nuntil-wait 20000\n");
  StartEngine(host, form);
  host.Run(40000);
  const std::string page = PageTextUtf8(form.TextWindow, form.Banks.S(160) == 1);
  EXPECT_NE(page.find("Edited while the game ran:"), std::string::npos) << page;
  EXPECT_NE(page.find("the pictures, the music, this voice."), std::string::npos) << page;
  EXPECT_TRUE(fs::exists(game.path() / "gz_data2.gmz"));

  std::ostringstream out, err;
  EXPECT_EQ(gmz::RunGmz({"lint", game.path().string()}, out, err), 0) << out.str() << err.str();
}

}  // namespace
}  // namespace glomix
