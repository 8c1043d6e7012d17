#include "text/glyph_renderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "gfx/pixel_routines.h"
#include "platform/text_encoding.h"

namespace glomix {

namespace {

// The Japanese Gothic that scripts/install-deps.sh installs; used when the asked-for face is not
// there, so that kana and kanji always have glyphs.
constexpr const char* kFallbackFamilies[] = {"IPAGothic", "IPAPGothic"};

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The codes pre-rendered by every rebuild: kana, full-width digits, brackets and punctuation.
std::vector<uint32_t> PrerenderedCodes() {
  std::vector<uint32_t> codes;
  for (uint32_t c = 0x829F; c <= 0x82F1; ++c) codes.push_back(c);
  for (uint32_t c = 0x8340; c <= 0x8396; ++c) codes.push_back(c);
  for (uint32_t c = 0x824F; c <= 0x8258; ++c) codes.push_back(c);
  for (uint32_t c : {0x8140u, 0x8175u, 0x8176u, 0x8169u, 0x816Au, 0x8163u, 0x8142u, 0x8141u, 0x8145u,
                     0x8149u, 0x8148u, 0x93FAu, 0x8177u, 0x8178u}) {
    codes.push_back(c);
  }
  return codes;
}

bool HasKanaAndKanji(FcPattern* pattern) {
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &chars) != FcResultMatch || !chars) return false;
  return FcCharSetHasChar(chars, 0x3042) && FcCharSetHasChar(chars, 0x30A2) &&
         FcCharSetHasChar(chars, 0x6F22) && FcCharSetHasChar(chars, 0x65E5);
}

bool SameName(const char* a, const std::string& b) {
  const size_t n = std::strlen(a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// The best match of fontconfig for `family`; when `exact` it must carry that family name.
// Either way it must have kana and kanji.
bool MatchFace(const std::string& family, bool exact, std::string* file, int* index,
               std::string* foundFamily) {
  FcPattern* pattern = FcPatternCreate();
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (family.empty()) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  bool ok = HasKanaAndKanji(match);
  if (ok && exact) {
    ok = false;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      if (SameName(reinterpret_cast<const char*>(name), family)) ok = true;
    }
  }
  FcChar8* path = nullptr;
  if (ok && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    *file = reinterpret_cast<const char*>(path);
    int i = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &i);
    *index = i;
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
      *foundFamily = reinterpret_cast<const char*>(name);
    }
  } else {
    ok = false;
  }
  FcPatternDestroy(match);
  return ok;
}

// The scripts whose letters proportional text takes at their advances.
enum class LetterScript : uint8_t { None, Latin, Greek, Cyrillic };

LetterScript ScriptOfLetter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
      (c >= 0x1E00 && c <= 0x1EFF)) {
    return LetterScript::Latin;
  }
  if ((c >= 0x370 && c <= 0x3FF) || (c >= 0x1F00 && c <= 0x1FFF)) return LetterScript::Greek;
  if (c >= 0x400 && c <= 0x52F) return LetterScript::Cyrillic;
  return LetterScript::None;
}

// Letters of the script a face's forms are told by: a small "o", narrow in every proportional face
// and a whole em wide where the face draws the script in full-width cells; and a narrow and a wide
// letter, as wide as each other only in a face that draws every letter at one width.
struct ProbeLetters {
  char32_t o, narrow, wide;
};
ProbeLetters ProbesOf(LetterScript script) {
  switch (script) {
    case LetterScript::Greek: return {0x3BF, 0x3B9, 0x3C9};     // ο ι ω
    case LetterScript::Cyrillic: return {0x43E, 0x433, 0x448};  // о г ш
    default: return {U'o', U'i', U'W'};
  }
}

// How a face draws the letters of a script.
enum class LetterForms : uint8_t { Missing, FullWidth, OneWidth, Proportional };

// Whether `sibling` names the proportional face of the family `family` names: the same name with
// "P" put in (IPAGothic, IPAPGothic) or with "Mono" left out (Noto Sans Mono CJK JP, Noto Sans CJK
// JP), letter case aside.
bool IsProportionalSiblingName(std::string_view family, std::string_view sibling) {
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  size_t prefix = 0;
  while (prefix < family.size() && prefix < sibling.size() && same(family[prefix], sibling[prefix])) ++prefix;
  size_t suffix = 0;
  const size_t shorter = std::min(family.size(), sibling.size());
  while (suffix < shorter - prefix && same(family[family.size() - 1 - suffix], sibling[sibling.size() - 1 - suffix])) {
    ++suffix;
  }
  auto middle = [&](std::string_view name) {
    std::string_view m = name.substr(prefix, name.size() - prefix - suffix);
    while (!m.empty() && m.front() == ' ') m.remove_prefix(1);
    while (!m.empty() && m.back() == ' ') m.remove_suffix(1);
    return m;
  };
  auto is = [&](std::string_view m, std::string_view word) {
    return m.size() == word.size() && std::equal(m.begin(), m.end(), word.begin(), same);
  };
  const std::string_view added = middle(sibling), removed = middle(family);
  return (removed.empty() && is(added, "P")) || (added.empty() && is(removed, "Mono"));
}

// Whether a face of fontconfig's stands upright (not italic or oblique).
bool IsUpright(FcPattern* pattern) {
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
  return slant == FC_SLANT_ROMAN;
}

bool IsRegularWeight(FcPattern* pattern) {
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
  return weight >= FC_WEIGHT_BOOK && weight <= FC_WEIGHT_MEDIUM;
}

}  // namespace

uint32_t TextColorTableEntry(int index) {
  static constexpr uint32_t kTable[8] = {
      0xFFFFFF,                  // 0: white (index 0 selects the default colour instead)
      0x008000,                  // 1: (0, 128, 0)
      0x0000FF,                  // 2: (255, 0, 0)
      0x800080,                  // 3: (128, 0, 128)
      0x00FFFF,                  // 4: (255, 255, 0)
      0xFF0000,                  // 5: (0, 0, 255)
      0xFFFF00,                  // 6: (0, 255, 255)
      0xC0C0C0,                  // 7: (192, 192, 192)
  };
  return kTable[index & 7];
}

// Worked out in 64 bits: a settings file may hold any point size.
int PixelHeightForPoints(int points) {
  return static_cast<int>(std::clamp<int64_t>((int64_t{points} * 96 + 36) / 72, 0, kLargestPixelHeight));
}

uint8_t CoverageFromGray64(int v) {
  if (v <= 0) return 0;
  return static_cast<uint8_t>(std::min(3 * v + 90, 255));
}

int Gray64FromCoverage(uint8_t coverage) { return (coverage * 64 + 127) / 255; }

uint32_t CharacterCode(const uint8_t* p, size_t available, int* length) {
  if (available == 0) {
    *length = 0;
    return 0;
  }
  if (IsLeadByte(p[0])) {
    if (available < 2 || p[1] == 0) {
      *length = 0;  // a lead byte without its trail byte: dropped
      return 0;
    }
    *length = 2;
    return p[0] * 256u + p[1];
  }
  *length = 1;
  return p[0];
}

namespace {

// The cache holds three kinds of glyph under one key space: Shift-JIS codes as they are (at most
// 0xFFFF), Unicode characters tagged with 1 in the upper half, and shaped glyphs of face n tagged
// with n + 2, so that no two of them share a key.
constexpr uint64_t kCodepointKeyTag = uint64_t{1} << 32;
uint64_t FaceGlyphKey(int face, uint32_t glyphIndex) {
  return (static_cast<uint64_t>(face) + 2) << 32 | glyphIndex;
}

}  // namespace

struct GlyphRenderer::FreeTypeState {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  iconv_t toUnicode = reinterpret_cast<iconv_t>(-1);
  std::unordered_map<uint64_t, int> cacheIndex;

  // Fallback faces: fontconfig's faces sorted for the game's face, read once it is first needed;
  // face n is entry n - 1. At most kFallbackFacesOpen stay open, the least recently used closed.
  FcFontSet* sorted = nullptr;
  bool sortedRead = false;
  struct OpenFallback {
    int number;
    FT_Face face;
    int appliedPixels;
    uint64_t lastUse;
  };
  std::vector<OpenFallback> fallbacks;
  uint64_t useClock = 0;
  std::unordered_map<char32_t, int> faceForCodepoint;  // memo of the search; -1: no face has it
  std::unordered_map<char32_t, int> proportionalFaceFor;  // the same for faces with proportional forms
  std::unordered_map<int, LetterForms> letterForms;     // key: face number * 4 + script
  int sibling = -1;  // the number of the game face's proportional sibling; -1: none
  std::unordered_map<uint32_t, char32_t> unicodeOf;    // Shift-JIS codes met so far

  ~FreeTypeState() {
    CloseFallbacks();
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    if (toUnicode != reinterpret_cast<iconv_t>(-1)) iconv_close(toUnicode);
  }

  void CloseFallbacks() {
    for (OpenFallback& f : fallbacks) FT_Done_Face(f.face);
    fallbacks.clear();
    if (sorted) FcFontSetDestroy(sorted);
    sorted = nullptr;
    sortedRead = false;
    sibling = -1;
    faceForCodepoint.clear();
    proportionalFaceFor.clear();
    letterForms.clear();
  }

  // Every installed outline face, the ones nearest the game's family first; then the game face's
  // proportional sibling when it is installed and the sort left it out.
  void ReadSortedFaces(const std::string& family) {
    sortedRead = true;
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    sibling = sorted ? FindSibling(family) : -1;
  }

  // The number of the proportional sibling of the game's face (see IsProportionalSiblingName), an
  // upright face of regular weight; -1 when there is none.
  int FindSibling(const std::string& family) {
    FcPattern* all = FcPatternCreate();
    FcPatternAddBool(all, FC_OUTLINE, FcTrue);
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_SLANT, FC_WEIGHT, FC_CHARSET, FC_OUTLINE, nullptr);
    FcFontSet* faces = FcFontList(nullptr, all, fields);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(all);
    FcPattern* found = nullptr;
    FcChar8* name = nullptr;
    for (int i = 0; faces && i < faces->nfont && !found; ++i) {
      if (!IsUpright(faces->fonts[i]) || !IsRegularWeight(faces->fonts[i])) continue;
      for (int n = 0; !found && FcPatternGetString(faces->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n) {
        if (IsProportionalSiblingName(family, reinterpret_cast<const char*>(name))) found = faces->fonts[i];
      }
    }
    int number = -1;
    if (found) {
      FcChar8* file = nullptr;
      int index = 0;
      FcPatternGetString(found, FC_FILE, 0, &file);
      FcPatternGetInteger(found, FC_INDEX, 0, &index);
      for (int i = 0; i < sorted->nfont && number < 0; ++i) {  // already among the sorted faces
        FcChar8* sortedFile = nullptr;
        int sortedIndex = 0;
        FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &sortedFile);
        FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &sortedIndex);
        if (file && sortedFile && FcStrCmp(file, sortedFile) == 0 && index == sortedIndex) number = i + 1;
      }
      if (number < 0 && FcFontSetAdd(sorted, FcPatternDuplicate(found))) number = sorted->nfont;
    }
    if (faces) FcFontSetDestroy(faces);
    return number;
  }

  // The number of the first sorted upright face whose character set holds `codepoint` and, for a
  // script other than None, that draws the script's letters proportionally; -1 when none.
  int SearchFallback(char32_t codepoint, const std::string& family, LetterScript script, int pixels) {
    auto& memo = script == LetterScript::None ? faceForCodepoint : proportionalFaceFor;
    if (auto known = memo.find(codepoint); known != memo.end()) return known->second;
    if (!sortedRead) ReadSortedFaces(family);
    int found = -1;
    for (int i = 0; sorted && i < sorted->nfont && found < 0; ++i) {
      FcCharSet* chars = nullptr;
      FcBool outline = FcFalse;
      if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch && chars &&
          FcCharSetHasChar(chars, codepoint) &&
          FcPatternGetBool(sorted->fonts[i], FC_OUTLINE, 0, &outline) == FcResultMatch && outline &&
          IsUpright(sorted->fonts[i]) && (script == LetterScript::None || FormsOf(i + 1, script, pixels) == LetterForms::Proportional)) {
        found = i + 1;
      }
    }
    if (memo.size() >= 8192) memo.clear();  // bounded
    memo[codepoint] = found;
    return found;
  }

  // How face `number` (0: the game's face) draws the letters of `script`, from the advances of its
  // probe letters in font units against the em and against each other.
  LetterForms FormsOf(int number, LetterScript script, int pixels) {
    const int key = number * 4 + static_cast<int>(script);
    if (auto known = letterForms.find(key); known != letterForms.end()) return known->second;
    FT_Face f = number == 0 ? face : Fallback(number, pixels);
    auto advanceOf = [&](char32_t c) {
      const FT_UInt glyph = f ? FT_Get_Char_Index(f, c) : 0;
      FT_Fixed advance = 0;
      return glyph != 0 && FT_Get_Advance(f, glyph, FT_LOAD_NO_SCALE, &advance) == 0 ? advance : FT_Fixed{-1};
    };
    const ProbeLetters probes = ProbesOf(script);
    const FT_Fixed o = advanceOf(probes.o), narrow = advanceOf(probes.narrow), wide = advanceOf(probes.wide);
    LetterForms forms = LetterForms::Missing;
    if (o >= 0) {
      if (o * 10 >= FT_Fixed{f->units_per_EM} * 9) forms = LetterForms::FullWidth;
      else if (narrow == wide) forms = LetterForms::OneWidth;
      else forms = LetterForms::Proportional;
    }
    letterForms[key] = forms;
    return forms;
  }

  // Fallback face `number` at `pixels`, opened when it is not (closing the least recently used).
  FT_Face Fallback(int number, int pixels) {
    OpenFallback* open = nullptr;
    for (OpenFallback& f : fallbacks) {
      if (f.number == number) open = &f;
    }
    if (!open) {
      if (!sorted || number < 1 || number > sorted->nfont) return nullptr;
      FcChar8* path = nullptr;
      int index = 0;
      if (FcPatternGetString(sorted->fonts[number - 1], FC_FILE, 0, &path) != FcResultMatch) return nullptr;
      FcPatternGetInteger(sorted->fonts[number - 1], FC_INDEX, 0, &index);
      FT_Face face = nullptr;
      if (FT_New_Face(library, reinterpret_cast<const char*>(path), index, &face) != 0) return nullptr;
      if (fallbacks.size() >= static_cast<size_t>(kFallbackFacesOpen)) {
        auto oldest = std::min_element(fallbacks.begin(), fallbacks.end(),
                                       [](const OpenFallback& a, const OpenFallback& b) { return a.lastUse < b.lastUse; });
        FT_Done_Face(oldest->face);
        fallbacks.erase(oldest);
      }
      fallbacks.push_back({number, face, 0, 0});
      open = &fallbacks.back();
    }
    open->lastUse = ++useClock;
    if (open->appliedPixels != pixels) {
      FT_Set_Pixel_Sizes(open->face, 0, static_cast<FT_UInt>(pixels));
      open->appliedPixels = pixels;
    }
    return open->face;
  }

  // The Unicode scalar of a Shift-JIS code; 0 when it has none.
  uint32_t Unicode(uint32_t code) {
    if (code < 0x80) return code;
    if (toUnicode == reinterpret_cast<iconv_t>(-1)) toUnicode = iconv_open("UTF-32LE", "CP932");
    if (toUnicode == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[2];
    size_t inLeft;
    if (code > 0xFF) {
      in[0] = static_cast<char>(code >> 8);
      in[1] = static_cast<char>(code & 0xFF);
      inLeft = 2;
    } else {
      in[0] = static_cast<char>(code);
      inLeft = 1;
    }
    uint8_t out[8];
    char* src = in;
    char* dst = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(toUnicode, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toUnicode, &src, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) || outLeft != 4) return 0;
    return out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
  }
};

GlyphRenderer::GlyphRenderer() : ft_(std::make_unique<FreeTypeState>()) {
  FT_Init_FreeType(&ft_->library);
}

GlyphRenderer::~GlyphRenderer() = default;

bool GlyphRenderer::OpenFace(std::string_view nameSjis, bool bold, const char* fallbackFamily) {
  bold_ = bold;
  if (ft_->face) {
    FT_Done_Face(ft_->face);
    ft_->face = nullptr;
  }
  ft_->CloseFallbacks();
  faceFile_.clear();
  faceFamily_.clear();
  appliedPixels_ = 0;
  if (!ft_->library) return false;
  FcInit();
  std::string file, family;
  int index = 0;
  const std::string wanted = SjisToUtf8(nameSjis);
  bool found = !wanted.empty() && MatchFace(wanted, true, &file, &index, &family);
  if (!found && fallbackFamily) found = MatchFace(fallbackFamily, true, &file, &index, &family);
  for (const char* fallback : kFallbackFamilies) {
    if (!found) found = MatchFace(fallback, true, &file, &index, &family);
  }
  if (!found) found = MatchFace("", false, &file, &index, &family);
  if (!found) return false;
  if (FT_New_Face(ft_->library, file.c_str(), index, &ft_->face) != 0) {
    ft_->face = nullptr;
    return false;
  }
  faceFile_ = file;
  faceFamily_ = family;
  ApplyPixelSize();
  return true;
}

void GlyphRenderer::SetPointSize(int points) {
  points_ = points > 0 ? points : 22;
  ApplyPixelSize();
}

void GlyphRenderer::SetPixelHeight(int pixels) {
  fixedPixels_ = pixels > 0 ? pixels : 0;
  ApplyPixelSize();
}

void GlyphRenderer::ApplyPixelSize() {
  pixelHeight_ = fixedPixels_ > 0 ? fixedPixels_ : PixelHeightForPoints(points_);
  FT_Face face = ft_->face;
  if (!face || appliedPixels_ == pixelHeight_) return;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight_));
  appliedPixels_ = pixelHeight_;
  // The ascent the desktop reports for a TrueType face: the OS/2 Windows ascent scaled to the
  // pixel size, rounded.
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const long units = face->units_per_EM > 0 ? face->units_per_EM : 1;
  const long designAscent = (os2 && os2->usWinAscent > 0) ? os2->usWinAscent : face->ascender;
  auto pixels = [&](long designUnits) { return static_cast<int>((designUnits * pixelHeight_ + units / 2) / units); };
  ascent_ = pixels(designAscent);
  // A face that reserves room above its em box (for stacked accents, as Noto CJK does) would put
  // its baseline so low that descenders fall past the cell's last shown row. Such a face stands as
  // high as its descent needs, but never so high that the em box's top leaves the cell. Faces
  // whose ascent is the em box's (the IPA faces) stand where they always did.
  if (os2 && os2->sTypoAscender > 0 && os2->usWinAscent > os2->sTypoAscender) {
    constexpr int kTopMargin = 2;  // rows above the ascent in the cell
    const int room = kGlyphShownRows - kTopMargin;
    const int descent = static_cast<int>((os2->usWinDescent * pixelHeight_ + units - 1) / units);  // whole rows
    if (ascent_ + descent > room) ascent_ = std::max(room - descent, pixels(os2->sTypoAscender) - kTopMargin);
  }
}

void GlyphRenderer::SetExternalCharPicture(const Surface& gaiji) {
  gaiji_.fill(0);
  for (int j = 0; j < 24 && j < gaiji.height; ++j) {
    for (int k = 0; k < 24 && k < gaiji.width; ++k) gaiji_[j * 24 + k] = gaiji.Row(j)[k * 3];
  }
}

bool GlyphRenderer::IsCached(uint32_t code) const { return ft_->cacheIndex.count(code) != 0; }

bool GlyphRenderer::IsCodepointCached(char32_t codepoint) const {
  return ft_->cacheIndex.count(kCodepointKeyTag | codepoint) != 0;
}

void GlyphRenderer::RebuildCache() {
  cacheCodes_.clear();
  cacheCells_.clear();
  ft_->cacheIndex.clear();
  std::array<uint8_t, kGlyphCellBytes> cell{};
  for (int j = 0; j < 24; ++j) {
    for (int k = 0; k < 24; ++k) cell[(j + 2) * kGlyphCellWidth + k + 2] = gaiji_[j * 24 + k];
  }
  ft_->cacheIndex[kExternalCharCode] = 0;
  cacheCodes_.push_back(kExternalCharCode);
  cacheCells_.push_back(cell);
  for (uint32_t code : PrerenderedCodes()) PrepareGlyph(code);
}

int GlyphRenderer::FaceFor(char32_t codepoint, uint32_t* glyphIndex) {
  *glyphIndex = 0;
  FT_Face own = FaceAtCurrentSize(0);
  if (!own || codepoint == 0) return -1;
  // Fallback face `number` when it has the character.
  auto drawnBy = [&](int number) {
    FT_Face face = number > 0 ? FaceAtCurrentSize(number) : nullptr;
    *glyphIndex = face ? FT_Get_Char_Index(face, codepoint) : 0;
    return *glyphIndex != 0 ? number : -1;
  };
  const LetterScript script = letterFaces_ != LetterFaces::GameFace ? ScriptOfLetter(codepoint) : LetterScript::None;
  const LetterForms forms = script != LetterScript::None ? ft_->FormsOf(0, script, pixelHeight_) : LetterForms::Missing;
  if (forms == LetterForms::FullWidth || (forms == LetterForms::OneWidth && letterFaces_ == LetterFaces::Proportional)) {
    if (!ft_->sortedRead) ft_->ReadSortedFaces(faceFamily_);
    const int sibling = ft_->sibling;
    if (sibling > 0 && ft_->FormsOf(sibling, script, pixelHeight_) == LetterForms::Proportional && drawnBy(sibling) > 0) {
      return sibling;
    }
    if (const int number = drawnBy(ft_->SearchFallback(codepoint, faceFamily_, script, pixelHeight_)); number > 0) {
      return number;
    }
  }
  if (const FT_UInt ownGlyph = FT_Get_Char_Index(own, codepoint); ownGlyph != 0) {
    *glyphIndex = ownGlyph;
    return 0;
  }
  return drawnBy(ft_->SearchFallback(codepoint, faceFamily_, LetterScript::None, pixelHeight_));
}

void GlyphRenderer::SetLetterFaces(LetterFaces faces) {
  if (faces == letterFaces_) return;
  letterFaces_ = faces;
  if (!cacheCodes_.empty()) RebuildCache();  // cached letters may come from another face now
}

FT_FaceRec_* GlyphRenderer::FaceAtCurrentSize(int face) {
  ApplyPixelSize();
  if (face == 0) return ft_->face;
  return ft_->Fallback(face, pixelHeight_);
}

bool GlyphRenderer::Rasterise(int faceNumber, uint32_t glyphIndex, std::array<uint8_t, kGlyphCellBytes>& cell) {
  FT_Face face = FaceAtCurrentSize(faceNumber);
  if (!face || glyphIndex == 0) return false;
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (bold_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_Embolden(&slot->outline, face->size->metrics.y_ppem * 2);  // about 1/32 em
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  const int rows = static_cast<int>(bitmap.rows), width = static_cast<int>(bitmap.width);
  // The 8-bit outline bitmap pads rows to 4 bytes; an empty one (a space) or one of 2304 bytes or
  // more draws nothing.
  const long bytes = static_cast<long>(rows) * ((width + 3) & ~3);
  if (bytes == 0 || bytes >= kGlyphCellBytes || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  cell.fill(0);
  // Every face, fallbacks too, stands on the game's face's baseline.
  const int top = ascent_ - slot->bitmap_top + 2;
  for (int j = 0; j < rows; ++j) {
    const int row = top + j;
    if (row < 0 || row >= kGlyphCellRows) continue;  // coverage outside the cell is clipped
    const uint8_t* src = bitmap.buffer + static_cast<long>(j) * bitmap.pitch;
    for (int k = 0; k < width; ++k) {
      const int column = slot->bitmap_left + k;
      if (column < 0 || column >= kGlyphCellWidth) continue;
      cell[row * kGlyphCellWidth + column] = CoverageFromGray64(Gray64FromCoverage(src[k]));
    }
  }
  return true;
}

void GlyphRenderer::PrepareGlyph(uint32_t code) {
  ApplyPixelSize();
  if (ft_->cacheIndex.count(code) != 0) return PrepareCached(code, 0, 0);
  const uint32_t unicode = ft_->Unicode(code);
  uint32_t glyphIndex = 0;
  const int face = unicode != 0 ? FaceFor(unicode, &glyphIndex) : -1;
  PrepareCached(code, face, glyphIndex);
}

void GlyphRenderer::PrepareCodepoint(char32_t codepoint) {
  ApplyPixelSize();
  const uint64_t key = kCodepointKeyTag | codepoint;
  if (ft_->cacheIndex.count(key) != 0) return PrepareCached(key, 0, 0);
  uint32_t glyphIndex = 0;
  const int face = FaceFor(codepoint, &glyphIndex);
  PrepareCached(key, face, glyphIndex);
}

char32_t GlyphRenderer::UnicodeOf(uint32_t code) {
  if (code < 0x80) return code;
  auto [known, added] = ft_->unicodeOf.try_emplace(code, 0);
  if (added) known->second = ft_->Unicode(code);
  return known->second;
}

void GlyphRenderer::PrepareFaceGlyph(int face, uint32_t glyphIndex) {
  ApplyPixelSize();
  PrepareCached(FaceGlyphKey(face, glyphIndex), face, glyphIndex);
}

void GlyphRenderer::PrepareCached(uint64_t key, int face, uint32_t glyphIndex) {
  glyphMask_.fill(0);
  shadowMask_.fill(0);
  const std::array<uint8_t, kGlyphCellBytes>* cell = nullptr;
  std::array<uint8_t, kGlyphCellBytes> fresh;
  auto found = ft_->cacheIndex.find(key);
  if (found != ft_->cacheIndex.end()) {
    cell = &cacheCells_[found->second];
  } else {
    if (face < 0 || !Rasterise(face, glyphIndex, fresh)) return;
    if (cacheCodes_.size() < kGlyphCacheCapacity) {
      ft_->cacheIndex[key] = static_cast<int>(cacheCodes_.size());
      cacheCodes_.push_back(key);
      cacheCells_.push_back(fresh);
    }
    cell = &fresh;
  }
  MasksFromCell(*cell);
}

void GlyphRenderer::MasksFromCell(const std::array<uint8_t, kGlyphCellBytes>& cell) {
  std::memcpy(glyphMask_.data(), cell.data(), glyphMask_.size());
  // A four-neighbour blur moved one row down.
  auto at = [&](int j, int k) { return static_cast<int>(cell[j * kGlyphCellWidth + k]); };
  for (int j = 1; j <= 34; ++j) {
    for (int k = 1; k <= 30; ++k) {
      const int sum = at(j - 1, k) + at(j, k - 1) + at(j, k + 1) + at(j + 1, k);
      shadowMask_[(j + 1) * kGlyphCellWidth + k] = static_cast<uint8_t>(sum >> 2);
    }
  }
}

void GlyphRenderer::PrepareChar(const uint8_t* p, size_t available) {
  int length = 0;
  const uint32_t code = CharacterCode(p, available, &length);
  if (length == 0) {
    glyphMask_.fill(0);
    shadowMask_.fill(0);
    return;
  }
  PrepareGlyph(code);
}

void GlyphRenderer::SetTextColor(int index, uint32_t defaultColor) {
  const uint32_t color = (index == 0 ? defaultColor : TextColorTableEntry(index)) & 0xFFFFFF;
  if (color == lastColor_) return;
  lastColor_ = color;
  for (int i = 0; i < kGlyphCellWidth; ++i) {
    colorRow_[i * 3] = static_cast<uint8_t>(color >> 16);     // blue
    colorRow_[i * 3 + 1] = static_cast<uint8_t>(color >> 8);  // green
    colorRow_[i * 3 + 2] = static_cast<uint8_t>(color);       // red
  }
}

namespace {

// One 32-pixel row of a mask pass: whole 8-byte groups through MaskBlendSpan when the row lies
// inside the surface, else byte by byte over the part that does.
void BlendMaskRow(Surface& surface, int x, int y, const uint8_t* source, const uint8_t* coverage) {
  uint8_t mask[kGlyphCellWidth * 3];
  for (int i = 0; i < kGlyphCellWidth; ++i) mask[i * 3] = mask[i * 3 + 1] = mask[i * 3 + 2] = coverage[i];
  uint8_t* row = surface.Row(y);
  if (x >= 0 && x + kGlyphCellWidth <= surface.width) {
    MaskBlendSpan(row + x * 3, source, mask, row + x * 3, kGlyphCellWidth * 3 / 8);
    return;
  }
  for (int i = 0; i < kGlyphCellWidth; ++i) {
    const int px = x + i;
    if (px < 0 || px >= surface.width || coverage[i] == 0) continue;
    const int m = coverage[i];
    for (int c = 0; c < 3; ++c) {
      uint8_t& b = row[px * 3 + c];
      b = static_cast<uint8_t>((b * (255 - m) + source[i * 3 + c] * m) >> 8);
    }
  }
}

}  // namespace

void GlyphRenderer::DrawGlyph(Surface& surface, int x, int y) const {
  static const uint8_t kBlack[kGlyphCellWidth * 3] = {};
  for (int r = 0; r < kGlyphShownRows; ++r) {
    if (y + r < 0 || y + r >= surface.height) break;
    BlendMaskRow(surface, x + 1, y + r, kBlack, shadowMask_.data() + r * kGlyphCellWidth);
  }
  for (int r = 0; r < kGlyphShownRows; ++r) {
    if (y + r < 0 || y + r >= surface.height) break;
    BlendMaskRow(surface, x, y + r, colorRow_.data(), glyphMask_.data() + r * kGlyphCellWidth);
  }
}

void GlyphRenderer::DrawGlyphPlain(Surface& surface, int x, int y) const {
  for (int r = 0; r < kGlyphShownRows; ++r) {
    if (y + r < 0 || y + r >= surface.height) break;
    BlendMaskRow(surface, x, y + r, colorRow_.data(), glyphMask_.data() + r * kGlyphCellWidth);
  }
}

int GlyphRenderer::InkWidth() const {
  int right = 0;
  for (int r = 0; r < kGlyphShownRows; ++r) {
    for (int c = 0; c < kGlyphCellWidth; ++c) {
      if (glyphMask_[r * kGlyphCellWidth + c] != 0) right = std::max(right, c + 1);
    }
  }
  return right;
}

void GlyphRenderer::DrawString(std::string_view sjis, Surface& surface, int colorIndex, int y,
                               uint32_t defaultColor, int x0, int pitch) {
  SetTextColor(colorIndex, defaultColor);
  const auto* p = reinterpret_cast<const uint8_t*>(sjis.data());
  const size_t n = sjis.size();
  size_t i = 0;
  while (i < n && p[i] != 0) {
    // One byte for half-width kana too: only a lead byte takes the next byte with it.
    int length = 0;
    CharacterCode(p + i, n - i, &length);
    if (length == 0) break;  // a lone lead byte at the end
    PrepareChar(p + i, n - i);
    DrawGlyph(surface, x0 + static_cast<int>(i + 1) * pitch, y);
    i += static_cast<size_t>(length);
  }
}

void GlyphRenderer::DrawTextLeft(std::string_view sjis, int x, Surface& surface, int colorIndex, int y,
                                 int pitch, uint32_t defaultColor) {
  DrawString(sjis, surface, colorIndex, y, defaultColor, x, pitch);
}

void GlyphRenderer::DrawTextCentered(std::string_view sjis, int x, Surface& surface, int colorIndex,
                                     int y, int pitch, uint32_t defaultColor) {
  const int n = static_cast<int>(std::strlen(std::string(sjis).c_str()));
  DrawString(sjis, surface, colorIndex, y, defaultColor, x - (n * pitch) / 2, pitch);
}

void GlyphRenderer::DrawTextCenteredPitch(std::string_view sjis, int x, int pitch, Surface& surface,
                                          int colorIndex, int y, uint32_t defaultColor) {
  DrawTextCentered(sjis, x, surface, colorIndex, y, pitch, defaultColor);
}

}  // namespace glomix

namespace glomix {

// Large captions (notices across the stage) do not fit the 32 x 36 cells, so they are rendered
// straight from the faces at their own height, bypassing the cache; the text size is put back
// afterwards. The line's baseline is the game's face's, whichever face draws a character.
int GlyphRenderer::DrawLine(std::string_view text, int pixelHeight, Surface* surface, int x, int y,
                            uint32_t color, TextEncoding encoding) {
  if (!ft_->face || pixelHeight <= 0) return 0;
  const int textPixels = fixedPixels_;
  SetPixelHeight(pixelHeight);
  const int ascent = static_cast<int>(ft_->face->size->metrics.ascender >> 6);
  const uint8_t rgb[3] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                          static_cast<uint8_t>(color)};  // blue, green, red
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  int pen = x;
  for (size_t i = 0; i < text.size() && p[i] != 0;) {
    int length = 0;
    char32_t codepoint = 0;
    if (encoding == TextEncoding::Utf8) {
      length = CharLength(encoding, p + i, text.size() - i);
      codepoint = DecodeChar(encoding, p + i, text.size() - i);
    } else {
      const uint32_t code = CharacterCode(p + i, text.size() - i, &length);
      if (length == 0) break;  // a lead byte without its trail byte
      codepoint = ft_->Unicode(code);
    }
    i += static_cast<size_t>(length);
    uint32_t glyph = 0;
    const int number = FaceFor(codepoint, &glyph);
    FT_Face face = number >= 0 ? FaceAtCurrentSize(number) : nullptr;
    if (!face || FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    if (bold_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline_Embolden(&slot->outline, face->size->metrics.y_ppem * 2);
    }
    if (surface && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
        slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      const FT_Bitmap& bitmap = slot->bitmap;
      for (int j = 0; j < static_cast<int>(bitmap.rows); ++j) {
        const int py = y + ascent - slot->bitmap_top + j;
        if (py < 0 || py >= surface->height) continue;
        const uint8_t* src = bitmap.buffer + static_cast<long>(j) * bitmap.pitch;
        uint8_t* row = surface->Row(py);
        for (int k = 0; k < static_cast<int>(bitmap.width); ++k) {
          const int px = pen + slot->bitmap_left + k;
          const int a = src[k];
          if (a == 0 || px < 0 || px >= surface->width) continue;
          for (int c = 0; c < 3; ++c) {
            uint8_t& d = row[px * 3 + c];
            d = static_cast<uint8_t>((rgb[c] * a + d * (255 - a) + 127) / 255);
          }
        }
      }
    }
    pen += static_cast<int>(slot->advance.x >> 6);
  }
  SetPixelHeight(textPixels);
  return pen - x;
}

}  // namespace glomix
