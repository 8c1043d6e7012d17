// Proportional text (`PROPORTIONAL:1`) wherever a page is shown: typed, redrawn after a load,
// looked back at in the page review and listed in the backlog. A UTF-8 game with accented Latin
// and a line whose last word is carried to the next line.
//
// Golden frames live in tests/golden/proportional_layout.txt as hashes. To rewrite them after a
// deliberate change run
//   GLOMIX_UPDATE_GOLDEN=1 ./tests/glomix_tests --gtest_filter='ProportionalLayout*'
// and add GLOMIX_GOLDEN_PNG_DIR=/some/folder to look at the frames.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <optional>

#include "golden_frames.h"
#include "stage_test_util.h"
#include "text/text_shaper.h"

namespace glomix::testing {
namespace {

const std::string kGoldenFile = glomix::testing::SourcePath("tests/golden/proportional_layout.txt");

// Lines of 40 pitches of 12 pixels; the backlog's lines at 16 points. Both speakers' names are
// yellow, as the page review draws every name.
const char kConfig[] =
    "TITLE:Proportional\nENCODING:UTF-8\nTXW_OFS_X:20\nTXW_OFS_Y:420\nTXW_SIZE_X:760\nTXW_SIZE_Y:170\n"
    "TXW_COLOR_R:0\nTXW_COLOR_G:0\nTXW_COLOR_B:64\nTXW_ALPHA:160\nFONT_NAME:IPAPGothic\nFONT_SIZE:22\n"
    "TX_OFS_X:10\nTX_OFS_Y:8\nTX_PITCH_X:12\nTX_PITCH_Y:36\nMOJI_MAX_X:40\nMOJI_MAX_Y:4\n"
    "NP_OFS_X:30\nNP_OFS_Y:380\nNP_SZ_X:200\nNP_SZ_Y:40\nPROPORTIONAL:1\n"
    "LOG_WINDOW:40,60,700,560\nLOG_FONTSIZE:16\nLOG_PITCH:30\nLOG_LINES:8\n"
    "NAME:1,Zoë,GG0\nNAME:2,Léa,GG0\nEND\n";

std::u32string Utf32(const std::string& utf8) {
  std::u32string out;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  for (size_t at = 0; at < utf8.size(); at += static_cast<size_t>(CharLength(TextEncoding::Utf8, utf8, at))) {
    out += static_cast<char32_t>(DecodeChar(TextEncoding::Utf8, p + at, utf8.size() - at));
  }
  return out;
}

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) out += EncodeUtf8(c);
  return out;
}

const std::string kFirstLine = "À bientôt, Zoë ! Ça va très bien, Léa ?";  // "Léa ?" goes on a line of its own
const std::string kCarriedWord = "anticonstitutionnellement";

// Two pages. The first is typed in yellow (colour 4), as the page review draws every earlier page,
// so the review of it can be compared with it pixel for pixel.
const std::string kMain = "!S028=1\n*bg BG01\n>Zoë\n[col 4]" + kFirstLine +
                          "\nÉlodie répondit : « C'est " + kCarriedWord + " ! »\\\n>Léa\nNous verrons demain.\\\n";

class ProportionalLayoutTest : public ::testing::Test {
 protected:
  // Packs `main` with the configuration (`configLines` added before its END) and starts the game.
  void Start(const std::string& main, const std::string& configLines = "") {
    std::string config = kConfig;
    config.insert(config.rfind("END\n"), configLines);
    WriteScriptArchive(folder.path() / "gz_data.gmz", {{"_config", config}, {"main", main}});
    Surface background(800, 600);
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        uint8_t* p = background.Row(y) + x * 3;
        p[0] = uint8_t(90 + x / 8), p[1] = uint8_t(60 + y / 6), p[2] = uint8_t(40 + (x + y) / 16);
      }
    }
    WritePictureArchive(folder.path() / "gz_gra.gmz",
                        {{"BG01", background},
                         {"sys_tw", OpaqueStacked(760, 170, 96, 32, 16)},
                         {"sys_tw1", Solid(760, 170, 255, 255, 255)},
                         {"sys_np", OpaqueStacked(200, 40, 40, 40, 120)}});
    form.SaveDirOverride = saves.path();
    StartEngine(host, form);
    form.Banks.S(28) = 1;
    ASSERT_NE(form.Glyphs.FaceFamily().find("IPAPGothic"), std::string::npos) << form.Glyphs.FaceFamily();
  }
  void RunToWait() {
    for (int t = 0; t < 60000 && form.State.WaitState == 0; t += 20) host.Run(20);
    ASSERT_EQ(form.State.WaitState, 1);
  }
  void Send(std::vector<InputCommand> commands, uint32_t ms = 100) {
    host.SetInput(std::move(commands));
    host.Run(ms);
  }
  static InputCommand Wheel() {
    InputCommand c;
    c.kind = InputCommand::Wheel, c.a = 1;
    return c;
  }
  void NextPage() {
    form.ReleaseWait();
    host.Run(40);
    RunToWait();
  }
  std::string Line(int n) const {
    const char* p = reinterpret_cast<const char*>(form.TextWindow.PageText.data() + n * kPageLineBytes);
    std::string s;
    for (int i = 0; i < kPageLineBytes; ++i) s.push_back(p[i] ? p[i] : '_');
    while (!s.empty() && s.back() == '_') s.pop_back();
    return s;
  }
  void Frame(const std::string& name) { golden.Add(name, host.WindowImage()); }

  TempFolder settings, folder, saves;
  ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", settings.path().string()};
  HeadlessHost host;
  TForm1 form{host, folder.path()};
  GoldenFrames golden{kGoldenFile, "# name, FNV-1a 64 of the window's BGR bytes. Rewritten by the ProportionalLayout tests\n"
                                   "# with GLOMIX_UPDATE_GOLDEN=1.\n"};
};

// The typed page, the page after a save and a load (redrawn from its bytes), and the same page in
// the page review are one picture.
TEST_F(ProportionalLayoutTest, RedrawsAndTheReviewShowThePageAsItWasTyped) {
  Start(kMain);
  RunToWait();
  EXPECT_EQ(Line(0), "Zoë");
  EXPECT_EQ(Line(1), "__À bientôt, Zoë ! Ça va très bien, ");
  EXPECT_EQ(Line(2), "__Léa ?");
  EXPECT_EQ(Line(3), "__Élodie répondit : « C'est ");
  EXPECT_EQ(Line(4), "__" + kCarriedWord + " ! »");  // a fourth line of text, one more than MOJI_MAX_Y
  const Surface typed = form.StageSurface;
  Frame("proportional_page");

  ASSERT_TRUE(form.SaveGame(1, true)) << form.SaveProblem();
  NextPage();
  ASSERT_TRUE(form.LoadGame(1, true)) << form.SaveProblem();
  host.Run(100);
  EXPECT_TRUE(form.StageSurface.pixels == typed.pixels) << "the page redrawn after a load differs from the typed one";

  NextPage();  // the second page waits; the review shows the first
  form.Settings.WHEEL_MODE = 0;
  Send({Wheel()});
  ASSERT_EQ(form.State.ScreenMode, Screen::PageReview);
  EXPECT_TRUE(form.StageSurface.pixels == typed.pixels) << "the page review differs from the typed page";
  Frame("proportional_review");
  golden.Check();
}

// The backlog lists each page line as one record; under PROPORTIONAL it stands at the face's
// advances at the backlog's size, so a row ends where the shaper measures it, not where as many
// half-width cells would end.
TEST_F(ProportionalLayoutTest, TheBacklogLaysEachLineOutByMeasuredWidths) {
  Start(kMain);
  RunToWait();
  NextPage();
  form.Settings.WHEEL_MODE = 1;
  Send({Wheel()});
  ASSERT_EQ(form.State.BacklogOpen, 1);
  Frame("proportional_backlog");

  // Each page line is one record, ending where the line ended (row r at y 60 + 30 r).
  const char* records = form.Script.BacklogStore.data();
  const std::string kRecords[] = {"Zoë", "À bientôt, Zoë ! Ça va très bien, ", "Léa ?", "Élodie répondit : « C'est ",
                                  kCarriedWord + " ! »", "Léa", "Nous verrons demain."};
  for (int i = 0; i < static_cast<int>(std::size(kRecords)); ++i) EXPECT_STREQ(records + i * kBacklogRecordSize, kRecords[i].c_str()) << i;
  GlyphRenderer font;
  ASSERT_TRUE(font.OpenFace("IPAPGothic", false));
  font.SetPixelHeight(PixelHeightForPoints(16));
  TextShaper shaper(font);
  const Surface& shown = form.StageSurface;
  struct Row {
    int row;
    std::u32string text;
  } const kRows[] = {{1, U"À bientôt, Zoë ! Ça va très bien,"}, {4, U"anticonstitutionnellement ! »"}};
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.row);
    // The rightmost column whose pixels the row's text changed against the darkened scene beside it.
    int inkEnd = -1;
    for (int y = 60 + 30 * r.row; y < 60 + 30 * r.row + 24; ++y) {
      for (int x = 40; x < 700; ++x) {
        const Pixel p = At(shown, x, y);
        if (p.r > 200 && p.g > 200 && p.b > 200) inkEnd = std::max(inkEnd, x);
      }
    }
    const int measured = shaper.Measure(r.text);
    EXPECT_NEAR(inkEnd, 40 + measured, 4) << "cells would end at " << 40 + 11 * static_cast<int>(r.text.size());
  }
  golden.Check();
}

// The rightmost column of row `row` of the backlog (LOG_WINDOW from (40, 60), a row every 30 pixels)
// that the row's white text changed; -1 when none did.
int BacklogInkEnd(const Surface& shown, int row) {
  int inkEnd = -1;
  for (int y = 60 + 30 * row; y < 60 + 30 * row + 24; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const Pixel p = At(shown, x, y);
      if (p.r > 200 && p.g > 200 && p.b > 200) inkEnd = std::max(inkEnd, x);
    }
  }
  return inkEnd;
}

// Russian and Greek lines in the backlog stand at the advances the page gives them at the
// backlog's size (from the face that draws them on the page), not an em apart, and so stay inside
// the backlog's text area.
TEST_F(ProportionalLayoutTest, TheBacklogLaysCyrillicAndGreekOutAsThePageDoes) {
  Start(">Аня\nКоманда chmod изменяет права доступа каждого указанного файла.\\\n"
        ">Ελένη\nΗ εντολή chmod αλλάζει τα δικαιώματα πρόσβασης κάθε αρχείου.\\\n"
        "Τέλος.\\\n");
  GlyphRenderer font;
  ASSERT_TRUE(font.OpenFace("IPAPGothic", false));
  font.SetPixelHeight(PixelHeightForPoints(16));
  font.SetLetterFaces(GlyphRenderer::LetterFaces::Proportional);
  TextShaper shaper(font);
  shaper.SetCellWidth(2 * ((PixelHeightForPoints(16) + 1) / 2));
  form.Settings.WHEEL_MODE = 1;
  for (const char* frame : {"proportional_backlog_russian", "proportional_backlog_greek"}) {
    SCOPED_TRACE(frame);
    RunToWait();
    Send({Wheel()});
    ASSERT_EQ(form.State.BacklogOpen, 1);
    Frame(frame);
    for (int row = 0; row < form.Script.BacklogCount; ++row) {
      const char* record = form.Script.BacklogStore.data() + row * kBacklogRecordSize;
      std::u32string text = Utf32(record);
      while (!text.empty() && IsBreakSpace(text.back())) text.pop_back();
      const int inkEnd = BacklogInkEnd(form.StageSurface, row);
      EXPECT_NEAR(inkEnd, 40 + shaper.Measure(text), 4) << record;
      EXPECT_LT(inkEnd, 700) << record;
    }
    Send({Input(InputCommand::RightClick)});
    ASSERT_EQ(form.State.BacklogOpen, 0);
    NextPage();
  }
  golden.Check();
}

// A line wider than the backlog's text area is drawn closer together so that it ends at the
// area's right edge: never under the scroll bar, and none of it cut off.
TEST_F(ProportionalLayoutTest, TheBacklogKeepsALongLineInsideItsTextArea) {
  Start("Ce programme est un logiciel libre ; vous pouvez le redistribuer.\\\n", "LOG_WINDOW:40,60,300,560\n");
  RunToWait();
  form.Settings.WHEEL_MODE = 1;
  Send({Wheel()});
  ASSERT_EQ(form.State.BacklogOpen, 1);
  const int inkEnd = BacklogInkEnd(form.StageSurface, 0);
  EXPECT_LE(inkEnd, 300);
  EXPECT_GE(inkEnd, 290);  // the line's end is drawn, not cut off
}

// Manual-page prose in eight languages, typed under WORD_WRAP in both layouts (lines of 45 and 56
// pitches of 12 pixels): every page line is whole words that fit it, and a line breaks inside a
// word (a run of letters, digits and punctuation between spaces and full-width characters) only
// when the word is longer than a whole line. Nothing is lost or doubled at a break.
TEST_F(ProportionalLayoutTest, WordWrapBreaksNoWordThatFitsALineInEightLanguages) {
  struct Prose {
    const char* language;
    std::string text;
  } const kProse[] = {
      {"English",
       "This program is free software: you can redistribute it and/or modify it under the terms of the GNU "
       "General Public License Version 3 or later, as published by the Free Software Foundation. It is "
       "distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; see the License for details. "
       "Use chmod(1) to change the mode bits of each given file according to the mode, which can be either a "
       "symbolic representation of changes to make, or an octal number representing the bit pattern."},
      {"German",
       "Dieses Programm ist freie Software. Sie können es unter den Bedingungen der GNU General Public License, "
       "wie von der Free Software Foundation veröffentlicht, weitergeben und/oder modifizieren, entweder gemäß "
       "Version 3 der Lizenz oder (nach Ihrer Wahl) jeder späteren Version. Die Zugriffsberechtigungen werden "
       "standardmäßig für jede angegebene Datei geändert; symbolische Verknüpfungen werden bei der rekursiven "
       "Verzeichnisdurchquerung nicht berücksichtigt."},
      {"French",
       "Ce programme est un logiciel libre ; vous pouvez le redistribuer ou le modifier suivant les termes de "
       "la licence publique générale GNU, version 3 ou toute version ultérieure. chmod modifie les permissions "
       "de chaque fichier indiqué de la manière décrite par le mode, qui peut être une représentation "
       "symbolique des changements à effectuer ou un nombre octal représentant le motif binaire des nouveaux "
       "droits d'accès."},
      {"Russian",
       "Эта программа является свободным программным обеспечением: вы можете распространять и изменять её на "
       "условиях Стандартной общественной лицензии GNU версии 3 или более поздней версии. Команда chmod "
       "изменяет биты режима доступа каждого указанного файла в соответствии с режимом, который может быть "
       "символьным представлением изменений или восьмеричным числом."},
      {"Greek",
       "Αυτό το πρόγραμμα είναι ελεύθερο λογισμικό: μπορείτε να το αναδιανείμετε ή να το τροποποιήσετε "
       "σύμφωνα με τους όρους της Γενικής Άδειας Δημόσιας Χρήσης GNU, έκδοση 3 ή νεότερη. Η εντολή chmod "
       "αλλάζει τα δικαιώματα πρόσβασης κάθε αρχείου σύμφωνα με την κατάσταση, η οποία μπορεί να είναι "
       "συμβολική αναπαράσταση των αλλαγών ή οκταδικός αριθμός."},
      {"Chinese",
       "chmod 命令根据模式修改每个指定文件的权限位。模式可以是要进行的更改的符号表示，也可以是表示新权限位模式的八进制数。"
       "在 Linux 上，权限被映射到32位的模式字中，其中低12位由 chmod 设置；详见 POSIX.1-2008 标准和 coreutils 8.32 "
       "手册。如果指定了 --recursive 选项，则递归地更改目录及其内容的权限。"},
      {"Japanese",
       "chmod は、指定された各ファイルのアクセス権を mode に従って変更します。mode は変更内容を表す記号表現か、"
       "新しいアクセス権のビットパターンを表す8進数で指定します。GNU coreutils 8.32 の chmod は、"
       "シンボリックリンクのパーミッションを変更しません。詳しくは info coreutils 'chmod invocation' を参照してください。"},
      {"Korean",
       "chmod 명령은 주어진 각 파일의 모드 비트를 모드에 따라 변경합니다. 모드는 변경 사항의 기호 표현이거나 새 모드 "
       "비트의 비트 패턴을 나타내는 8진수일 수 있습니다. GNU coreutils 8.32 버전의 chmod는 심볼릭 링크의 권한을 "
       "변경하지 않으며, 자세한 내용은 info coreutils 'chmod invocation' 문서를 참조하십시오."},
  };
  std::string main = "*bg BG01\n";
  for (const char* layout : {"", "*mode 1\n"}) {
    main += layout;
    for (const Prose& p : kProse) main += p.text + "\\\n";
  }
  Start(main, std::string("WORD_WRAP:1\nMOJI_MAX_X:45\nTX2_OFS_X:60\nTX2_OFS_Y:20\nTX2_PITCH_X:12\nTX2_PITCH_Y:28\nMOJI_MAX2_X:56\nMOJI_MAX2_Y:20\n"));
  TextShaper shaper(form.Glyphs);
  shaper.SetCellWidth(24);
  auto isWordCharacter = [](char32_t c) { return !IsBreakSpace(c) && !KeepsCell(c); };
  for (const bool novel : {false, true}) {
    const int lineStart = novel ? 0 : 24, lineWidth = (novel ? 56 : 45) * 12 - lineStart;
    for (const Prose& p : kProse) {
      SCOPED_TRACE(std::string(p.language) + (novel ? ", novel layout" : ", adventure layout"));
      RunToWait();
      ASSERT_EQ(form.Banks.S(160), novel ? 1 : 0);
      std::vector<std::u32string> lines;
      std::string joined;
      for (int n = novel ? 0 : 1; n < kPageLines; ++n) {
        std::string line = Line(n);
        line.erase(std::remove(line.begin(), line.end(), '_'), line.end());
        if (line.empty()) break;
        joined += line;
        lines.push_back(Utf32(line));
      }
      EXPECT_EQ(joined, p.text) << "text was lost or doubled at a break";
      for (size_t i = 0; i < lines.size(); ++i) {
        std::u32string ink = lines[i];
        while (!ink.empty() && IsBreakSpace(ink.back())) ink.pop_back();
        // Typing rounds where each word starts: a line may end within a pixel of the margin's far side.
        EXPECT_LE(shaper.Measure(ink), lineWidth + 1) << "line " << i << " runs past the margin: " << Utf8(lines[i]);
        if (i + 1 == lines.size() || !isWordCharacter(lines[i].back()) || !isWordCharacter(lines[i + 1].front())) continue;
        // A break inside a word: the word must be longer than a line.
        size_t head = lines[i].size(), tail = 0;
        while (head > 0 && isWordCharacter(lines[i][head - 1])) --head;
        while (tail < lines[i + 1].size() && isWordCharacter(lines[i + 1][tail])) ++tail;
        const std::u32string before = lines[i].substr(head), after = lines[i + 1].substr(0, tail);
        EXPECT_GT(shaper.Measure(before + after), lineWidth) << "a word that fits a line is broken: " << Utf8(before) << "|" << Utf8(after);
      }
      form.ReleaseWait();
      host.Run(40);
    }
  }
}

}  // namespace
}  // namespace glomix::testing
