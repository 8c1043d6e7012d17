#pragma once
// Anti-aliased glyphs with a soft shadow, blended onto 24-bit surfaces.
//
// A character becomes pixels in two steps: PrepareGlyph (a Shift-JIS code) or PrepareCodepoint
// (any Unicode character) turns it into a 32 x 36 coverage mask and a blurred shadow mask (from the
// cache where possible), and DrawGlyph blends the shadow in black one pixel right and down, then
// the glyph in the current text colour. Glyphs come from FreeType; the face is found by name
// through fontconfig, falling back to a Japanese Gothic. A character that face lacks is drawn from
// the first installed upright face that has it (fontconfig's sorted list of faces). Latin, Greek and
// Cyrillic letters may come from another face than the game's when it draws them unfit for where
// they stand (see LetterFaces).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"
#include "text/char_encoding.h"

struct FT_FaceRec_;  // FreeType's face, handed to the shaper

namespace glomix {

constexpr int kGlyphCellWidth = 32;
constexpr int kGlyphCellRows = 72;        // only rows 0..35 are ever shown
constexpr int kGlyphShownRows = 36;
constexpr int kGlyphCellBytes = kGlyphCellWidth * kGlyphCellRows;  // 2304
constexpr int kGlyphCacheCapacity = 1000;
constexpr int kFallbackFacesOpen = 8;  // fallback faces kept open at once
constexpr uint32_t kExternalCharCode = 0x9B95;  // drawn from the "sys_gaiji" picture

// 0x00BBGGRR: red in the low byte.
constexpr uint32_t kWhite = 0xFFFFFF;
uint32_t TextColorTableEntry(int index);  // index & 7; entry 0 is white

// Pixel height of a face at `points` on a 96 dpi screen: points * 96 / 72, rounded; at most
// kLargestPixelHeight (a glyph's cell shows 36 rows of it), and 0 for no size.
constexpr int kLargestPixelHeight = 1024;
int PixelHeightForPoints(int points);
// The coverage byte of an 8-bit glyph value on the 0..64 scale: 0 stays 0, else min(3v + 90, 255).
uint8_t CoverageFromGray64(int v);
// FreeType's 0..255 coverage brought to the 0..64 scale of the outline bitmaps.
int Gray64FromCoverage(uint8_t coverage);

// The code of the character at `p` (one or two bytes): lead bytes 0x81-0x9F and 0xE0-0xFC begin a
// two-byte character. `length` receives 1 or 2 (0 when a lead byte has no trail byte).
uint32_t CharacterCode(const uint8_t* p, size_t available, int* length);
// Half-width katakana and their punctuation: one byte each, though they lie above 0x80.
inline bool IsHalfWidthKana(uint8_t b) { return b >= 0xA1 && b <= 0xDF; }

class GlyphRenderer {
 public:
  GlyphRenderer();
  ~GlyphRenderer();
  GlyphRenderer(const GlyphRenderer&) = delete;
  GlyphRenderer& operator=(const GlyphRenderer&) = delete;

  // Finds the face: `nameSjis` through fontconfig, else `fallbackFamily` (a family that stands in
  // for the asked-for style, such as a Mincho), else the Japanese Gothic we install, else any face
  // that has kana and kanji. False when no usable face exists (glyphs then draw nothing).
  bool OpenFace(std::string_view nameSjis, bool bold, const char* fallbackFamily = nullptr);
  const std::string& FaceFile() const { return faceFile_; }
  const std::string& FaceFamily() const { return faceFamily_; }

  // The point size used by the next rasterisation (re-applied before each one).
  void SetPointSize(int points);
  int PointSize() const { return points_; }
  // A character height in pixels instead of points (small captions such as ruby).
  void SetPixelHeight(int pixels);
  int Ascent() const { return ascent_; }  // in pixels, at the current size
  int PixelHeight() const { return pixelHeight_; }

  // The external character's picture: the blue bytes of the top-left 24 x 24 pixels.
  void SetExternalCharPicture(const Surface& gaiji);
  // Empties the cache and pre-renders the external character, kana, digits and punctuation.
  void RebuildCache();
  int CacheCount() const { return static_cast<int>(cacheCodes_.size()); }
  bool IsCached(uint32_t code) const;
  bool IsCodepointCached(char32_t codepoint) const;

  // Makes the masks describe `code`. A code that cannot be rasterised leaves both masks empty.
  void PrepareGlyph(uint32_t code);
  // PrepareGlyph of the character at `p` (two bytes when the first is a lead byte).
  void PrepareChar(const uint8_t* p, size_t available);
  // Makes the masks describe a Unicode character; empty when no installed face has it.
  void PrepareCodepoint(char32_t codepoint);
  // The Unicode character of a Shift-JIS code; 0 when it has none.
  char32_t UnicodeOf(uint32_t code);

  // Which face draws the letters of Latin, Greek and Cyrillic. Changing it empties the cache.
  enum class LetterFaces : uint8_t {
    // Every character the game's face has comes from it: a Shift-JIS game's letters fill the cells
    // they take.
    GameFace,
    // Letters take one place (a UTF-8 game's): those the game's face has only as full-width forms
    // (Japanese faces draw Greek and Cyrillic a whole em wide, and the IPA faces their Greek
    // slanted) come from the face with proportional forms of the script that proportional text
    // takes them from, so every path draws them alike.
    NarrowForms,
    // Proportional text (`PROPORTIONAL:1`): besides, letters the game's face draws at one width for
    // all (a monospaced face such as IPAGothic) come from its proportional sibling (IPAPGothic:
    // the family's name with "P" put in, or with "Mono" left out), else from the first sorted face
    // with proportional forms of the script.
    Proportional,
  };
  void SetLetterFaces(LetterFaces faces);
  LetterFaces Letters() const { return letterFaces_; }

  // Faces by number: 0 is the game's face, n > 0 the n-th entry of fontconfig's sorted list of
  // faces (stable while the face stays open). FaceFor gives the face that draws `codepoint` and
  // its glyph index there; -1 when no face has it.
  int FaceFor(char32_t codepoint, uint32_t* glyphIndex);
  // The face set to the current pixel size; null when it cannot be opened.
  FT_FaceRec_* FaceAtCurrentSize(int face);
  // Makes the masks describe glyph `glyphIndex` of face `face` (a shaped glyph), its origin at
  // the cell's left edge and the baseline where every other glyph has it.
  void PrepareFaceGlyph(int face, uint32_t glyphIndex);

  // The colour of the colour pass: index 0 is `defaultColor`, others the table entry index & 7.
  void SetTextColor(int index, uint32_t defaultColor);
  uint32_t CurrentColor() const { return lastColor_; }

  // Blends the current masks onto `surface` with the cell's top-left corner at (x, y): the shadow
  // one pixel right in black, then the glyph in the current colour. Rows stop at the first row
  // outside the surface; columns outside it are left alone.
  void DrawGlyph(Surface& surface, int x, int y) const;
  // The colour pass alone, without the shadow.
  void DrawGlyphPlain(Surface& surface, int x, int y) const;
  // Width in pixels of the last prepared character's ink plus one pixel; 0 when empty.
  int InkWidth() const;

  // Whole strings. The pitch is per byte and the first character stands one pitch right of x.
  void DrawTextLeft(std::string_view sjis, int x, Surface& surface, int colorIndex, int y,
                    int pitch, uint32_t defaultColor);
  void DrawTextCentered(std::string_view sjis, int x, Surface& surface, int colorIndex, int y,
                        int pitch, uint32_t defaultColor);
  void DrawTextCenteredPitch(std::string_view sjis, int x, int pitch, Surface& surface,
                             int colorIndex, int y, uint32_t defaultColor);

  // One line in one colour at any pixel height, without shadow, cache or cell (notices across
  // the stage, titles, credits): the top of the line at y, the first character at x, each
  // character from the face FaceFor gives it. `encoding` is the text's: the game's for game text,
  // Shift-JIS for the engine's own captions. Returns the line's width in pixels; a null surface
  // only measures.
  int DrawLine(std::string_view text, int pixelHeight, Surface* surface, int x, int y, uint32_t color,
               TextEncoding encoding = TextEncoding::ShiftJis);

  // The masks of the last prepared character: 32 x 36 bytes each, row-major.
  const std::array<uint8_t, kGlyphCellWidth * kGlyphShownRows>& GlyphMask() const { return glyphMask_; }
  const std::array<uint8_t, kGlyphCellWidth * kGlyphShownRows>& ShadowMask() const { return shadowMask_; }

 private:
  struct FreeTypeState;
  bool Rasterise(int face, uint32_t glyphIndex, std::array<uint8_t, kGlyphCellBytes>& cell);
  void ApplyPixelSize();
  // The masks of the glyph cached under `key`, rasterised and cached first when it is not.
  void PrepareCached(uint64_t key, int face, uint32_t glyphIndex);
  void MasksFromCell(const std::array<uint8_t, kGlyphCellBytes>& cell);
  void DrawString(std::string_view sjis, Surface& surface, int colorIndex, int y,
                  uint32_t defaultColor, int x0, int pitch);

  std::unique_ptr<FreeTypeState> ft_;
  std::string faceFile_, faceFamily_;
  bool bold_ = false;
  LetterFaces letterFaces_ = LetterFaces::GameFace;
  int points_ = 22;
  int fixedPixels_ = 0;  // set by SetPixelHeight: overrides the point size
  int appliedPixels_ = 0;
  int pixelHeight_ = 29;
  int ascent_ = 0;

  std::vector<uint64_t> cacheCodes_;  // keys: see GlyphKey in the .cpp
  std::vector<std::array<uint8_t, kGlyphCellBytes>> cacheCells_;
  std::array<uint8_t, 24 * 24> gaiji_{};

  std::array<uint8_t, kGlyphCellWidth * kGlyphShownRows> glyphMask_{};
  std::array<uint8_t, kGlyphCellWidth * kGlyphShownRows> shadowMask_{};
  uint32_t lastColor_ = 0xFFFFFFFF;  // nothing applied yet
  std::array<uint8_t, kGlyphCellWidth * 3> colorRow_{};
};

}  // namespace glomix
