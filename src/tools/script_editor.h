#pragma once
// The script editor: the source of the running script from the authors' script folder, opened at
// the line the game stands on. The author edits it, finds pictures by name (thumbnails, bust-up
// trims), builds background and sprite command lines from clicked pictures and embeds them, and
// saves through the edit log. Saving packs the source into gz_data2.gmz beside the game with
// gmz's own code, so the game plays the edit at once: the script is reloaded at the same line.
// "10行前からスタート" sends the game ten lines back. The game stands still while it is open.
//
// The rules live here; a host shows them (the Qt window, or the headless runner's `dev edit`,
// `dev save` and `dev restart-back`). The memo's text is UTF-8; picture names are Shift-JIS, as
// the archives hold them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/archive.h"
#include "gfx/surface.h"
#include "script/script_image.h"
#include "tools/edit_log.h"

namespace glomix {

class TForm1;

// The script position of each source line, one entry for every line of the image: gmz turns
// source line i into line i of the script entry.
std::vector<int32_t> LinePositions(ImageView image);
// The first line whose position is at least `position`, or the line count when none is.
int LineAtPosition(const std::vector<int32_t>& positions, int32_t position);

// The kind of change a typed line makes (the edit log's check boxes): 1 picture, 2 command,
// 4 variable, 8 text, 16 branch, 32 other; 0 for an empty line.
int EditCategoryOf(std::string_view line);

// One saved picture search, stored as a line of 13 comma-separated fields: the name, the eight
// match words, the second word, the combination, trim start and trim size.
struct PictureSearch {
  enum Combination { And = 0, Or = 1, Not = 2 };
  static constexpr int kWords = 8;
  static constexpr int kTrimStartMin = 0, kTrimStartMax = 300, kTrimStartDefault = 50;
  static constexpr int kTrimSizeMin = 100, kTrimSizeMax = 600, kTrimSizeDefault = 200;
  std::string name;
  std::array<std::string, kWords> words;
  std::string word2;
  int combination = And;
  int trimStart = kTrimStartDefault;
  int trimSize = kTrimSizeDefault;

  std::string ToLine() const;
  // Missing fields keep their defaults; numbers are clamped to their controls' ranges.
  static PictureSearch FromLine(std::string_view line);
};

// Picture names (each list in index order, the lists in the order given) that match: a name
// holding `word1` matches with an empty `word2`, else by the combination (AND: it also holds
// word2; OR: always; NOT: it does not hold word2); a name without word1 matches only for OR when
// it holds word2. Words compare upper-cased. Each list stops once more than 60 names have
// matched, but is still entered, so at most 64 come back.
inline constexpr int kThumbnailsShown = 60;
std::vector<std::string> MatchPictureNames(const std::vector<const std::vector<std::string>*>& lists,
                                           std::string_view word1, std::string_view word2, int combination);

// The thumbnail grid of `Image1` (960 x 300) for n results.
struct ThumbnailGrid {
  int columns, rows, cellWidth, cellHeight;
};
ThumbnailGrid GridFor(int results);

// The part of a picture a thumbnail shows: the left half of a sprite picture that carries its
// mask on the right (TACHI_TYPE 1), and with trimming the bust-up window: height `trimSize`,
// width trimSize * 1.333, centred, starting `trimStart` rows down. The window may reach past the
// picture; drawing leaves that part empty.
Rect ThumbnailSource(int pictureWidth, int pictureHeight, bool maskOnRight, bool trim, int trimStart,
                     int trimSize);
// Draws `area` of `picture` scaled into `cell` of `target`; what lies outside the picture or the
// target is not drawn.
void DrawScaled(const Surface& picture, const Rect& area, Surface& target, const Rect& cell);

class TForm3 {
 public:
  // Where a clicked picture goes (the radio buttons of "立ち指定").
  enum Placement { One = 9, Left = 10, Right = 11, ThreeLeft = 12, ThreeMiddle = 13, ThreeRight = 14, Bg = 15 };
  static constexpr int kImage1Width = 960, kImage1Height = 300;
  static constexpr int kImage2Width = 289, kImage2Height = 225;
  static constexpr int kFontSizeMin = 8, kFontSizeMax = 36, kFontSizeDefault = 12;
  static constexpr int kSavedSearchesMax = 100;  // "DBG_FILTER00" to "DBG_FILTER99"
  static constexpr int kRestartLinesBack = 10;

  explicit TForm3(TForm1& form);

  // Opens the editor on the running script, `tag` being the game's ReadPos: loads the source
  // and the tools' settings, finds the line the game stands on and fills the placement fields
  // from what the stage commands remember. False, with the editor closed, when the script folder
  // holds no source of the running script's name.
  bool FormShow(int32_t tag);
  bool IsOpen() const { return open_; }
  // The game's position, handed in and out; the engine jumps there on closing when it changed.
  int32_t Tag() const { return tag_; }

  // The source.
  int CurrentSourceIndex() const { return sourceIndex_; }
  const std::vector<int32_t>& SourceLinePositions() const { return linePositions_; }
  const std::vector<std::string>& Memo1() const { return lines_; }
  // The source line the game stands on (0-based), and the first line shown, which puts it near
  // the top.
  int CurrentLine() const { return LineAtPosition(linePositions_, tag_); }
  int TopLine() const { return std::max(0, CurrentLine() - 4); }
  bool Modified() const { return modified_; }
  int EditedLine() const { return editedLine_; }  // 1-based; 0 before an edit
  int EditCategoryBits() const { return categoryBits_; }
  // The memo's text changed by the author, the caret standing on `caretLine` (0-based).
  void Memo1Change(std::vector<std::string> lines, int caretLine);
  // Puts `text` as line `line` (1-based; one past the last line appends), as typing it would.
  // False, changing nothing, for a line outside the text.
  bool EditLine(int line, std::string text);
  // The last reason something was not done (an unknown source, a refused save, a failed pack).
  const std::string& Problem() const { return problem_; }

  // Picture search. `Words` are Edit1-Edit8, `Edit18` the second word, `RadioGroup1` the
  // combination, `CSpinEdit1`/`CSpinEdit2` trim start and size.
  PictureSearch Search;
  int SelectedWord = 0;  // which of RadioButton1-8 is chosen
  // A click on RadioButton1-8 (k 0..7) takes that word; "検索" (Button6) the chosen one.
  void RadioButtonClick(int k);
  void Button6Click() { RunSearch(SelectedWord); }
  // Told while the thumbnails load: `done` of `total` pictures, and done == total at the end
  // (the window's progress bar shows it meanwhile).
  std::function<void(int done, int total)> ThumbnailProgress;
  const std::vector<std::string>& Results() const { return results_; }
  const ThumbnailGrid& Grid() const { return grid_; }
  const Surface& Image1() const { return image1_; }  // the thumbnails
  const Surface& Image2() const { return image2_; }  // the preview

  // The thumbnail grid: the pointer's last place picks the cell; a left click puts the picture
  // in the chosen placement, a right or middle press shows it in the preview until released.
  void Image1MouseMove(int x, int y);
  void Image1MouseDown(MouseButton button);
  void Image1MouseUp();
  int HoveredResult() const { return hovered_; }  // -1 outside the results

  // Saved searches: `ListBox1` their names. "→" (Button1) stores the controls as `Edit9`,
  // replacing a search of that name; "Del" (Button7) removes one; a double click loads one.
  std::string Edit9;
  const std::vector<std::string>& ListBox1() const { return searchNames_; }
  void Button1Click();
  void Button7Click(int row);
  void ListBox1DblClick(int row);

  // Placement: the chosen radio button, the name fields and the command line they build.
  Placement SelectedPlacement = Bg;
  std::string Edit11, Edit12, Edit13, Edit14, Edit15, Edit16, Edit19;  // Shift-JIS picture names
  std::string Edit17;  // the command line, Shift-JIS
  void PlacementClick(Placement placement);  // rebuilds Edit17 from the fields alone
  // "埋め込み": Edit17 goes in before the caret's line; without a caret line (-1) it replaces the
  // line of the last background or sprite command.
  void Button5Click(int caretLine);

  std::string Edit10;  // the script folder
  int FontSize = kFontSizeDefault;  // CSpinEdit3
  int WinTop = -1, WinLeft = -1;    // the window's place; -1 until it was stored

  // "保存": when the text was modified, the edit log saves it; a saved source is packed into
  // gz_data2.gmz and the running script reloads at the same line of text, wherever lines were
  // inserted or deleted. A text whose script would be larger than the game can load is refused
  // before anything is written. The editor closes once the source is saved; an edit the log did
  // not save stays. Nothing happens without a modification.
  void Button2Click();
  // "10行前からスタート": the game goes on ten lines (or `linesBack`) before the line it stands
  // on, the first line at the most; then the editor closes.
  void Button3Click(int linesBack = kRestartLinesBack);
  // "閉じる" (also the window's border): stores the saved searches, the folder, the font size
  // and the window's place, then closes.
  void Button4Click();

  // The edit log dialog that "保存" shows.
  TForm7& EditLog() { return editLog_; }

 private:
  bool FindSource(const std::string& entry);
  void LoadSettings();
  void RunSearch(int word);
  void DrawThumbnails(bool trim);
  void DrawPreview();
  void ShowPictureInPreview(const std::string& name);
  void PlacePicture(const std::string& name);
  void SetEdited(int line, int bits);
  bool PackAndReload();

  TForm1& form_;
  TForm7 editLog_;
  bool open_ = false;
  int32_t tag_ = 0;
  int sourceIndex_ = -1;
  bool utf8_ = false;      // the source is UTF-8 text
  bool keepUtf8_ = false;  // and packed as it is (a UTF-8 game), not converted to Shift-JIS
  std::vector<int32_t> linePositions_;
  std::vector<std::string> lines_;
  std::vector<std::string> openedLines_;  // the source as opened: where the game stands in it
  bool modified_ = false;
  int editedLine_ = 0;
  int categoryBits_ = 0;
  std::string problem_;
  std::vector<std::string> filterList_, searchNames_;
  std::vector<std::string> results_;
  ThumbnailGrid grid_ = GridFor(0);
  Surface image1_{kImage1Width, kImage1Height};
  Surface image2_{kImage2Width, kImage2Height};
  int hovered_ = -1;
};

}  // namespace glomix
