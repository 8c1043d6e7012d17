// The message window: the page buffer, placing and drawing characters, the name plate, the two
// layouts, opening, closing, fading and hiding the window, the click-wait mark and the text export.
#include "text/message_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/form1.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "platform/text_encoding.h"
#include "text/proportional_text.h"

namespace glomix {

namespace {

constexpr uint32_t kYellow = 0x00FFFF;  // names while the backlog screen is shown

// Character codes below are Shift-JIS codes or, in a UTF-8 game, Unicode scalars.
bool IsOpeningBracket(TextEncoding encoding, uint32_t code) {
  if (encoding == TextEncoding::Utf8) return code == 0x300C || code == 0xFF08 || code == 0x300E;
  return code == 0x8175 || code == 0x8169 || code == 0x8177;  // 「 （ 『
}

uint32_t FullWidthSpace(TextEncoding encoding) { return encoding == TextEncoding::Utf8 ? 0x3000 : 0x8140; }

bool HangsPastMargin(TextEncoding encoding, uint32_t code) {
  if (encoding == TextEncoding::ShiftJis) return IsNoBreakBefore(code);
  // 、。，．？！ー…」』）and the small kana, as in Shift-JIS games.
  static constexpr uint32_t kCodes[] = {0x3000, 0x3001, 0x3002, 0xFF1F, 0xFF01, 0x30FC, 0xFF5E, 0xFF09,
                                        0x300D, 0x300F, 0xFF05, 0x2026, 0x3041, 0x3043, 0x3045, 0x3047,
                                        0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3,
                                        0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE,
                                        0x30F5, 0xFF0C, 0xFF0E};
  return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// Word wrapping: the characters of a word, and the punctuation that should stay at a word's end.
// Beyond ASCII (UTF-8 games) the letters of the Latin, Greek and Cyrillic alphabets.
bool IsWordChar(uint32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'';
  return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x3FF) ||
         (c >= 0x400 && c <= 0x52F) || (c >= 0x1E00 && c <= 0x1EFF) || c == 0x2019;
}
bool IsTrailingPunctuation(TextEncoding encoding, uint32_t c) {
  if (c == '.' || c == ',' || c == '!' || c == '?' || c == ';' || c == ':' || c == ')' || c == '"') return true;
  return encoding == TextEncoding::Utf8 && (c == 0x201D || c == 0xBB || c == 0x2026);  // ” » …
}

// A Shift-JIS code of one byte above 0x7F is not a UTF-8 game's letter.
bool IsWordCharIn(TextEncoding encoding, uint32_t code) {
  return encoding == TextEncoding::Utf8 ? IsWordChar(code) : code < 0x80 && IsWordChar(code);
}

// Blends `rows` x `width` pixels of `picture` (image rows from `srcY`, coverage rows from
// `coverageY`, columns from `srcX`) over `base` at (x, y) into `out` at (ox, oy), keeping every
// access inside the three surfaces. Each row goes through MaskBlendSpan, so wholly transparent
// groups keep the base bytes exactly.
void BlendStackedArea(const Surface& base, int x, int y, const Surface& picture, int srcX, int srcY,
                      int coverageY, int width, int rows, Surface& out, int ox, int oy) {
  // The columns c in [first, last) that lie inside all three surfaces.
  const int first = std::max({0, -x, -srcX, -ox});
  const int last = std::min({width, base.width - x, picture.width - srcX, out.width - ox});
  if (last <= first) return;
  for (int r = 0; r < rows; ++r) {
    const int by = y + r, iy = srcY + r, cy = coverageY + r, oyr = oy + r;
    if (by < 0 || by >= base.height || iy < 0 || iy >= picture.height || cy < 0 ||
        cy >= picture.height || oyr < 0 || oyr >= out.height) {
      continue;
    }
    MaskBlendBytes(base.Row(by) + (x + first) * 3, picture.Row(iy) + (srcX + first) * 3,
                   picture.Row(cy) + (srcX + first) * 3, out.Row(oyr) + (ox + first) * 3, (last - first) * 3);
  }
}

}  // namespace

bool IsNoBreakBefore(uint32_t code) {
  static constexpr uint32_t kCodes[] = {
      0x8140, 0x8141, 0x8142, 0x8148, 0x8149, 0x815B, 0x8160, 0x816A, 0x8176, 0x8178, 0x8193,
      0x81F4, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC,
      0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8396};
  return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

int PageByteOfColumn(TextEncoding encoding, const uint8_t* line, int column) {
  if (encoding == TextEncoding::ShiftJis) return column;
  int at = 0;
  for (int cells = 0; cells < column && at < kPageLineBytes;) {
    if (line[at] == 0) {
      ++at, ++cells;
      continue;
    }
    const size_t available = static_cast<size_t>(kPageLineBytes - at);
    cells += CharCells(encoding, line + at, available);
    at += CharLength(encoding, line + at, available);
  }
  return at;
}

void DrawTextCells(GlyphRenderer& font, TextEncoding encoding, std::string_view text, Surface& surface, int x,
                   int y, int pitch, int colorIndex, uint32_t defaultColor) {
  if (encoding == TextEncoding::ShiftJis) {
    font.DrawTextLeft(text, x, surface, colorIndex, y, pitch, defaultColor);
    return;
  }
  font.SetTextColor(colorIndex, defaultColor);
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  int cells = 0;
  for (size_t at = 0; at < text.size() && p[at] != 0;) {
    const size_t available = text.size() - at;
    font.PrepareCodepoint(DecodeChar(encoding, p + at, available));
    font.DrawGlyph(surface, x + (cells + 1) * pitch, y);
    cells += CharCells(encoding, p + at, available);
    at += static_cast<size_t>(CharLength(encoding, p + at, available));
  }
}

void DrawTextCellsCentered(GlyphRenderer& font, TextEncoding encoding, std::string_view text, Surface& surface,
                           int x, int y, int pitch, int colorIndex, uint32_t defaultColor) {
  if (encoding == TextEncoding::ShiftJis) {
    font.DrawTextCentered(text, x, surface, colorIndex, y, pitch, defaultColor);
    return;
  }
  const int cells = static_cast<int>(CountCells(encoding, text.substr(0, std::min(text.find('\0'), text.size()))));
  DrawTextCells(font, encoding, text, surface, x - (cells * pitch) / 2, y, pitch, colorIndex, defaultColor);
}

std::string PageTextUtf8(const TextWindowState& page, bool novelLayout, TextEncoding encoding) {
  std::string out;
  for (int line = 0; line < kPageLines; ++line) {
    const char* bytes = reinterpret_cast<const char*>(page.PageText.data() + line * kPageLineBytes);
    std::string text;
    for (int i = 0; i < kPageLineBytes; ++i) {
      if (bytes[i] != 0) text.push_back(bytes[i]);  // skipped places (indents, wide spacing) are zero
    }
    if (text.empty()) continue;
    if (line == 0 && !novelLayout) out += "\xE3\x80\x90" + GameTextToUtf8(encoding, text) + "\xE3\x80\x91\n";  // 【name】
    else out += GameTextToUtf8(encoding, text) + "\n";
  }
  return out;
}

// ---- Start-up.

void TForm1::CreateTextFont() {
  // The face is looked up by a Shift-JIS name; a UTF-8 game's FONT_NAME is converted to one.
  const std::string name = !Settings.FontName.empty()                   ? Settings.FontName
                           : Config.ENCODING == TextEncoding::Utf8 ? Utf8ToSjis(Config.FONT_NAME)
                                                                   : Config.FONT_NAME;
  // Every face that draws game text takes its letters from the same faces, so a line looks alike
  // on the page, in the backlog, in readings and labels.
  using Letters = GlyphRenderer::LetterFaces;
  const Letters letters = Config.PROPORTIONAL == 1                    ? Letters::Proportional
                          : Config.ENCODING == TextEncoding::Utf8 ? Letters::NarrowForms
                                                                  : Letters::GameFace;
  Glyphs.OpenFace(name, Settings.FONTBold != 0);
  Glyphs.SetPointSize(TextPointSize());
  Glyphs.SetLetterFaces(letters);
  RubyGlyphs.OpenFace(name, false);
  RubyGlyphs.SetPixelHeight(9);
  RubyGlyphs.SetLetterFaces(letters);
  LabelGlyphs.OpenFace(name, false);
  LabelGlyphs.SetPixelHeight(16);
  LabelGlyphs.SetLetterFaces(letters);
  if (Config.PROPORTIONAL == 1) {  // the backlog measures its lines at its own size
    LogGlyphs.OpenFace(name, Settings.FONTBold != 0);
    LogGlyphs.SetPixelHeight(PixelHeightForPoints(Config.LOG_FONTSIZE > 0 ? Config.LOG_FONTSIZE : 16));
    LogGlyphs.SetLetterFaces(letters);
  }
}

int TForm1::TextPointSize() const {
  if (Settings.FONTSIZE > 0) return Settings.FONTSIZE;
  return Config.FONT_SIZE > 0 ? Config.FONT_SIZE : 22;
}

void TForm1::LoadSystemPictures() {
  TextWindowState& w = TextWindow;
  Surface gaiji;
  LoadPicture(Archives, "sys_gaiji", gaiji);
  Glyphs.SetExternalCharPicture(gaiji);
  Glyphs.RebuildCache();
  w.NamePlatePicture = Surface();
  LoadPicture(Archives, "sys_np", w.NamePlatePicture);
  w.MarkStrip = Surface();
  LoadPicture(Archives, "sys_clickw", w.MarkStrip);
  w.NamePlate.Resize(std::max(Config.NP_SZ_X, 0), std::max(Config.NP_SZ_Y, 0));
  w.ScreenWork.Resize(kStageWidth, kStageHeight);
  PrepareWindowPicture();
  QuickBar.LoadPictures(Archives);
  LoadChoicePictures();
}

void TForm1::ResetTextColours() {
  Glyphs.SetTextColor(1, DefaultTextColor());
  Glyphs.SetTextColor(0, DefaultTextColor());
}

uint32_t TForm1::DefaultTextColor() { return static_cast<uint32_t>(Banks.S(37)) & 0xFFFFFF; }

void TForm1::PrepareWindowPicture() {
  TextWindowState& w = TextWindow;
  const int width = std::max(Config.TXW_SIZE_X, 0), height = std::max(Config.TXW_SIZE_Y, 0);
  Surface loaded;
  LoadPicture(Archives, "sys_tw", loaded);
  w.WindowPicture.Resize(width, height * 2);  // a missing or smaller picture leaves black (clear)
  CopyArea(loaded, 0, 0, width, height * 2, w.WindowPicture, 0, 0);
  w.WindowTint = Surface();
  LoadPicture(Archives, "sys_tw1", w.WindowTint);
  const bool recolour = Settings.TXBG_R != Config.TXW_COLOR_R || Settings.TXBG_G != Config.TXW_COLOR_G ||
                        Settings.TXBG_B != Config.TXW_COLOR_B;
  const bool reopacity = Settings.TXBG_A != Config.TXW_ALPHA;
  // A plane of one colour blended into the image or the coverage half where "sys_tw1" says.
  auto blendPlane = [&](int top, uint8_t b, uint8_t g, uint8_t r) {
    const int columns = std::min(width, w.WindowTint.width);
    if (columns <= 0) return;
    std::vector<uint8_t> plane(static_cast<size_t>(columns) * 3);
    for (int x = 0; x < columns; ++x) plane[x * 3] = b, plane[x * 3 + 1] = g, plane[x * 3 + 2] = r;
    for (int y = 0; y < height && y < w.WindowTint.height; ++y) {
      uint8_t* row = w.WindowPicture.Row(top + y);
      MaskBlendBytes(row, plane.data(), w.WindowTint.Row(y), row, columns * 3);
    }
  };
  if (recolour) {
    blendPlane(0, static_cast<uint8_t>(Settings.TXBG_B), static_cast<uint8_t>(Settings.TXBG_G),
               static_cast<uint8_t>(Settings.TXBG_R));
  }
  if (reopacity) {
    const auto a = static_cast<uint8_t>(Settings.TXBG_A);
    blendPlane(height, a, a, a);
  }
  w.WindowImage.Resize(width, height);
  w.WindowImageValid = 0;
}

// ---- Positions and drawing of single characters.

bool TForm1::NovelLayout() { return Banks.S(160) == 1; }

void TForm1::TextPosition(int column, int line, int* x, int* y) {
  if (NovelLayout()) {
    *x = column * Config.TX2_PITCH_X + Config.TX2_OFS_X;
    *y = line * Config.TX2_PITCH_Y + Config.TX2_OFS_Y;
  } else {
    *x = column * Config.TX_PITCH_X + Config.TXW_OFS_X + Config.TX_OFS_X;
    *y = line * Config.TX_PITCH_Y + Config.TXW_OFS_Y + Config.TX_OFS_Y;
  }
  // Proportional text stands where the page's characters before it measure.
  if (Config.PROPORTIONAL == 1) *x += MeasuredLineX(line, column) - column * (NovelLayout() ? Config.TX2_PITCH_X : Config.TX_PITCH_X);
}

void TForm1::PrepareTextChar(const uint8_t* bytes, int length) {
  Glyphs.SetPointSize(TextPointSize());
  PrepareGameChar(Glyphs, bytes, length);
}

void TForm1::PrepareGameChar(GlyphRenderer& font, const uint8_t* bytes, int length) {
  if (Config.ENCODING == TextEncoding::Utf8) font.PrepareCodepoint(DecodeChar(Config.ENCODING, bytes, static_cast<size_t>(length)));
  else font.PrepareChar(bytes, static_cast<size_t>(length));
}

void TForm1::DrawGlyphOnStage(int x, int y) {
  Glyphs.DrawGlyph(StageSurface, x, y);
  // A running background animation carries the text on every frame.
  if (AnimationRunning()) DrawGlyphOnAnimationFrames(x, y);
  const Rect area = ClipRect({x, y, kGlyphCellWidth + 1, kGlyphShownRows + 1}, kStageWidth, kStageHeight);
  if (!area.Empty()) host_.Present(ShownSurface(), area);
}

// ---- The page.

void TForm1::ClearPage() {
  TextWindowState& w = TextWindow;
  if (!w.PageEmpty) ExportPageText();
  spokenPage_.clear();
  spokenSpeaker_.clear();
  State.TextColumn = 0;
  State.TextRow = 0;
  w.PageText.fill(0);
  w.PageColors.fill(0);
  w.Ruby.clear();
  w.PageEmpty = 1;
  w.WideSpacing = 0;
  w.ColorIndex = 0;
  State.CharCount = 0;
  Banks.S(38) = 0;
}

void TForm1::ExportPageText() {
  TextWindowState& w = TextWindow;
  if (!w.ExportEnabled) return;
  const std::string text = PageTextUtf8(w, NovelLayout(), Config.ENCODING);
  if (text.empty()) return;
  w.LastExportedPage = text;
  host_.CopyTextToClipboard(text);
}

void TForm1::NewPage() {
  TextWindowState& w = TextWindow;
  ClearPage();
  Banks.S(37) = static_cast<int32_t>(kWhite);
  Glyphs.SetTextColor(0, DefaultTextColor());
  if (NovelLayout()) {
    if (State.TextWindowShown) {
      ComposeWindowImage();
      CopyOverlapping(DarkenedScene, StageSurface);
      DrawQuickButtons(0);
      RedrawTextWindow();
    } else {
      CopyOverlapping(StageSurface, PreviousScreen);
      ComposeWindowImage();
      CopyOverlapping(DarkenedScene, StageSurface);
      DrawQuickButtons(0);
      if (!State.SkipActive) CrossFadeToScreen(1);
      State.TextWindowShown = 1;
    }
    host_.Present(StageSurface, StageSurface.Bounds());
    return;
  }
  if (State.TextWindowShown) {
    if (!w.WindowImageValid) ComposeWindowImage();
    CopyArea(w.WindowImage, 0, 0, w.WindowImage.width, w.WindowImage.height, StageSurface,
             Config.TXW_OFS_X, Config.TXW_OFS_Y);
    if (AnimationRunning()) PutWindowImageOnAnimationFrames();
    const Rect window = ClipRect({Config.TXW_OFS_X, Config.TXW_OFS_Y, w.WindowImage.width, w.WindowImage.height},
                                 kStageWidth, kStageHeight);
    if (!window.Empty()) host_.Present(ShownSurface(), window);
    Script.SpeakerName.clear();
    CopyArea(SceneSurface, Config.NP_OFS_X, Config.NP_OFS_Y, Config.NP_SZ_X, Config.NP_SZ_Y, StageSurface,
             Config.NP_OFS_X, Config.NP_OFS_Y);
    const Rect plate = ClipRect({Config.NP_OFS_X, Config.NP_OFS_Y, Config.NP_SZ_X, Config.NP_SZ_Y}, kStageWidth,
                                kStageHeight);
    if (!plate.Empty()) host_.Present(StageSurface, plate);
    return;
  }
  State.TextWindowShown = 1;
  RedrawTextWindow();
  host_.Present(StageSurface, StageSurface.Bounds());
}

void TForm1::PlaceChar(const uint8_t* bytes, int length) {
  TextWindowState& w = TextWindow;
  EngineState& s = State;
  const TextEncoding encoding = Config.ENCODING;
  if (length < 1 || length > (encoding == TextEncoding::Utf8 ? 4 : 2)) return;
  if (!s.TextWindowShown) NewPage();
  const bool novel = NovelLayout();
  if (!novel && s.TextColumn == 0 && s.TextRow == 0) s.TextRow = 1;
  // A Shift-JIS character is as wide as its bytes, whatever its first byte.
  const bool utf8 = encoding == TextEncoding::Utf8;
  const uint32_t code = utf8 ? DecodeChar(encoding, bytes, static_cast<size_t>(length))
                             : (length == 2 ? bytes[0] * 256u + bytes[1] : bytes[0]);
  const int cells = utf8 ? CharCells(encoding, bytes, static_cast<size_t>(length)) : length;
  // Wrap. Characters that may not begin a line hang past the margin by up to two places.
  // A game without a line length never wraps (every character would otherwise start a line).
  const int limit = novel ? Config.MOJI_MAX2_X : Config.MOJI_MAX_X;
  auto wrapLine = [&] {
    s.TextColumn = 0;
    s.TextRow += 1;
    FinishBacklogLine();
    Banks.S(38) = 1;
  };
  const bool proportional = Config.PROPORTIONAL == 1;  // measured widths instead of places
  const bool wordWrap = Config.WORD_WRAP == 1 && limit > 0 && !proportional;
  const int lineStart = novel ? 0 : 2;  // where a wrapped line's text begins
  if (wordWrap && IsWordCharIn(encoding, code) && !AfterWordChar()) {
    // A word that would cross the margin starts the next line, when it fits a line at all.
    const int step = (w.WideSpacing && !novel) ? 3 : 1;
    const int need = (cells + WordCellsAhead()) * step;
    if (s.TextColumn > lineStart && s.TextColumn + need > limit && need <= limit - lineStart) wrapLine();
  }
  if (proportional && ProportionalWrapDue(bytes, length)) wrapLine();
  if (limit > 0 && !proportional && s.TextColumn >= limit) {
    const bool hangs = cells == 2 && HangsPastMargin(encoding, code);
    if (!hangs || s.TextColumn > limit + 2) wrapLine();
  }
  if (!novel) {
    if (s.TextColumn == 0 && s.TextRow != 0 && !IsOpeningBracket(encoding, code)) s.TextColumn = 2;
    if (s.TextColumn == 2 && Banks.S(38) == 1 && code == FullWidthSpace(encoding)) return;  // no space after a wrap
  }
  // With word wrapping a half-width space does not begin a wrapped line either.
  if ((wordWrap || proportional) && code == ' ' && s.TextColumn == lineStart && Banks.S(38) == 1) return;
  // Store the character and its colour; text past the page's 20 lines or past what a line keeps
  // is drawn but not kept (a whole character or nothing).
  const int lineByte = s.TextRow >= 0 && s.TextRow < kPageLines && s.TextColumn >= 0
                           ? PageByteOfColumn(encoding, w.PageText.data() + s.TextRow * kPageLineBytes, s.TextColumn)
                           : -1;
  if (lineByte >= 0 && lineByte + length <= PageLineCapacity(encoding)) {
    const int at = s.TextRow * kPageLineBytes + lineByte;
    for (int i = 0; i < length; ++i) {
      w.PageText[at + i] = bytes[i];
      w.PageColors[at + i] = static_cast<uint8_t>(w.ColorIndex);
    }
  }
  PrepareTextChar(bytes, length);
  w.PageEmpty = 0;
  int x = 0, y = 0;
  TextPosition(s.TextColumn, s.TextRow, &x, &y);
  DrawGlyphOnStage(x, y);
  s.CharCount += 1;
  s.TextColumn += (w.WideSpacing && !novel) ? 3 : cells;
}

// Whether the page's character just left of the cursor belongs to a word.
bool TForm1::AfterWordChar() {
  const EngineState& s = State;
  if (s.TextColumn <= 0 || s.TextRow < 0 || s.TextRow >= kPageLines || s.TextColumn > kPagePlaces) return false;
  const uint8_t* line = TextWindow.PageText.data() + s.TextRow * kPageLineBytes;
  if (Config.ENCODING == TextEncoding::ShiftJis) return IsWordCharIn(Config.ENCODING, line[s.TextColumn - 1]);
  // The character whose cells end at the cursor; an empty place is no letter.
  int at = 0, cells = 0;
  while (at < kPageLineBytes) {
    const size_t available = static_cast<size_t>(kPageLineBytes - at);
    const int width = line[at] == 0 ? 1 : CharCells(Config.ENCODING, line + at, available);
    const int length = line[at] == 0 ? 1 : CharLength(Config.ENCODING, line + at, available);
    if (cells + width >= s.TextColumn) {
      return cells + width == s.TextColumn && line[at] != 0 && IsWordChar(DecodeChar(Config.ENCODING, line + at, available));
    }
    cells += width;
    at += length;
  }
  return false;
}

// How many places the rest of the word being typed takes after the current character, with the
// punctuation that closes it: the rest of a name substitution first, then the rest of the line.
int TForm1::WordCellsAhead() {
  const TextEncoding encoding = Config.ENCODING;
  int count = 0;
  bool inWord = true;
  // False where the word and its punctuation end.
  auto take = [&](std::string_view text, size_t at) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data()) + at;
    const uint32_t code = DecodeChar(encoding, p, text.size() - at);
    const bool word = inWord && IsWordCharIn(encoding, code);
    inWord = word;
    if (!word && !IsTrailingPunctuation(encoding, code)) return false;
    count += CharCells(encoding, p, text.size() - at);
    return true;
  };
  const ScriptState& sc = Script;
  for (size_t i = sc.SubstPos; i < sc.SubstText.size(); i += static_cast<size_t>(CharLength(encoding, sc.SubstText, i))) {
    if (!take(sc.SubstText, i)) return count;
  }
  const std::string_view rest(sc.LineBuffer.data(), strnlen(sc.LineBuffer.data(), kLineBufferSize));
  for (size_t i = static_cast<size_t>(std::max(sc.LinePos, 0)); i < rest.size();
       i += static_cast<size_t>(CharLength(encoding, rest, i))) {
    if (!take(rest, i)) return count;
  }
  return count;
}

void TForm1::PlaceRuby(const std::string& reading) {
  EngineState& s = State;
  const bool novel = NovelLayout();
  if (!novel && s.TextColumn == 0 && s.TextRow == 0) s.TextRow = 1;
  const int limit = novel ? Config.MOJI_MAX2_X : Config.MOJI_MAX_X;
  PageRuby ruby{s.TextColumn, s.TextRow, reading};
  if (ruby.column == 0) {
    ruby.column = 2;
  } else if (ruby.column == limit) {
    ruby.column = 2;
    ruby.line += 1;
  }
  TextWindow.Ruby.push_back(ruby);
  DrawRuby(ruby);
}

void TForm1::DrawRuby(const PageRuby& ruby) {
  int x = 0, y = 0;
  TextPosition(ruby.column, ruby.line, &x, &y);
  x += 3;
  y -= 7;
  RubyGlyphs.SetTextColor(0, kWhite);
  const auto* p = reinterpret_cast<const uint8_t*>(ruby.reading.data());
  const size_t size = ruby.reading.size();
  size_t i = 0;
  int left = x;
  const TextEncoding encoding = Config.ENCODING;
  while (i < size) {
    int length = 0;
    if (encoding == TextEncoding::Utf8) length = CharLength(encoding, p + i, size - i);
    else CharacterCode(p + i, size - i, &length);
    if (length == 0) break;
    PrepareGameChar(RubyGlyphs, p + i, length);
    // The ruby face is 9 pixels high; its cell starts two rows above the text.
    RubyGlyphs.DrawGlyphPlain(StageSurface, x, y - 2);
    x += CharCells(encoding, p + i, static_cast<size_t>(length)) == 2 ? 9 : 5;
    i += static_cast<size_t>(length);
  }
  const Rect area = ClipRect({left, y - 2, x - left + 2, 14}, kStageWidth, kStageHeight);
  if (!area.Empty()) host_.Present(StageSurface, area);
}

void TForm1::SetTextColor(int index) {
  TextWindow.ColorIndex = index;
  Glyphs.SetTextColor(index, DefaultTextColor());
}

void TForm1::SetWideSpacing(bool on) { TextWindow.WideSpacing = on ? 1 : 0; }

// ---- The name plate.

void TForm1::ShowSpeaker(const std::string& name) {
  TextWindowState& w = TextWindow;
  std::fill(w.PageText.begin(), w.PageText.begin() + kPageLineBytes, 0);
  const size_t room = PageLineCapacity(Config.ENCODING) - 1;
  const std::string kept = Config.ENCODING == TextEncoding::Utf8 ? CutAtCharBoundary(Config.ENCODING, name, room)
                                                                 : name.substr(0, room);
  std::memcpy(w.PageText.data(), kept.data(), kept.size());
  DrawNamePlate(name);
}

void TForm1::DrawNamePlate(const std::string& name) {
  TextWindowState& w = TextWindow;
  uint32_t color = kWhite;
  for (int i = 1; i < kSpeakerCount; ++i) {
    if (Config.NAME[i].Defined && Config.NAME[i].Name == name) {
      color = Config.NAME[i].Color;
      break;
    }
  }
  // Names of earlier pages (the page review) are yellow.
  if (State.BacklogOpen || State.ScreenMode == Screen::PageReview) color = kYellow;
  Banks.S(37) = static_cast<int32_t>(color);
  Glyphs.SetTextColor(0, DefaultTextColor());
  Surface& plate = w.NamePlate;
  if (plate.width == 0 || plate.height == 0) return;
  CopyArea(SceneSurface, Config.NP_OFS_X, Config.NP_OFS_Y, plate.width, plate.height, plate, 0, 0);
  if (w.NamePlatePicture.width > 0) DrawStackedSprite(plate, 0, 0, w.NamePlatePicture);
  Glyphs.SetPointSize(TextPointSize());
  if (Config.PROPORTIONAL == 1) {
    // The name stands as a line of the page would: its first character one pitch in.
    Shaper.SetCellWidth(2 * Config.TX_PITCH_X);
    Glyphs.SetTextColor(0, DefaultTextColor());
    DrawProportionalLine(Glyphs, Shaper, Config.ENCODING, name, plate, 32 + Config.TX_PITCH_X, 6, true);
  } else {
    DrawTextCells(Glyphs, Config.ENCODING, name, plate, 32, 6, Config.TX_PITCH_X, 0, DefaultTextColor());
  }
  CopyArea(plate, 0, 0, plate.width, plate.height, StageSurface, Config.NP_OFS_X, Config.NP_OFS_Y);
  const Rect area = ClipRect({Config.NP_OFS_X, Config.NP_OFS_Y, plate.width, plate.height}, kStageWidth, kStageHeight);
  if (!area.Empty()) host_.Present(StageSurface, area);
}

// ---- Redrawing.

void TForm1::RedrawPage() {
  TextWindowState& w = TextWindow;
  if (w.PageEmpty) return;
  const bool novel = NovelLayout();
  int firstLine = 0;
  // Measured lines may take one line more than cells would: every line the page holds is drawn.
  int lines = Config.PROPORTIONAL == 1 ? kPageLines : std::min(novel ? Config.MOJI_MAX2_Y : Config.MOJI_MAX_Y, kPageLines);
  if (!novel) {
    const std::string name(reinterpret_cast<const char*>(w.PageText.data()),
                           strnlen(reinterpret_cast<const char*>(w.PageText.data()), kPageLineBytes));
    DrawNamePlate(name);  // the plate stands even without a speaker
    firstLine = 1;
  }
  // Places of a line (a Shift-JIS line's bytes).
  const int width = Config.PROPORTIONAL == 1 ? kPagePlaces
                                              : std::min((novel ? Config.MOJI_MAX2_X : Config.MOJI_MAX_X) + 2, kPagePlaces);
  int lastColor = 0;
  Glyphs.SetPointSize(TextPointSize());
  Glyphs.SetTextColor(0, DefaultTextColor());
  for (int line = firstLine; line < lines; ++line) {
    const uint8_t* text = w.PageText.data() + line * kPageLineBytes;
    const uint8_t* colors = w.PageColors.data() + line * kPageLineBytes;
    if (Config.ENCODING == TextEncoding::Utf8) {
      RedrawUtf8Line(line, width, &lastColor);
      continue;
    }
    for (int i = 0; i < width;) {
      if (text[i] == 0) {
        ++i;
        continue;
      }
      const int length = (text[i] >= 0x80 && !IsHalfWidthKana(text[i]) && i + 1 < kPagePlaces) ? 2 : 1;
      if (colors[i] != lastColor) {
        lastColor = colors[i];
        Glyphs.SetTextColor(lastColor, DefaultTextColor());
      }
      Glyphs.PrepareChar(text + i, static_cast<size_t>(length));
      int x = 0, y = 0;
      TextPosition(i, line, &x, &y);
      DrawGlyphOnStage(x, y);
      i += length;
    }
  }
  // The page review draws an earlier page, whose readings are not kept.
  if (State.ScreenMode != Screen::PageReview) {
    for (const PageRuby& ruby : w.Ruby) DrawRuby(ruby);
  }
  Glyphs.SetTextColor(w.ColorIndex, DefaultTextColor());
}

// A UTF-8 page line: its characters in order, a zero byte for each empty place.
void TForm1::RedrawUtf8Line(int line, int width, int* lastColor) {
  const uint8_t* text = TextWindow.PageText.data() + line * kPageLineBytes;
  const uint8_t* colors = TextWindow.PageColors.data() + line * kPageLineBytes;
  for (int at = 0, column = 0; at < kPageLineBytes && column < width;) {
    if (text[at] == 0) {
      ++at, ++column;
      continue;
    }
    const size_t available = static_cast<size_t>(kPageLineBytes - at);
    if (colors[at] != *lastColor) {
      *lastColor = colors[at];
      Glyphs.SetTextColor(*lastColor, DefaultTextColor());
    }
    Glyphs.PrepareCodepoint(DecodeChar(TextEncoding::Utf8, text + at, available));
    int x = 0, y = 0;
    TextPosition(column, line, &x, &y);
    DrawGlyphOnStage(x, y);
    column += CharCells(TextEncoding::Utf8, text + at, available);
    at += CharLength(TextEncoding::Utf8, text + at, available);
  }
}

void TForm1::InvalidateWindowImage() { TextWindow.WindowImageValid = 0; }

void TForm1::ComposeWindowImage() {
  TextWindowState& w = TextWindow;
  if (w.WindowImageValid && !AnimationRunning()) {
    w.WindowImage = w.WindowImageCache;
    return;
  }
  if (NovelLayout()) {
    ScaleFrame(SceneSurface, DarkenedScene, 255 - std::clamp(Settings.TXBG_A2, 0, 255));
    // The bar stands on the darkened scene where the window would be.
    QuickBar.SaveBackgrounds(DarkenedScene, Config.TXW_OFS_X, Config.TXW_OFS_Y);
    return;
  }
  const int height = w.WindowPicture.height / 2;
  w.WindowImage.Resize(w.WindowPicture.width, height);
  BlendStackedArea(SceneSurface, Config.TXW_OFS_X, Config.TXW_OFS_Y, w.WindowPicture, 0, 0, height,
                   w.WindowPicture.width, height, w.WindowImage, 0, 0);
  // The window image keeps the quick buttons: what lies under them is saved first.
  QuickBar.SaveBackgrounds(w.WindowImage, 0, 0);
  w.WindowImageCache = w.WindowImage;
  w.WindowImageValid = 1;
  DrawQuickButtons(2);
  if (AnimationRunning()) ComposeAnimationWindowImages();
}

void TForm1::RedrawTextWindow() {
  TextWindowState& w = TextWindow;
  if (State.TextWindowShown) {
    if (NovelLayout()) {
      CopyOverlapping(DarkenedScene, StageSurface);
    } else {
      if (!w.WindowImageValid) ComposeWindowImage();
      CopyArea(w.WindowImage, 0, 0, w.WindowImage.width, w.WindowImage.height, StageSurface,
               Config.TXW_OFS_X, Config.TXW_OFS_Y);
      if (AnimationRunning()) PutWindowImageOnAnimationFrames();
    }
    DrawQuickButtons(0);
    RedrawPage();
  }
  // While the map is in use the day stands in the corner of the stage, window or not.
  if (State.ScreenMode == Screen::Play && Banks.S(4) != 0 && !NovelLayout()) DrawDayPicture();
}

// ---- Layouts, opening and closing.

void TForm1::SetNovelLayout(bool on) {
  InvalidateWindowImage();
  Banks.S(37) = static_cast<int32_t>(kWhite);
  Glyphs.SetTextColor(0, DefaultTextColor());
  if (!on) return;
  ComposeWindowImage();
  CopyOverlapping(State.TextWindowShown ? DarkenedScene : SceneSurface, StageSurface);
  RedrawTextWindow();
}

// Fades the window from `from` to `to` over 320 ms: 8 levels per 10 ms slot, whatever the frame
// rate; a click ends it at once.
void TForm1::FadeWindow(const Surface& from, const Surface& to) {
  Surface& work = TextWindow.ScreenWork;
  work.Resize(kStageWidth, kStageHeight);
  State.EffectRunning = 1;
  State.EffectInterrupt = 0;
  const uint32_t start = host_.Now();
  int level = 0;
  while (level < 256) {
    CrossFadeFrame(to, from, level, work);
    host_.Present(work, work.Bounds());
    if (State.EffectInterrupt != 0) break;
    const uint32_t slots = (host_.Now() - start) / 10;
    WaitUntil(start + (slots + 1) * 10);
    level = static_cast<int>(((host_.Now() - start) / 10) * 8);
  }
  State.EffectRunning = 0;
  State.EffectInterrupt = 0;
}

void TForm1::OpenTextWindow() {
  if (State.TextWindowShown) return;
  Surface before = StageSurface;
  State.TextWindowShown = 1;
  CopyOverlapping(NovelLayout() ? DarkenedScene : SceneSurface, StageSurface);
  ComposeWindowImage();
  RedrawTextWindow();
  if (!State.SkipActive) FadeWindow(before, StageSurface);
  host_.Present(StageSurface, StageSurface.Bounds());
  TextWindow.PageEmpty = 1;
}

void TForm1::CloseTextWindow() {
  State.TextColumn = 0;
  State.TextRow = 0;
  TextWindow.WideSpacing = 0;
  TextWindow.ColorIndex = 0;
  if (!State.TextWindowShown) return;
  // The frames of a running background animation lose the window too.
  if (AnimationRunning()) RestoreAnimationUnderWindow();
  if (!State.SkipActive) FadeWindow(StageSurface, SceneSurface);
  host_.Present(SceneSurface, SceneSurface.Bounds());
  CopyOverlapping(SceneSurface, StageSurface);
  State.TextWindowShown = 0;
  if (!TextWindow.PageEmpty) ExportPageText();
  TextWindow.PageEmpty = 1;
}

// ---- The click-wait mark.

void TForm1::AnimateClickMark() {
  TextWindowState& w = TextWindow;
  EraseClickMark();
  w.MarkCounter += 1;
  const int frames = std::max(Config.CLICK_WAIT_PAT, 1);
  const int timing = std::clamp(Config.CLICK_WAIT_TIMING, 0, 31);
  const int frame = static_cast<int>((w.MarkCounter >> timing) % static_cast<uint32_t>(frames));
  if (NovelLayout()) {
    TextPosition(State.TextColumn, State.TextRow, &w.MarkX, &w.MarkY);  // after the line's end
  } else {
    w.MarkX = Config.CLICK_WAIT_OFS_X;
    w.MarkY = Config.CLICK_WAIT_OFS_Y;
  }
  const int width = Config.CLICK_WAIT_SIZE_X, height = Config.CLICK_WAIT_SIZE_Y;
  if (width <= 0 || height <= 0 || w.MarkStrip.width == 0) return;
  // The mark is put together beside the stage and shown; the stage itself never holds it.
  CopyArea(StageSurface, w.MarkX, w.MarkY, width, height, w.ScreenWork, w.MarkX, w.MarkY);
  BlendStackedArea(StageSurface, w.MarkX, w.MarkY, w.MarkStrip, frame * width, 0, height, width, height,
                   w.ScreenWork, w.MarkX, w.MarkY);
  const Rect area = ClipRect({w.MarkX, w.MarkY, width, height}, kStageWidth, kStageHeight);
  if (!area.Empty()) host_.Present(w.ScreenWork, area);
  w.MarkDrawn = 1;
}

void TForm1::EraseClickMark() {
  TextWindowState& w = TextWindow;
  if (!w.MarkDrawn) return;
  w.MarkDrawn = 0;
  // The whole mark, not only its first 24 x 24 pixels.
  const Rect area = ClipRect({w.MarkX, w.MarkY, std::max(Config.CLICK_WAIT_SIZE_X, 24),
                              std::max(Config.CLICK_WAIT_SIZE_Y, 24)}, kStageWidth, kStageHeight);
  if (!area.Empty()) host_.Present(StageSurface, area);
}

// ---- Hiding the window.

void TForm1::HideTextWindow() {
  if (Banks.S(28) == 0) return;
  TextWindow.HideSnapshot = StageSurface;
  host_.Present(SceneSurface, SceneSurface.Bounds());
  State.ScreenMode = Screen::TextHidden;
}

void TForm1::RestoreTextWindow() {
  TextWindowState& w = TextWindow;
  if (w.HideSnapshot.width > 0) host_.Present(w.HideSnapshot, w.HideSnapshot.Bounds());
  w.HideSnapshot = Surface();
  State.ScreenMode = Screen::Play;
  DrawQuickButtons();
}

}  // namespace glomix
