// The script engine on small scripts packed into a script archive: loading, labels and blocks,
// line kinds, typing, markers and tags, the backlog, calls and the commands of the engine itself.
#include "engine_harness.h"
#include "app/state_dump.h"
#include "script/command_table.h"

namespace glomix::testing {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Fixture that packs the given scripts into a fresh temporary game folder, starts a real engine on
// them and drives it one pass at a time. Tests read and set engine state directly through `form`.
class ScriptTest : public ::testing::Test {
 protected:
  // Writes the base archive, plus a second archive only when replacements are given, and creates
  // the picture archive file. It then starts the engine with real scripts, runs one idle pass so
  // "main" is loaded, and clears the trace so that Count sees only what the test's own steps did.
  void Start(const Entries& scripts, const Entries& replacements = {}) {
    WriteScriptArchive(folder.path() / "gz_data.gmz", scripts);
    if (!replacements.empty()) WriteScriptArchive(folder.path() / "gz_data2.gmz", replacements);
    folder.Touch("gz_gra.gmz");
    form.fakeScripts = false;
    StartEngine(host, form, /*firstPass=*/false);
    form.State.PerCharDelay = 0;  // whole lines unless a test asks for typing one by one
    host.Run(1);  // the first idle pass loads "main"
    // Without this, calls made while loading "main" would be counted against the expectations of
    // the first step.
    form.ClearTrace();
  }
  void Step() { form.Step(); }
  // Steps until the script waits, as the frame loop would, releasing nothing.
  void StepUntilWait(int limit = 100) {
    // Stops as soon as either wait field is non-zero, or after `limit` passes if the script never
    // waits.
    for (int i = 0; i < limit && !form.State.WaitState && !form.State.WaitTicks; ++i) Step();
  }
  // Returns references, so a test can both preset a bank value before a step and read it
  // afterwards.
  int32_t& V(int n) { return form.Banks.V(n); }
  int32_t& S(int n) { return form.Banks.S(n); }
  // Records sit at fixed offsets, record * kBacklogRecordSize. Each is read as a NUL-terminated
  // string, so a record never written reads as "".
  std::string Backlog(int record) const {
    return std::string(form.Script.BacklogStore.data() + record * kBacklogRecordSize);
  }

  // Members are built in declaration order, so `folder` exists before `form` takes its path.
  TempFolder folder;
  HeadlessHost host;
  RecordingForm form{host, folder.path()};
};

TEST_F(ScriptTest, MainLoadsFromTheReplacementArchiveFirstAndStartsAtItsFirstLine) {
  // The base archive names the entry "MAIN" and the replacement names it "main". V001 ending at 2
  // proves that the replacement entry ran.
  Start({{"MAIN", "!V001=1\n"}}, {{"main", "!V001=2\n"}});
  EXPECT_EQ(form.Script.CurrentScriptName, "main");
  EXPECT_EQ(form.Script.ReadPos, 0);
  EXPECT_EQ(form.State.ScriptRunning, 1);
  Step();
  EXPECT_EQ(V(1), 2);
}

TEST_F(ScriptTest, AssignmentsCommentsLabelsAndBlankLinesRunInOneStep) {
  // Operators apply left to right without precedence: 2+3*4 gives (2+3)*4 = 20, and V001+1 gives
  // 21. ';' separates assignments on one line, and "*calc" assigns like '!'.
  Start({{"main", ";comment\n:label\n!V001=2+3*4\n\n}\n!V002=V001+1;F010=1\n*calc V003=7\n"}});
  Step();
  EXPECT_EQ(V(1), 20);
  EXPECT_EQ(V(2), 21);
  EXPECT_TRUE(form.Banks.F.Get(10));
  EXPECT_EQ(V(3), 7);
  EXPECT_EQ(form.State.TextRow, 1);  // the blank line
}

TEST_F(ScriptTest, KeywordsMatchWithTheirTrailingBlankAndIgnoreCase) {
  EXPECT_EQ(MatchCommand("go start"), Command::Go);
  EXPECT_EQ(MatchCommand("gostart"), -1);
  EXPECT_EQ(MatchCommand("END"), Command::End);
  // "endroll" still matches End, while the next two lines show that "exitgame" is told apart from
  // "exit".
  EXPECT_EQ(MatchCommand("endroll"), Command::End);
  EXPECT_EQ(MatchCommand("exitgame"), Command::ExitGame);
  EXPECT_EQ(MatchCommand("exit"), Command::Exit);
  EXPECT_EQ(MatchCommand("Select"), Command::Select);

  Start({{"main", "*gostart\n!V001=1\n*GO Start\n!V001=2\n:start\n!V002=1\n"}});
  Step();
  EXPECT_EQ(V(1), 1);  // "*gostart" is no command; "*GO Start" jumps over V001=2
  EXPECT_EQ(V(2), 1);
}

TEST_F(ScriptTest, JumpToAMissingLabelGoesOnWithTheNextLine) {
  // The label exists only in another entry, so the jump finds nothing in "main" and the following
  // line runs.
  Start({{"main", "*go nowhere\n!V001=1\n"}, {"other", ":nowhere\n"}});
  Step();
  EXPECT_EQ(V(1), 1);
}

TEST_F(ScriptTest, IfRunsItsActionAsALineOfItsOwnOrJumps) {
  // Both "==" and "=" compare inside the condition. An action after ')' may be an assignment, an
  // '@' command, a '*' command or a bare label.
  Start({{"main",
          "!V001=1\n"
          "*if (V001==1) !V002=5\n"
          "*if (V001=1) @calc V003=6\n"
          "*if (V001=1) *go there\n"
          "!V004=9\n"
          ":there\n"
          "*if (V001=2) !V005=1\n"
          "!V006=1\n"
          "*if (V001=1) there2\n"
          "!V007=1\n"
          ":there2\n"
          "!V008=1\n"}});
  Step();  // "*go there" goes on in the same step; the false condition ends it
  EXPECT_EQ(V(2), 5);
  EXPECT_EQ(V(3), 6);
  // Zero because "*go there" jumped over the V004 line.
  EXPECT_EQ(V(4), 0);
  EXPECT_EQ(V(5), 0);
  // Still zero because the false condition on the V005 line ended the first step.
  EXPECT_EQ(V(6), 0);
  Step();  // a plain label after ')' is jumped to, and the jump ends the step
  EXPECT_EQ(V(6), 1);
  EXPECT_EQ(V(7), 0);
  EXPECT_EQ(V(8), 0);
  Step();
  EXPECT_EQ(V(8), 1);
}

TEST_F(ScriptTest, CjmpRunsTheChosenCaseOrGoesPastTheBlock) {
  const std::string script =
      "*cjmp V001\n{\n!V002=10\n{\n!V002=11\n{\n!V002=12\n}\n!V003=1\n";
  // Case 0 runs the first block, 1 the second and 2 the third. Both 3 and -1 match no block, so
  // V002 keeps 0. Every case then goes on past the closing brace to V003=1.
  for (auto [n, expected] : {std::pair{0, 10}, {1, 11}, {2, 12}, {3, 0}, {-1, 0}}) {
    SCOPED_TRACE(n);
    // Each case builds its own folder, host and form, so no bank values or read position carry
    // over from the previous case.
    TempFolder fresh;
    HeadlessHost h;
    RecordingForm f(h, fresh.path());
    WriteScriptArchive(fresh.path() / "gz_data.gmz", {{"main", script}});
    fresh.Touch("gz_gra.gmz");
    f.fakeScripts = false;
    StartEngine(h, f);
    f.Banks.V(1) = n;
    f.Step();
    EXPECT_EQ(f.Banks.V(2), expected);
    EXPECT_EQ(f.Banks.V(3), 1);
  }
}

TEST_F(ScriptTest, CjmpWithoutAnExpressionUsesS006) {
  Start({{"main", "*cjmp\n{\n!V002=10\n{\n!V002=11\n}\n"}});
  // Set after Start but before the step, because "*cjmp" with no expression reads S006 when it
  // runs; 1 picks the second block.
  S(6) = 1;
  Step();
  EXPECT_EQ(V(2), 11);
}

TEST_F(ScriptTest, NamedBlocksAreSkippedToTheirEnd) {
  // The closing name matches "Part" regardless of case. V001 stays 0 because the named block is
  // skipped, and the plain "{ }" block is skipped as well.
  Start({{"main", "{:Part(V001=1)\n!V001=5\n}:part\n!V002=1\n{\n!V003=1\n}\n!V004=1\n"}});
  Step();
  EXPECT_EQ(V(1), 0);
  EXPECT_EQ(V(2), 1);
  EXPECT_EQ(V(3), 0);
  EXPECT_EQ(V(4), 1);
}

TEST_F(ScriptTest, CallsReturnToTheCallerAndRestoreItsName) {
  Start({{"main", "*call sub\n!V001=V002\n*call sub:second\n!V004=1\n"},
         {"sub", "!V002=7\n*end\n:second\n!V003=1\n"}});
  Step();  // the call
  EXPECT_EQ(form.Script.CurrentScriptName, "sub");
  EXPECT_EQ(form.Script.CallDepth, 1);
  Step();  // sub runs and ends
  EXPECT_EQ(form.Script.CurrentScriptName, "main");
  // The return resumes after the first call line, so V001 copies the 7 that sub stored in V002.
  // The second call then enters sub at ":second".
  Step();  // back after the call line; the second call jumps to its label
  EXPECT_EQ(V(1), 7);
  Step();  // "second" runs off the end of sub: back to main
  EXPECT_EQ(V(3), 1);
  EXPECT_EQ(form.Script.CurrentScriptName, "main");
  EXPECT_EQ(form.Script.CallDepth, 0);
  Step();
  EXPECT_EQ(V(4), 1);
}

TEST_F(ScriptTest, CallByNameSlotAndFailedCalls) {
  Start({{"main", "*call $0\n!V002=1\n*call missing\n!V003=1\n"}, {"Hero", "!V001=1\n"}});
  // "$0" in a call resolves to name slot 0, so the entry "Hero" is called.
  form.Script.NameSlots[0] = "Hero";
  Step();
  EXPECT_EQ(form.Script.CurrentScriptName, "Hero");
  Step();
  Step();
  EXPECT_EQ(V(1), 1);
  EXPECT_EQ(V(2), 1);
  Step();  // the failed call keeps no frame and the caller goes on
  EXPECT_EQ(form.Script.CallDepth, 0);
  EXPECT_EQ(V(3), 1);
}

TEST_F(ScriptTest, ATenthNestedCallIsRefused) {
  Start({{"main", "*call deep\n"}, {"deep", "!V001=V001+1\n*call deep\n"}});
  // The first step calls "deep" (depth 1). Each following step adds 1 to V001 and calls again,
  // until the call that would make a tenth level is refused at depth 9.
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(form.Script.CallDepth, 9);
  EXPECT_EQ(V(1), 9);  // nine nested calls ran, then the tenth was refused
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(form.Script.CallDepth, 0);  // each level runs off its end back to its caller
  EXPECT_EQ(V(1), 9);
}

TEST_F(ScriptTest, ChainEmptiesTheCallStackAndJumpsToItsLabel) {
  // The chain runs inside a call, yet afterwards the depth is 0 and "other" starts at ":here",
  // skipping V001=1.
  Start({{"main", "*call sub\n"}, {"sub", "*chain other:here\n"}, {"other", "!V001=1\n:here\n!V002=1\n"}});
  Step();
  Step();
  EXPECT_EQ(form.Script.CallDepth, 0);
  EXPECT_EQ(form.Script.CurrentScriptName, "other");
  Step();
  EXPECT_EQ(V(1), 0);
  EXPECT_EQ(V(2), 1);
}

TEST_F(ScriptTest, EndWithoutACallEndsTheReplay) {
  Start({{"main", "*end\n"}});
  Step();
  EXPECT_EQ(form.Count("EndReplay"), 1);
}

TEST_F(ScriptTest, TextLinesAreTypedWholeOrOneCharacterPerStep) {
  // Five two-byte characters, ten bytes in all.
  const std::string fiveWide = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8";  // あいうえお
  Start({{"main", fiveWide + "\n" + fiveWide + "\n"}});
  Step();
  EXPECT_EQ(form.typed, fiveWide);
  EXPECT_EQ(form.Script.NeedLine, 1);
  EXPECT_EQ(Backlog(0), fiveWide);

  form.typed.clear();
  form.State.PerCharDelay = 1;
  Step();
  // At a delay of 1, a step types a single two-byte character; the four steps below finish the
  // remaining four.
  EXPECT_EQ(form.typed, "\x82\xA0");
  EXPECT_EQ(form.State.WaitTicks, 0);  // CharDelay 1: the next pass types on
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(form.typed, fiveWide);
}

TEST_F(ScriptTest, SkippingTypesConsecutiveLinesInOneStep) {
  // The C string "\\" is one backslash on a line of its own, the page end where the skip stops
  // after typing "abc" and "def".
  Start({{"main", "abc\ndef\n\\\nghi\n"}});
  form.State.SkipActive = 1;
  Step();
  EXPECT_EQ(form.typed, "abcdef");
  EXPECT_EQ(form.State.WaitState, 1);  // the page end still waits; the frame loop releases it
}

TEST_F(ScriptTest, TimedWaitsInText) {
  // "%5" waits 5 ticks, a bare '%' waits 10, and "%0" waits 10 and leaves its '0' to be typed. The
  // test clears WaitTicks between steps in the frame loop's place.
  Start({{"main", "a%5b%c%0d\n"}});
  Step();
  EXPECT_EQ(form.typed, "a");
  EXPECT_EQ(form.State.WaitTicks, 5);
  form.State.WaitTicks = 0;
  Step();
  EXPECT_EQ(form.typed, "ab");
  EXPECT_EQ(form.State.WaitTicks, 10);  // "%" alone
  form.State.WaitTicks = 0;
  Step();
  EXPECT_EQ(form.State.WaitTicks, 10);  // "%0" waits 10 ...
  form.State.WaitTicks = 0;
  Step();
  EXPECT_EQ(form.typed, "abc0d");  // ... and types the "0"
}

TEST_F(ScriptTest, PageAndLineWaits) {
  // Text after a backslash is dropped: "rest" is never typed. The two-byte mark gives WaitState 2
  // and the line continues after it; at the very start of a line the mark drops the rest of that
  // line. The lone "+", "~" and "=" lines give 5, 4 and 2.
  Start({{"main", "one\\rest\ntwo\x81\xACthree\n\x81\xACgone\nfour\x81\xA5\n+\n~\n=\n"}});
  Step();
  EXPECT_EQ(form.typed, "one");
  EXPECT_EQ(form.State.WaitState, 1);
  EXPECT_EQ(Backlog(0), "one");
  form.State.WaitState = 0;
  Step();
  EXPECT_EQ(form.State.WaitState, 2);
  EXPECT_EQ(form.typed, "onetwo");
  form.State.WaitState = 0;
  Step();  // the line goes on after the mark
  EXPECT_EQ(form.typed, "onetwothree");
  Step();  // a mark at the start drops its line
  EXPECT_EQ(form.State.WaitState, 2);
  form.State.WaitState = 0;
  Step();
  EXPECT_EQ(form.typed, "onetwothreefour");
  EXPECT_EQ(form.State.WaitState, 1);
  for (int expected : {5, 4, 2}) {
    form.State.WaitState = 0;
    Step();
    EXPECT_EQ(form.State.WaitState, expected);
  }
}

TEST_F(ScriptTest, AutoWaitFollowsTheCharactersOnThePage) {
  Start({{"main", "abcdefghijklmnopqrstuvwxyz0123456789\\\n"}});
  S(26) = 4;
  form.State.ClickRequest = 1;  // type the line at once despite auto mode
  Step();
  EXPECT_EQ(form.State.WaitState, 1);
  // Integer arithmetic with 36 characters and S026 = 4: 36 / 18 + 8 + 2 = 12 ticks.
  EXPECT_EQ(form.State.AutoWaitTicks, 36 / (22 - 4) + 2 * 4 + 2);
}

TEST_F(ScriptTest, NameMarkersAndSpeakers) {
  // The two-byte marker followed by 'O' inserts name slot 0, and followed by 'P' inserts slot 1.
  // Each speaker line takes a backlog record of its own.
  Start({{"main", ">\x81\x90xO\n>Narrator\nHi \x81\x90xP!\n"}});
  form.Script.NameSlots[0] = "Ann";
  form.Script.NameSlots[1] = "Bob";
  Step();
  EXPECT_EQ(form.Count("ShowSpeaker Ann"), 1);
  EXPECT_EQ(form.Count("ShowSpeaker Narrator"), 1);
  EXPECT_EQ(form.typed, "Hi Bob!");
  EXPECT_EQ(Backlog(0), "Ann");
  EXPECT_EQ(Backlog(1), "Narrator");
  EXPECT_EQ(Backlog(2), "Hi Bob!");
}

TEST_F(ScriptTest, TabsAndControlBytesAreLeadBytes) {
  Start({{"main", "a\tbc\n"}});
  Step();
  EXPECT_EQ(form.State.CharCount, 3);  // "a", "\tb", "c"
  EXPECT_EQ(form.typed, "a\tbc");
}

TEST_F(ScriptTest, InlineTags) {
  // In order: "[delay 3]" sets CharDelay, "[?V001*2]" types 42, "[$1]" types slot 1, and an
  // unknown tag types nothing. "[cv v01" left open at the end of a line still plays the voice and
  // appends "v01 " to the page's voice names. The third line hands "[gra ...]" to the stage as a
  // command; "[col 2]", "[2]" and a bare "[cv" type nothing.
  Start({{"main", "[delay 3]a[?V001*2]b[$1]c[unknown]d[cv v01\n"
                  "e[wait 7]f\n"
                  "[gra S000,3]g[col 2]h[2]i[cv\n"}});
  V(1) = 21;
  form.Script.NameSlots[1] = "Zed";
  Step();
  EXPECT_EQ(form.State.CharDelay, 3);
  EXPECT_EQ(form.typed, "a42bZedcd");
  EXPECT_EQ(form.Count("PlayVoice v01"), 1);
  EXPECT_EQ(form.Script.LastVoiceName, "v01");
  EXPECT_EQ(form.Script.PageVoiceNames, "v01 ");
  Step();
  EXPECT_EQ(form.State.WaitTicks, 7);
  form.State.WaitTicks = 0;
  Step();
  Step();
  EXPECT_EQ(form.Count("Stage *gra S000,3"), 1);
  EXPECT_EQ(form.typed, "a42bZedcdefghi");
}

TEST_F(ScriptTest, MarksTypedButNotLoggedAndRuby) {
  // The two-byte mark is typed but left out of the backlog. The text in angle brackets is left out
  // of both.
  Start({{"main", "x\x81\x9Fy<reading>z\n"}});
  Step();
  EXPECT_EQ(form.typed, "x\x81\x9Fyz");
  EXPECT_EQ(Backlog(0), "xyz");
}

TEST_F(ScriptTest, BacklogKeepsTheLast200RecordsAndBoundsEachRecord) {
  std::string script;
  // This makes 206 records. Only the last 200 are kept, so "line0" to "line5" drop, records 0 to
  // 198 hold "line6" to "line204", and record 199 holds the 100-'w' line cut to 69 bytes.
  for (int i = 0; i < 205; ++i) script += "line" + std::to_string(i) + "\n";
  script += std::string(100, 'w') + "\n";
  Start({{"main", script}});
  form.State.SkipActive = 1;
  Step();
  EXPECT_EQ(form.Script.BacklogCount, 200);
  EXPECT_EQ(Backlog(0), "line6");
  EXPECT_EQ(Backlog(198), "line204");
  EXPECT_EQ(Backlog(199), std::string(69, 'w'));  // a record holds 69 bytes and its NUL
  EXPECT_EQ(Backlog(200), "");
}

TEST_F(ScriptTest, LongLinesAreCutAtTheLineBuffer) {
  // Only 2047 of the 5000 characters are typed, and the cut does not swallow the next line, which
  // still sets V001.
  Start({{"main", std::string(5000, 'a') + "\n!V001=1\n"}});
  form.State.SkipActive = 1;
  Step();
  EXPECT_EQ(form.typed.size(), 2047u);
  EXPECT_EQ(V(1), 1);
}

TEST_F(ScriptTest, AnEntryLargerThanTheBufferIsRefused) {
  // The "big" entry is ten bytes larger than the buffer, so the chain is refused: "main" stays
  // loaded and goes on with V001=1 in the next step.
  Start({{"main", "*chain big\n!V001=1\n"}, {"big", std::string(kScriptBufferSize + 10, ';')}});
  Step();
  EXPECT_EQ(form.Script.LoadedScriptName, "main");
  Step();
  EXPECT_EQ(V(1), 1);
}

TEST_F(ScriptTest, ACircleOfJumpsGivesTheWindowBack) {
  Start({{"main", ":a\n!V001=V001+1\n*go a\n"}});
  // The loop never waits, so only a per-step bound on lines ends the pass; the checks allow up to
  // 2000.
  Step();  // returns instead of hanging, after a bounded number of lines
  const int32_t firstStep = V(1);
  EXPECT_GT(firstStep, 1);
  EXPECT_LE(firstStep, 2000);
  EXPECT_EQ(form.State.ScriptRunning, 1);
  Step();  // the next pass goes on where the last one stopped
  EXPECT_GT(V(1), firstStep);
  EXPECT_LE(V(1), 2 * firstStep + 1);
}

TEST_F(ScriptTest, SleepWaitsPassesOrForAClick) {
  // "*sleep 10" leaves SleepCount -1 and "*sleep 90" sets 3. With skip active, the last sleep
  // leaves the preset 0 unchanged.
  Start({{"main", "*sleep 10\n*sleep 90\n*sleep 90\n"}});
  Step();
  EXPECT_EQ(form.State.SleepCount, -1);
  Step();
  EXPECT_EQ(form.State.SleepCount, 3);
  form.State.SkipActive = 1;
  form.State.SleepCount = 0;
  Step();
  EXPECT_EQ(form.State.SleepCount, 0);
}

TEST_F(ScriptTest, ModeSwitchesTheLayout) {
  Start({{"main", "*mode 1\n*mode 1\n*mode 2\n*mode 2\n"}});
  // Two "*mode 1" lines both give S160 = 1, and then the two "*mode 2" lines give 0 and 1 in turn.
  for (int expected : {1, 1, 0, 1}) {
    Step();
    EXPECT_EQ(S(160), expected);
  }
}

TEST_F(ScriptTest, StateCommands) {
  Start({{"main", "*string 3,Alice\n*title The Night\n*backto\n*tw_set 1\n*mark 5\n*mark 5\n"
                  "*rec\n*gameinit\n*wait_v_end\n"}});
  V(9) = 4;
  form.Banks.G(6) = 66;
  Step();
  EXPECT_EQ(form.Script.NameSlots[3], "Alice");
  EXPECT_EQ(form.Script.NameSlots[9], "The Night");
  // "*string 3,Alice\n" is 16 bytes and "*title The Night\n" is 17, so the "*backto" line begins
  // at offset 33.
  EXPECT_EQ(S(10), 16 + 17);  // the start of the "*backto" line
  EXPECT_EQ(form.State.TextWindowShown, 1);
  EXPECT_TRUE(form.Banks.ReadMarks.Get(5));
  // The second "*mark 5" finds mark 5 already set and flags the line as already read.
  EXPECT_EQ(form.State.AlreadyRead, 1);
  // "*gameinit" clears the preset V009 and copies G006 (66) into V200.
  EXPECT_EQ(V(9), 0);
  EXPECT_EQ(V(200), 66);
  EXPECT_EQ(S(161), 1);
  EXPECT_EQ(form.Script.RecordedScene, "main");
  EXPECT_EQ(form.State.VoiceWait, 1);
}

TEST_F(ScriptTest, SoundEffectsFollowTheCategorySettings) {
  // Names are played upper-cased. SE[1] = 0 silences "seh1abc", while "seh2abc" plays. SE_LVL[0] =
  // 2 turns the '5' of the "*seloop" name into '7'.
  Start({{"main", "*se seh1abc\n*se seh2abc\n*seloop SEH41X2Y1Z5\n"}});
  form.Settings.SE[1] = 0;
  form.Settings.SE_LVL[0] = 2;
  Step();
  EXPECT_EQ(form.Count("PlaySound SEH1ABC"), 0);
  EXPECT_EQ(form.Count("PlaySound SEH2ABC"), 1);
  EXPECT_EQ(form.Count("PlaySound SEH41X2Y1Z7"), 1);  // level 0 raises the eleventh character by 2
}

TEST_F(ScriptTest, WebOpensAddressesAndOnlyFilesInsideTheGame) {
  Start({{"main", "*web https://example.org/\n*web ../../etc/passwd\n*web readme.txt\n*web gone.txt\n"}});
  // Created after Start but before the steps run "*web", so the file exists when it is checked.
  // Only the URL and this file are opened: the path reaching out of the folder and the missing
  // file are not.
  folder.Touch("readme.txt");
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(form.Count("OpenExternal https://example.org/"), 1);
  int opened = 0;
  for (const auto& t : form.trace) opened += t.rfind("OpenExternal", 0) == 0;
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(form.Count("OpenExternal " + std::filesystem::weakly_canonical(folder.path() / "readme.txt").string()), 1);
}

}  // namespace
}  // namespace glomix::testing

namespace glomix::testing {
namespace {

TEST_F(ScriptTest, StateDumpCarriesNameSlotsBacklogAndCallStack) {
  // "*call sub\n" is ten bytes, so the saved frame returns to position 10, just after the call
  // line.
  Start({{"main", "*call sub\n"}, {"sub", "\x82\xA0\x82\xA2\n*sleep 1\n"}});
  form.Script.NameSlots[0] = "\x83\x41\x83\x93";  // アン
  Step();
  Step();
  const std::string json = DumpStateJson(form);
  // The Shift-JIS name slot and backlog text are expected in the JSON as UTF-8. On a miss, the
  // first 1500 characters of the dump are printed.
  for (const char* part : {"\"CallStack\":[{\"ScriptName\":\"main\",\n\"ReadPos\":10}]",
                           "\"NameSlots\":[\"アン\",\n\"\"", "\"Backlog\":[\"あい\"]",
                           "\"CurrentScriptName\":\"sub\"", "\"CallDepth\":1"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json.substr(0, 1500);
  }
}

}  // namespace
}  // namespace glomix::testing
