/*
 * The script editor dialog: it finds the source file behind the running script, reads its lines,
 * takes edits and builds "@bg"/"@spr" lines from a picture search shown as thumbnails. It saves
 * through the edit log dialog (TForm7), then repacks the source into the patch archive and reloads
 * the script. `tag_` carries the game's byte position in the script image in and out.
 * `linePositions_` maps that position to a line, and `openedLines_` keeps the text as opened so
 * the line can be found again after the save. FormShow must succeed before any other handler acts;
 * Button2Click, Button3Click and Button4Click each end the showing.
 */
#include "tools/script_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/form1.h"
#include "gfx/picture.h"
#include "platform/text_encoding.h"
#include "script_patch.h"
#include "script/script_state.h"
#include "tools/developer_settings.h"
#include "tools/line_matching.h"
#include "tools/script_selector.h"

namespace glomix {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFontSizeSetting = "EDIT_FONTSIZE";
constexpr const char* kWinTopSetting = "WinTop";
constexpr const char* kWinLeftSetting = "WinLeft";

// One developer-store key per saved search slot, with the slot number in two digits: k = 3 gives
// "DBG_FILTER03".
std::string FilterKey(int k) {
  char key[16];
  std::snprintf(key, sizeof key, "DBG_FILTER%02d", k);
  return key;
}

// Only the bytes 'a'..'z' change; every byte of a UTF-8 multibyte character is 0x80 or above and
// stays as it is.
std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// std::stoi skips leading spaces and stops at the first non-digit, so "12abc" gives 12. Empty,
// non-numeric or out-of-range text throws, and the caller's fallback is used instead.
int ToInt(const std::string& text, int fallback) {
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return fallback;
  }
}

// There is always at least one field: "" gives {""}, "a,,b" gives {"a", "", "b"}, and a trailing
// comma gives a trailing empty field.
std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string_view::npos; start = comma + 1)
    fields.emplace_back(text.substr(start, comma - start));
  fields.emplace_back(text.substr(start));
  return fields;
}

// A field of a saved search cannot hold the separator.
std::string WithoutCommas(std::string text) {
  // Commas become spaces, so a field read back by FromLine never splits.
  std::replace(text.begin(), text.end(), ',', ' ');
  return text;
}

// The thumbnail grid's background; a cell whose picture fails to load stays this grey.
constexpr uint8_t kGrey = 0x80;

// How the source is packed: a UTF-8 source of a Shift-JIS game converted, one of a UTF-8 game kept.
gmz::PackSource PackingOf(const fs::path& source, bool utf8, bool keepUtf8) {
  // A Shift-JIS source (utf8 false) sets neither option; a UTF-8 source sets exactly one of the
  // two.
  gmz::PackSource packing{source, {}};
  packing.options.utf8Script = utf8 && !keepUtf8;
  packing.options.keepUtf8Script = keepUtf8;
  return packing;
}

}  // namespace

// Each line of the loaded script image ends in a NUL, and each position is the start offset of a
// line. "ab\0c\0" (size 5) gives {0, 3}: the NUL at the very end starts no line. A last line
// without a NUL runs to the end of the image. An empty image gives no positions.
std::vector<int32_t> LinePositions(ImageView image) {
  std::vector<int32_t> positions;
  for (int32_t at = 0; at < image.size;) {
    positions.push_back(at);
    const auto* nul = static_cast<const uint8_t*>(std::memchr(image.bytes + at, 0, image.size - at));
    if (!nul) break;
    at = static_cast<int32_t>(nul - image.bytes) + 1;
  }
  return positions;
}

// lower_bound returns the first line starting at or after `position`. A line's start offset gives
// that line; a position inside a line gives the next one. With {0, 3}, position 3 gives 1 and
// position 9 gives 2, one past the last line.
int LineAtPosition(const std::vector<int32_t>& positions, int32_t position) {
  return static_cast<int>(std::lower_bound(positions.begin(), positions.end(), position) - positions.begin());
}

// The result is one category bit (1 << k, in CategoryCaption's order) for the line's first
// character. "@bg town" becomes "@BG TOWN", rest "BG TOWN" gives 1; "@if" gives 16; "!" gives 4;
// ";" gives 32; plain text gives 8; an empty line gives 0. Uppercasing first lets lower-case
// commands match.
int EditCategoryOf(std::string_view line) {
  if (line.empty()) return 0;
  const std::string upper = UpperAscii(std::string(line));
  const std::string_view rest = std::string_view(upper).substr(1);
  switch (upper[0]) {
    case '!': return 4;
    case '*':
    case '@':
      if (rest.starts_with("SPR") || rest.starts_with("GR") || rest.starts_with("BG")) return 1;
      if (rest.starts_with("IF")) return 16;
      return 2;
    case ';': return 32;
    case '{':
    case '}': return 16;
    default: return 8;
  }
}

// The fields are the name, the words, word2, then the three numbers. FromLine expects this order
// and reads word2 from field 9 and the numbers from fields 10 to 12.
std::string PictureSearch::ToLine() const {
  std::string line = WithoutCommas(name);
  for (const std::string& word : words) line += "," + WithoutCommas(word);
  line += "," + WithoutCommas(word2) + "," + std::to_string(combination) + "," + std::to_string(trimStart) + "," +
          std::to_string(trimSize);
  return line;
}

// Missing fields read as empty text. A number that does not parse takes its default, and every
// number is clamped into its range, so a hand-edited setting cannot give an out-of-range search.
PictureSearch PictureSearch::FromLine(std::string_view line) {
  const std::vector<std::string> fields = SplitFields(line);
  auto field = [&](size_t k) { return k < fields.size() ? fields[k] : std::string(); };
  PictureSearch s;
  s.name = field(0);
  for (int k = 0; k < kWords; ++k) s.words[k] = field(1 + k);
  s.word2 = field(9);
  s.combination = std::clamp(ToInt(field(10), And), static_cast<int>(And), static_cast<int>(Not));
  s.trimStart = std::clamp(ToInt(field(11), kTrimStartDefault), kTrimStartMin, kTrimStartMax);
  s.trimSize = std::clamp(ToInt(field(12), kTrimSizeDefault), kTrimSizeMin, kTrimSizeMax);
  return s;
}

// An empty word1 finds nothing. With word2 empty, word1 alone decides. Otherwise Or takes either
// word, And needs both, and Not takes word1 without word2.
std::vector<std::string> MatchPictureNames(const std::vector<const std::vector<std::string>*>& lists,
                                           std::string_view word1, std::string_view word2, int combination) {
  std::vector<std::string> matched;
  if (word1.empty()) return matched;
  for (const std::vector<std::string>* names : lists) {
    for (const std::string& name : *names) {
      const bool has2 = !word2.empty() && ContainsAtCharacter(name, word2);
      bool match;
      if (ContainsAtCharacter(name, word1)) {
        match = word2.empty() || combination == PictureSearch::Or ||
                (combination == PictureSearch::And ? has2 : !has2);
      } else {
        match = combination == PictureSearch::Or && has2;
      }
      if (match) matched.push_back(name);
      if (static_cast<int>(matched.size()) > kThumbnailsShown) break;
    }
  }
  return matched;
}

// Each grid is {columns, rows, cell width, cell height}, and all four cover 960 × 300 pixels. Nine
// results, for example, take the 8 × 3 grid of 120 × 100 cells.
ThumbnailGrid GridFor(int results) {
  if (results <= 8) return {5, 2, 192, 150};
  if (results <= 24) return {8, 3, 120, 100};
  if (results <= 40) return {10, 4, 96, 75};
  return {12, 5, 80, 60};
}

// When the mask sits on the right, only the left half is the picture. A trimmed area is h tall and
// h × 1.333 wide, centred across the area, with its top at trimStart. Width 800 with mask gives
// area.w 400; trimSize 150 gives a width of 199 from x = 100.
Rect ThumbnailSource(int pictureWidth, int pictureHeight, bool maskOnRight, bool trim, int trimStart,
                     int trimSize) {
  Rect area{0, 0, maskOnRight ? pictureWidth / 2 : pictureWidth, pictureHeight};
  if (!trim) return area;
  const int h = std::clamp(trimSize, PictureSearch::kTrimSizeMin, PictureSearch::kTrimSizeMax);
  const double wide = h * 1.333;
  return {static_cast<int>(area.w / 2 - wide * 0.5),
          std::clamp(trimStart, PictureSearch::kTrimStartMin, PictureSearch::kTrimStartMax), static_cast<int>(wide),
          h};
}

void DrawScaled(const Surface& picture, const Rect& area, Surface& target, const Rect& cell) {
  if (area.Empty() || cell.Empty()) return;
  for (int ty = std::max(0, -cell.y); ty < cell.h && cell.y + ty < target.height; ++ty) {
    const int64_t sy = area.y + static_cast<int64_t>(ty) * area.h / cell.h;
    if (sy < 0 || sy >= picture.height) continue;
    const uint8_t* from = picture.Row(static_cast<int>(sy));
    uint8_t* to = target.Row(cell.y + ty);
    for (int tx = std::max(0, -cell.x); tx < cell.w && cell.x + tx < target.width; ++tx) {
      const int64_t sx = area.x + static_cast<int64_t>(tx) * area.w / cell.w;
      if (sx < 0 || sx >= picture.width) continue;
      std::memcpy(to + (cell.x + tx) * 3, from + sx * 3, 3);
    }
  }
}

// The edit log dialog reads the host's local time for each entry; the login name is read once,
// here.
TForm3::TForm3(TForm1& form) : form_(form), editLog_([&form] { return form.host().LocalDateTime(); }, LoginName()) {}

// Returns false, with `problem_` set, when the running script has no editable source; the dialog
// is then not shown. FindSource must run first, because it sets the source index and encoding that
// the read below uses.
bool TForm3::FormShow(int32_t tag) {
  const ScriptSources& sources = form_.Sources;
  tag_ = tag;
  problem_.clear();
  if (!FindSource(form_.Script.LoadedScriptName)) {
    open_ = false;
    return false;
  }
  open_ = true;
  modified_ = false;
  editedLine_ = 0;
  categoryBits_ = 0;
  Edit10 = sources.ScriptSourceFolder.string();
  LoadSettings();

  // `openedLines_` stays as opened, so PackAndReload can match the saved text against it.
  lines_ = openedLines_ = ReadSourceLines(sources.ScriptSourcePaths[sourceIndex_], utf8_);
  linePositions_ = LinePositions(form_.MainImage());

  const StageState& stage = form_.Stage;
  Edit19 = stage.EditorBgName;
  Edit11 = Edit12 = Edit13 = Edit14 = Edit15 = Edit16 = "";
  // Layout 1 puts the whole sprite spec into one field, 2 splits it into two fields and 3 into
  // three; any other layout selects the background.
  const std::vector<std::string> sprites = SplitFields(stage.EditorSpriteSpec);
  auto spriteAt = [&](size_t k) { return k < sprites.size() ? sprites[k] : std::string(); };
  switch (stage.EditorSpriteLayout) {
    case 1: Edit11 = stage.EditorSpriteSpec, SelectedPlacement = One; break;
    case 2: Edit12 = spriteAt(0), Edit13 = spriteAt(1), SelectedPlacement = Left; break;
    case 3: Edit14 = spriteAt(0), Edit15 = spriteAt(1), Edit16 = spriteAt(2), SelectedPlacement = ThreeLeft; break;
    default: SelectedPlacement = Bg; break;
  }
  DrawPreview();
  return true;
}

// The source of the running script is the file `gmz build` packs for its entry, found by the
// folder's manifest: another file of the same name elsewhere in the folder (an old copy) is not
// it. A script the manifest does not name is the folder's first source of that name, kept in the
// game's encoding. The tools edit nothing that lies outside the folder.
bool TForm3::FindSource(const std::string& entry) {
  const ScriptSources& sources = form_.Sources;
  gmz::BuildPlan plan;
  gmz::PackSource packed;
  std::string ignored;
  // The manifest path is taken only when the build plan reads and it names a source for this
  // entry; otherwise the lookup is by name.
  if (gmz::PlanBuild(sources.ScriptSourceFolder, &plan, &ignored) && gmz::ScriptSourceForEntry(plan, entry, &packed)) {
    sourceIndex_ = sources.IndexOfFile(packed.file);
    if (sourceIndex_ < 0) {
      problem_ = packed.file.string() + " はスクリプトフォルダの外にあるため編集しません。";
      return false;
    }
  } else {
    sourceIndex_ = sources.IndexOf(SjisToUtf8(entry));
    if (sourceIndex_ < 0) {
      problem_ = "スクリプトフォルダに " + SjisToUtf8(entry) + ".S がありません。";
      return false;
    }
    // Without a manifest entry, the source is kept UTF-8 only when the game itself runs in UTF-8.
    packed.options.keepUtf8Script = form_.Config.ENCODING == TextEncoding::Utf8;
  }
  // `utf8_`: the file on disk is UTF-8 (converted on packing, or kept). `keepUtf8_`: the archive
  // keeps it UTF-8 as well.
  utf8_ = packed.options.utf8Script || packed.options.keepUtf8Script;
  keepUtf8_ = packed.options.keepUtf8Script;
  return true;
}

void TForm3::LoadSettings() {
  const SettingsStore& store = form_.DeveloperStore;
  // -1 stands for "no stored place"; Button4Click writes back only non-negative values.
  WinTop = store.ReadInteger(kWinTopSetting, -1);
  WinLeft = store.ReadInteger(kWinLeftSetting, -1);
  filterList_.clear();
  searchNames_.clear();
  // Reading stops at the first empty slot, so saved searches are contiguous from slot 0;
  // Button4Click keeps them that way.
  for (int k = 0; k < kSavedSearchesMax; ++k) {
    const std::string line = store.ReadString(FilterKey(k), "");
    if (line.empty()) break;
    filterList_.push_back(line);
    searchNames_.push_back(PictureSearch::FromLine(line).name);
  }
  FontSize = std::clamp(store.ReadInteger(kFontSizeSetting, kFontSizeDefault), kFontSizeMin, kFontSizeMax);
}

// `line` is 0-based and the edit log's line is 1-based. Bits are OR-ed, so the kinds of change add
// up over the whole showing.
void TForm3::SetEdited(int line, int bits) {
  modified_ = true;
  editedLine_ = line + 1;
  categoryBits_ |= bits;
}

// The category comes from the caret line's new text.
void TForm3::Memo1Change(std::vector<std::string> lines, int caretLine) {
  lines_ = std::move(lines);
  modified_ = true;
  if (caretLine >= 0 && caretLine < static_cast<int>(lines_.size()))
    SetEdited(caretLine, EditCategoryOf(lines_[caretLine]));
}

bool TForm3::EditLine(int line, std::string text) {
  if (line < 1 || line > static_cast<int>(lines_.size()) + 1) return false;
  std::vector<std::string> lines = lines_;
  if (line > static_cast<int>(lines.size())) lines.emplace_back();
  lines[line - 1] = std::move(text);
  Memo1Change(std::move(lines), line - 1);
  return true;
}

// ---- Picture search.

void TForm3::RadioButtonClick(int k) {
  SelectedWord = std::clamp(k, 0, PictureSearch::kWords - 1);
  RunSearch(SelectedWord);
}

void TForm3::RunSearch(int word) {
  // A word Shift-JIS cannot hold is in no picture name.
  std::string word1, word2;
  if (!Utf8ToSjisExact(Search.words[word], &word1)) word1.assign(1, '\x01');
  if (!Utf8ToSjisExact(Search.word2, &word2)) word2.assign(1, '\x01');
  word1 = UpperCaseSjis(word1);
  word2 = UpperCaseSjis(word2);
  if (word1.empty()) return;
  // A leading '#' asks for trimmed thumbnails and is not part of the word. "#" alone leaves word1
  // empty, and MatchPictureNames then finds nothing.
  const bool trim = word1[0] == '#';
  if (trim) word1.erase(0, 1);
  const ArchiveSet& archives = form_.Archives;
  results_ = MatchPictureNames({&archives.Gjp.Names, &archives.Gra[0].Names, &archives.Gra[1].Names, &archives.Gra[2].Names},
                               word1, word2, Search.combination);
  grid_ = GridFor(static_cast<int>(results_.size()));
  hovered_ = -1;
  DrawThumbnails(trim);
}

void TForm3::DrawThumbnails(bool trim) {
  image1_.Fill(kGrey, kGrey, kGrey);
  // At most kThumbnailsShown results are drawn, however many matched.
  const int shown = std::min<int>(static_cast<int>(results_.size()), kThumbnailsShown);
  Surface picture;
  for (int k = 0; k < shown; ++k) {
    if (ThumbnailProgress) ThumbnailProgress(k, shown);
    if (!LoadPicture(form_.Archives, results_[k], picture)) continue;  // an empty cell
    // TACHI_TYPE 1 marks pictures whose mask is on the right half.
    const Rect area = ThumbnailSource(picture.width, picture.height, form_.Config.TACHI_TYPE == 1, trim,
                                      Search.trimStart, Search.trimSize);
    // Cells fill row by row: k = 13 in a grid of 12 columns of 80 × 60 lands at column 1, row 1,
    // pixel (80, 60).
    const Rect cell{k % grid_.columns * grid_.cellWidth, k / grid_.columns * grid_.cellHeight, grid_.cellWidth,
                    grid_.cellHeight};
    DrawScaled(picture, area, image1_, cell);
  }
  if (ThumbnailProgress) ThumbnailProgress(shown, shown);
}

// The preview shows the scene of the placement fields' background and the sprite set they
// build, composed as the stage composes it (the game's own stage is left as it is).
void TForm3::DrawPreview() {
  Surface scene;
  form_.ComposeSceneApart(Edit19, form_.Stage.EditorSpriteSpec, scene);
  image2_.Fill(0, 0, 0);
  DrawScaled(scene, scene.Bounds(), image2_, image2_.Bounds());
}

void TForm3::ShowPictureInPreview(const std::string& name) {
  image2_.Fill(0, 0, 0);
  Surface picture;
  if (name.empty() || !LoadPicture(form_.Archives, name, picture)) return;
  DrawScaled(picture, picture.Bounds(), image2_, image2_.Bounds());
}

void TForm3::Image1MouseMove(int x, int y) {
  const int shown = std::min<int>(static_cast<int>(results_.size()), kThumbnailsShown);
  hovered_ = -1;
  if (x < 0 || y < 0 || x >= grid_.columns * grid_.cellWidth || y >= grid_.rows * grid_.cellHeight) return;
  // The inverse of DrawThumbnails' cell placement; a cell past the last thumbnail hovers nothing.
  const int k = x / grid_.cellWidth + y / grid_.cellHeight * grid_.columns;
  if (k < shown) hovered_ = k;
}

// The left button places the picture; any other button shows it whole until the button is
// released.
void TForm3::Image1MouseDown(MouseButton button) {
  if (hovered_ < 0) return;
  if (button == MouseButton::Left) {
    PlacePicture(results_[hovered_]);
  } else {
    ShowPictureInPreview(results_[hovered_]);
  }
}

void TForm3::Image1MouseUp() { DrawPreview(); }

// The background slot sets the stage's background name and emits "@bg". A sprite slot rebuilds the
// comma-separated spec with the picture in that slot: Left with name "A" and Edit13 "B" gives
// "@spr A,B".
void TForm3::PlacePicture(const std::string& name) {
  StageState& stage = form_.Stage;
  std::string sprites;
  switch (SelectedPlacement) {
    case Bg:
      Edit19 = name;
      stage.EditorBgName = name;
      Edit17 = "@bg " + name;
      DrawPreview();
      return;
    case One: Edit11 = sprites = name; break;
    case Left: Edit12 = name, sprites = name + "," + Edit13; break;
    case Right: Edit13 = name, sprites = Edit12 + "," + name; break;
    case ThreeLeft: Edit14 = name, sprites = name + "," + Edit15 + "," + Edit16; break;
    case ThreeMiddle: Edit15 = name, sprites = Edit14 + "," + name + "," + Edit16; break;
    case ThreeRight: Edit16 = name, sprites = Edit14 + "," + Edit15 + "," + name; break;
  }
  stage.EditorSpriteSpec = sprites;
  Edit17 = "@spr " + sprites;
  DrawPreview();
}

// Rebuilds the command line from the fields alone; the stage is not touched.
void TForm3::PlacementClick(Placement placement) {
  SelectedPlacement = placement;
  switch (placement) {
    case Bg: Edit17 = "@bg " + Edit19; break;
    case One: Edit17 = "@spr " + Edit11; break;
    case Left:
    case Right: Edit17 = "@spr " + Edit12 + "," + Edit13; break;
    default: Edit17 = "@spr " + Edit14 + "," + Edit15 + "," + Edit16; break;
  }
}

// Edit17 is Shift-JIS and the editor's lines are UTF-8. With a caret line, the command is inserted
// there and the caret's line moves down. Without one, it replaces the line holding the stage's
// recorded background or sprite position, or is appended past the end.
void TForm3::Button5Click(int caretLine) {
  const std::string line = SjisToUtf8(Edit17);
  const int count = static_cast<int>(lines_.size());
  if (caretLine >= 0 && caretLine < count) {
    lines_.insert(lines_.begin() + caretLine, line);
    SetEdited(caretLine, 1);
    return;
  }
  const StageState& stage = form_.Stage;
  const int target =
      LineAtPosition(linePositions_, SelectedPlacement == Bg ? stage.EditorBgLine : stage.EditorSpriteLine);
  if (target < count) {
    lines_[target] = line;
  } else {
    lines_.push_back(line);
  }
  SetEdited(std::min(target, count), 1);
}

// ---- Saved searches.

void TForm3::Button1Click() {
  PictureSearch search = Search;
  search.name = Edit9;
  const std::string line = search.ToLine();
  // The name is read back through FromLine so it matches names loaded from settings: Edit9 "a,b"
  // is stored and compared as "a b".
  const std::string name = PictureSearch::FromLine(line).name;
  const auto at = std::find(searchNames_.begin(), searchNames_.end(), name);
  if (at != searchNames_.end()) {
    filterList_[at - searchNames_.begin()] = line;
  } else if (static_cast<int>(filterList_.size()) < kSavedSearchesMax) {
    filterList_.push_back(line);
    searchNames_.push_back(name);
  } else {
    problem_ = "保存できる検索は " + std::to_string(kSavedSearchesMax) + " 件までです。";
  }
}

void TForm3::Button7Click(int row) {
  if (row < 0 || row >= static_cast<int>(filterList_.size())) return;
  filterList_.erase(filterList_.begin() + row);
  searchNames_.erase(searchNames_.begin() + row);
}

void TForm3::ListBox1DblClick(int row) {
  if (row < 0 || row >= static_cast<int>(filterList_.size())) return;
  Search = PictureSearch::FromLine(filterList_[row]);
  Edit9 = Search.name;
}

// ---- Saving, restarting, closing.

void TForm3::Button2Click() {
  // Without a change there is nothing to save.
  if (!open_ || !modified_) return;
  problem_.clear();
  // A UTF-8 source of a Shift-JIS game is packed in Shift-JIS: text the archive cannot hold is
  // refused before the source is written (a Shift-JIS source is refused by the edit log itself;
  // a UTF-8 game keeps any text).
  std::string sjis;
  // This check runs only for a UTF-8 source that is packed as Shift-JIS.
  for (size_t i = 0; utf8_ && !keepUtf8_ && i < lines_.size(); ++i) {
    if (!Utf8ToSjisExact(lines_[i], &sjis)) {
      problem_ = std::to_string(i + 1) + " 行目に Shift-JIS で保存できない文字があります。保存しませんでした。";
      return;
    }
  }
  const ScriptSources& sources = form_.Sources;
  EditedSource source;
  source.lines = lines_;
  source.EditedLine = editedLine_;
  source.EditCategoryBits = categoryBits_;
  source.name = sources.ScriptSourceNames[sourceIndex_];
  source.path = sources.ScriptSourcePaths[sourceIndex_];
  source.folder = sources.ScriptSourceFolder;
  source.utf8 = utf8_;
  // Converts the bytes about to be written just as packing will, and refuses a conversion failure
  // or an entry larger than the game's script buffer.
  source.acceptBytes = [packing = PackingOf(source.path, utf8_, keepUtf8_)](std::string_view bytes,
                                                                          std::string* problem) {
    gmz::Bytes entry;
    if (!gmz::ScriptSourceToEntry(packing, bytes, &entry, problem)) return false;
    if (entry.size() <= static_cast<size_t>(kScriptBufferSize)) return true;
    *problem = "保存するとスクリプトが " + std::to_string(entry.size()) + " バイトになり、ゲームが読み込める " +
               std::to_string(kScriptBufferSize) + " バイトを超えます。保存しませんでした。";
    return false;
  };
  editLog_.FormShow(std::move(source));
  form_.host().ShowEditLog(editLog_);
  // A dialog the host left open is closed as cancelled.
  if (editLog_.IsOpen()) editLog_.Button2Click();
  // An edit the log did not save (cancelled, or refused with its reason) stays in the editor:
  // closing now would lose it.
  if (!editLog_.SourceSaved()) return;
  // The editor closes only after repacking, whether or not packing succeeded; a packing error is
  // left in `problem_`.
  PackAndReload();
  open_ = false;
}

// The saved source goes into gz_data2.gmz, and the script reloads from it at the line of text the
// game stood on: lines inserted, deleted or changed above it move the line, and it goes on at the
// new text of a line that was changed (the lines after one deleted).
bool TForm3::PackAndReload() {
  const ScriptSources& sources = form_.Sources;
  const fs::path& path = sources.ScriptSourcePaths[sourceIndex_];
  std::string error;
  // When packing fails, the archive index is still reread and the script reloaded, and the line
  // number is kept without remapping.
  const bool packed = gmz::PackScriptPatch(form_.GameFolder(), PackingOf(path, utf8_, keepUtf8_), &error);
  if (!packed) problem_ = error;
  ReadArchiveIndexFile(form_.GamePath(gmz::kScriptPatchArchive), ArchiveLayout::A, &form_.Archives.Data2);
  // The image line index of the old position serves directly as a line of the opened source text.
  int line = LineAtPosition(linePositions_, tag_);
  if (packed)
    line = LineAfterEdit(MatchUnchangedLines(openedLines_, ReadSourceLines(path, utf8_)),
                         static_cast<int>(openedLines_.size()), line);
  form_.LoadScript(Utf8ToSjis(sources.ScriptSourceNames[sourceIndex_]), 1);
  linePositions_ = LinePositions(form_.MainImage());
  // Converts back to a byte position; a line past the new end maps to the script's end.
  tag_ = line < static_cast<int>(linePositions_.size()) ? linePositions_[line] : form_.Script.ScriptSize;
  return packed;
}

void TForm3::Button3Click(int linesBack) {
  if (!open_) return;
  const int back = LineAtPosition(linePositions_, tag_) - std::max(0, linesBack);
  tag_ = back > 0 && back < static_cast<int>(linePositions_.size()) ? linePositions_[back] : 0;
  open_ = false;
}

// Saved searches are written to slots 0..n-1, and leftover higher slots are deleted so reading
// still stops after the last one. A changed script folder is stored and rescanned, which may ask
// for a folder.
void TForm3::Button4Click() {
  if (!open_) return;
  SettingsStore& store = form_.DeveloperStore;
  for (int k = 0; k < kSavedSearchesMax; ++k) {
    if (k < static_cast<int>(filterList_.size())) {
      store.WriteSetting(FilterKey(k), filterList_[k]);
    } else if (store.ReadText(FilterKey(k))) {
      store.DeleteSetting(FilterKey(k));
    }
  }
  ScriptSources& sources = form_.Sources;
  if (fs::path(Edit10) != sources.ScriptSourceFolder) {
    sources.ScriptSourceFolder = Edit10;
    store.WriteSetting(kScriptFolderSetting, Edit10);
    form_.ScanScriptFolder();
  }
  store.WriteSetting(kFontSizeSetting, std::clamp(FontSize, kFontSizeMin, kFontSizeMax));
  if (WinTop >= 0) store.WriteSetting(kWinTopSetting, WinTop);
  if (WinLeft >= 0) store.WriteSetting(kWinLeftSetting, WinLeft);
  open_ = false;
}

}  // namespace glomix
