// The stage: surfaces, the sprite cache, composite pictures, the composition order and the
// screen-update sequence that every stage change goes through.
#include "gfx/stage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/form1.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "platform/atomic_file.h"
#include "platform/text_encoding.h"
#include "script/command_table.h"

namespace glomix {

// ---- Plain helpers.

namespace {
// The stage whose frame clock the reset hook restarts. BindFrameClock sets it, and the destructor
// of that same stage clears it, so the hook never reaches a destroyed stage.
StageState* g_clockStage = nullptr;

// Called through the hook that SetFrameClockResetHook registers. It does nothing when no stage is
// bound or the bound stage has no host.
void ResetBoundFrameClock() {
  if (g_clockStage && g_clockStage->ClockHost) g_clockStage->FrameClock = g_clockStage->ClockHost->Now();
}

// Removes every trailing '\r', so a CRLF line still matches ":END" or "$DEBUG_OUT" exactly.
void StripCarriageReturn(std::string& line) {
  while (!line.empty() && line.back() == '\r') line.pop_back();
}
}  // namespace

// Surfaces of equal size are copied whole. Otherwise the destination is blacked out and the
// top-left overlap is copied row by row at 3 bytes per pixel. For example, 640 x 480 into 800 x
// 600 leaves the right 160 columns and the bottom 120 rows black.
void CopyOverlapping(const Surface& from, Surface& to) {
  if (from.width == to.width && from.height == to.height) {
    to.pixels = from.pixels;
    return;
  }
  std::fill(to.pixels.begin(), to.pixels.end(), 0);
  const int w = std::min(from.width, to.width), h = std::min(from.height, to.height);
  for (int y = 0; y < h; ++y) std::memcpy(to.Row(y), from.Row(y), static_cast<size_t>(w) * 3);
}

void CopyArea(const Surface& from, int fx, int fy, int w, int h, Surface& to, int tx, int ty) {
  // The columns that lie inside both surfaces, worked out once; then each row is one copy.
  const int64_t first = std::max<int64_t>({0, -int64_t{fx}, -int64_t{tx}});
  // The bounds are worked out in 64 bits so that offsets near the int limits cannot overflow.
  // Example: fx = -10, tx = 0, w = 100 gives first = 10, so source columns 0-89 land at
  // destination columns 10-99.
  const int64_t last = std::min<int64_t>({w, int64_t{from.width} - fx, int64_t{to.width} - tx});
  if (first >= last) return;
  const size_t bytes = static_cast<size_t>(last - first) * 3;
  // Rows start at the first one inside both surfaces and stop at the first past either bottom.
  // memmove lets `from` and `to` be the same surface with overlapping areas.
  for (int64_t r = std::max<int64_t>({0, -int64_t{fy}, -int64_t{ty}}); r < h; ++r) {
    const int64_t sy = fy + r, dy = ty + r;
    if (sy >= from.height || dy >= to.height) break;
    std::memmove(to.Row(static_cast<int>(dy)) + (tx + first) * 3, from.Row(static_cast<int>(sy)) + (fx + first) * 3, bytes);
  }
}

// The top part of `out` shows all of `upper` squeezed, and the rest shows all of `lower` squeezed.
// Each source row is found in 1/256 row steps. Example: rows = 300 gives upperStep = 512, so out
// row r takes upper row 2r until r reaches 300; lower then fills rows 300-599 from its rows 0, 2,
// … 598.
void ComposeRolled(const Surface& upper, const Surface& lower, int rows, Surface& out) {
  constexpr int kSqueezeScale = kStageHeight * 256;  // 153600: the stage height in 1/256 rows
  // The clamp keeps both divisors (rows and kStageHeight - rows) above zero.
  rows = std::clamp(rows, 1, kStageHeight - 1);
  if (out.width != kStageWidth || out.height != kStageHeight) out.Resize(kStageWidth, kStageHeight);
  const size_t rowBytes = static_cast<size_t>(kStageWidth) * 3;
  auto copyRow = [&](const Surface& from, int fromRow, int toRow) {
    // A source that is too short or narrower than the stage leaves that row of `out` as it was.
    if (fromRow < from.height && from.width >= kStageWidth) std::memcpy(out.Row(toRow), from.Row(fromRow), rowBytes);
  };
  const int upperStep = kSqueezeScale / rows;
  int r = 0;
  // Because upperStep is rounded down, this loop can run slightly past `rows` (rows = 7 fills 8
  // rows); the lower picture starts wherever it stops.
  for (; r < kStageHeight && r * upperStep < kSqueezeScale; ++r) copyRow(upper, (r * upperStep) >> 8, r);
  const int lowerStep = kSqueezeScale / (kStageHeight - rows);
  for (int k = 0; r < kStageHeight; ++r, ++k) copyRow(lower, (k * lowerStep) >> 8, r);
}

// Forces exactly the stage size: a larger picture is cropped at the top left, and a smaller one is
// padded black.
void KeepStageSize(Surface& s) {
  if (s.width == kStageWidth && s.height == kStageHeight) return;
  Surface resized(kStageWidth, kStageHeight);
  CopyOverlapping(s, resized);
  s = std::move(resized);
}

// Only ever grows a surface. A picture wider or taller than the stage keeps that dimension, and
// the added area is black.
void GrowToStageSize(Surface& s) {
  if (s.width >= kStageWidth && s.height >= kStageHeight) return;
  Surface grown(std::max(s.width, kStageWidth), std::max(s.height, kStageHeight));
  CopyOverlapping(s, grown);
  s = std::move(grown);
}

StageState::~StageState() {
  if (g_clockStage == this) {
    g_clockStage = nullptr;
    SetFrameClockResetHook(nullptr);
  }
}

// Only one stage is bound at a time; binding another replaces the first. The host is kept by
// pointer and must outlive the binding.
void BindFrameClock(StageState& stage, Host& host) {
  stage.ClockHost = &host;
  g_clockStage = &stage;
  SetFrameClockResetHook(&ResetBoundFrameClock);
}

// One hex digit scaled by 16, so 'A' gives 160 and 'F' 240; 'g' or 'G' gives full 255, and
// anything else gives 0.
uint8_t ColourDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>((c - '0') * 16);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>((c - 'a' + 10) * 16);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>((c - 'A' + 10) * 16);
  if (c == 'g' || c == 'G') return 255;
  return 0;
}

// Characters 1-3 after the leading letter are the red, green and blue digits; a missing character
// counts as 0. Example: "SF80" fills red 240, green 128, blue 0.
void FillWithColourCode(Surface& surface, std::string_view pictureSource) {
  auto digit = [&](size_t i) { return i < pictureSource.size() ? ColourDigit(pictureSource[i]) : uint8_t{0}; };
  surface.Fill(digit(3), digit(2), digit(1));  // blue, green, red
}

void ApplySceneFilterTo(Surface& surface, int kind, int level) {
  uint8_t* p = surface.pixels.data();
  // Only whole 3-byte pixels are touched.
  const size_t n = surface.pixels.size() / 3 * 3;
  switch (kind) {
    case kFilterBrightness:
      // level is in sixteenths: 16 leaves the picture unchanged and 8 halves every channel.
      for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>((level * p[i]) >> 4);
      break;
    case kFilterSepia:
      for (size_t i = 0; i < n; i += 3) {
        // The channel average a becomes blue a/4, green 3a/4 and red a; for example, a = 200 gives
        // 50, 150, 200.
        const int a = (p[i] + p[i + 1] + p[i + 2]) / 3;
        p[i] = static_cast<uint8_t>(a >> 2);
        p[i + 1] = static_cast<uint8_t>((3 * a) >> 2);
        p[i + 2] = static_cast<uint8_t>(a);
      }
      break;
    case kFilterGrey:
      for (size_t i = 0; i < n; i += 3) {
        const uint8_t a = static_cast<uint8_t>((p[i] + p[i + 1] + p[i + 2]) / 3);
        p[i] = p[i + 1] = p[i + 2] = a;
      }
      break;
    case kFilterUpsideDown: {
      // Turning by 180 degrees reverses the order of the pixels of the whole picture.
      const size_t pixels = n / 3;
      // i and j walk toward each other swapping three bytes at a time; for an odd pixel count the
      // middle pixel stays.
      for (size_t i = 0, j = pixels; i + 1 < j; ++i) {
        --j;
        for (int c = 0; c < 3; ++c) std::swap(p[i * 3 + c], p[j * 3 + c]);
      }
      break;
    }
    default:
      break;
  }
}

// Takes the first line that is exactly ":NAME", compared by case, and the part lines after it up
// to the next ':' line or kCompositePartsMax parts. It returns true even when the definition has
// no parts, and `parts` is cleared either way.
bool FindComposite(const std::vector<std::string>& definitions, std::string_view name,
                   std::vector<CompositePart>* parts) {
  parts->clear();
  for (size_t i = 0; i < definitions.size(); ++i) {
    const std::string& line = definitions[i];
    if (line.empty() || line[0] != ':' || std::string_view(line).substr(1) != name) continue;
    for (size_t k = i + 1; k < definitions.size() && parts->size() < kCompositePartsMax; ++k) {
      const std::string& part = definitions[k];
      if (!part.empty() && part[0] == ':') break;
      CompositePart p;
      const size_t comma = part.find(',');
      p.name = part.substr(0, comma);
      // "EYES,120,40" gives name EYES with offset (120, 40). "EYES,120" leaves y at its default. A
      // part with no comma has no offset.
      if (comma != std::string::npos) {
        p.hasOffset = true;
        p.x = ReadNumber(part.c_str() + comma + 1);
        const size_t second = part.find(',', comma + 1);
        if (second != std::string::npos) p.y = ReadNumber(part.c_str() + second + 1);
      }
      parts->push_back(std::move(p));
    }
    return true;
  }
  return false;
}

// ',' and ':' both end a field, and characters after the last position are dropped. Example:
// "A,,B," gives A, "", B with trailingComma set; a trailing ':' does not set it.
SpriteSetFields SplitSpriteSet(std::string_view text) {
  SpriteSetFields out;
  size_t field = 0;
  for (char c : text) {
    if (c == ',' || c == ':') {
      ++field;
      continue;
    }
    if (field < kSpritePositions) out.fields[field].push_back(c);
  }
  out.trailingComma = !text.empty() && text.back() == ',';
  return out;
}

// Converts to UTF-8, then replaces path separators, ':' and control characters with '_' and cuts
// the name to 200 bytes. An empty name, ".", or ".." gets a leading '_' (".." becomes "_..").
std::string SafeFileName(std::string_view name) {
  std::string out = SjisToUtf8(name);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) c = '_';
  }
  if (out.size() > 200) out.resize(200);
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

bool WriteBmp24(const std::string& path, const Surface& surface) {
  // Each BMP row is padded to a multiple of 4 bytes: a width of 801 needs 2403 bytes and is stored
  // in 2404.
  const uint32_t rowBytes = (static_cast<uint32_t>(surface.width) * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(surface.height);
  // The 54-byte header is the 14-byte file header plus the 40-byte info header. Compression,
  // resolution, palette counts and padding bytes stay zero.
  std::vector<uint8_t> file(54 + static_cast<size_t>(imageBytes), 0);
  auto put16 = [&](size_t at, uint32_t v) {
    file[at] = static_cast<uint8_t>(v);
    file[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(surface.width));
  put32(22, static_cast<uint32_t>(surface.height));  // positive: bottom-up rows
  put16(26, 1);
  put16(28, 24);
  put32(34, imageBytes);
  for (int y = 0; y < surface.height; ++y) {
    // Surface row 0 is written last, because a positive height means the rows are stored
    // bottom-up.
    std::memcpy(&file[54 + static_cast<size_t>(surface.height - 1 - y) * rowBytes], surface.Row(y),
                static_cast<size_t>(surface.width) * 3);
  }
  return WriteFileAtomically(path, file);
}

// ---- The stage of the form.

void TForm1::CreateStageSurfaces() {
  for (Surface* s : {&StageSurface, &SceneSurface, &BackgroundSurface, &PreviousScreen,
                     &TransitionWork, &MenuWork, &WipeMask, &OverlaySurface, &DarkenedScene,
                     &BlackSurface, &LoadScratch, &PartsSheet}) {
    // Every stage surface starts at the stage size before the frame clock is bound to this form's
    // host.
    s->Resize(kStageWidth, kStageHeight);  // black
  }
  BindFrameClock(Stage, host_);
  ResetFrameClock();
}

void TForm1::ReadSpriteAndBackgroundSets() {
  ReadSpriteSets();
  ReadBackgroundSets();
}

// Definitions are emptied first, so a missing "_sprset" leaves none. Blank and ';' lines are
// skipped, the rest are upper-cased, and ":END" is stored and ends the read.
void TForm1::ReadSpriteSets() {
  Stage.SpriteSetDefinitions.clear();
  if (!LoadScript("_sprset", 2)) return;
  int32_t position = 0;
  while (position < Script.ConfigSize) {
    std::string line = ReadTableLine(&position);
    StripCarriageReturn(line);
    if (line.empty() || line[0] == ';') continue;
    line = UpperCaseSjis(line);
    Stage.SpriteSetDefinitions.push_back(line);
    if (line == ":END") break;
  }
}

void TForm1::ReadBackgroundSets() {
  Stage.BackgroundSetDefinitions.clear();
  Stage.ExportedBackgrounds.clear();
  if (!LoadScript("_bgset", 2)) return;
  bool exporting = false;
  int32_t position = 0;
  while (position < Script.ConfigSize) {
    std::string line = ReadTableLine(&position);
    StripCarriageReturn(line);
    if (line.empty() || line[0] == ';') continue;
    line = UpperCaseSjis(line);
    // The marker line itself is not stored. It turns on collection of every definition name after
    // it.
    if (line == "$DEBUG_OUT") {
      exporting = true;
      continue;
    }
    Stage.BackgroundSetDefinitions.push_back(line);
    if (line == ":END") break;
    // ":END" breaks before this point, so it is never collected. line[0] is safe because empty
    // lines were skipped.
    if (exporting && line[0] == ':') Stage.ExportedBackgrounds.push_back(line.substr(1));
  }
  // Hundreds of full-size pictures: only when the author asks (developer mode, or gmz).
  if (DeveloperMode && !Stage.ExportedBackgrounds.empty()) ExportCompositeBackgrounds(GamePath("BMP"));
}

// An authors' tool: every composite background after "$DEBUG_OUT" rendered to NAME.bmp in
// `folder`. Names come from game data, so each is made a plain file name first; each file is
// written fresh (never through a link), and a folder that is itself a link is refused.
bool TForm1::ExportCompositeBackgrounds(const std::filesystem::path& folder) {
  // The error_code overloads keep filesystem failures from throwing. Checking is_directory after
  // the create also catches a failed creation.
  std::error_code ec;
  if (std::filesystem::is_symlink(folder, ec)) return false;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) return false;
  bool ok = true;
  for (const std::string& name : Stage.ExportedBackgrounds) {
    // Each export goes through SetBackground, so afterwards BackgroundSurface holds the last
    // exported picture and BackgroundChanged is set.
    SetBackground("#" + name);
    // `ok` is placed after the write, so every file is still attempted after a failure.
    ok = WriteBmp24((folder / (SafeFileName(name) + ".bmp")).string(), BackgroundSurface) && ok;
  }
  return ok;
}

// A source is a "#NAME" composite, an S colour code, or a picture name; it returns 1 only when a
// picture or composite cannot be found. Any source starting with 'S' or 's' is taken as a colour
// code and never loaded as a file.
int TForm1::LoadStagePicture(const std::string& pictureSource, Surface& surface) {
  if (!pictureSource.empty() && pictureSource[0] == '#') {
    std::vector<CompositePart> parts;
    if (!FindComposite(Stage.BackgroundSetDefinitions, UpperCaseSjis(pictureSource.substr(1)), &parts)) {
      Problems.push_back("picture " + pictureSource);
      return 1;
    }
    Surface part;  // an offset part that fails to load draws what the last one left here
    for (const CompositePart& p : parts) {
      if (!p.hasOffset) {
        // A part without an offset replaces the whole surface; offset parts are drawn over
        // whatever is there.
        LoadPicture(Archives, p.name, surface);
      } else {
        LoadPicture(Archives, p.name, part);
        DrawSideBySideSprite(surface, p.x, p.y, part);
      }
    }
    return 0;
  }
  if (!pictureSource.empty() && (pictureSource[0] == 'S' || pictureSource[0] == 's')) {
    FillWithColourCode(surface, pictureSource);
    return 0;
  }
  if (LoadPicture(Archives, pictureSource, surface)) return 0;
  Problems.push_back("picture " + pictureSource);
  return 1;
}

void TForm1::SetBackground(const std::string& pictureSource) {
  // The flag is set and the picture is marked seen even when loading fails.
  Stage.BackgroundChanged = 1;
  MarkPictureSeen(pictureSource);
  LoadStagePicture(pictureSource, BackgroundSurface);
}

// A sprite picture and its mask: the picture NAME and the picture "M" + NAME[1..], or with
// TACHI_TYPE 1 the two halves of one double-width picture. A missing picture leaves the surfaces.
void TForm1::LoadMaskedPicture(const std::string& name, Surface& picture, Surface& mask) {
  // The left half is the picture and the right half the mask; an odd width drops the last column.
  // A missing mask is not recorded in Problems.
  if (Config.TACHI_TYPE == 1) {
    if (!LoadPicture(Archives, name, LoadScratch)) return;
    const int half = LoadScratch.width / 2;
    picture.Resize(half, LoadScratch.height);
    mask.Resize(half, LoadScratch.height);
    for (int y = 0; y < LoadScratch.height; ++y) {
      std::memcpy(picture.Row(y), LoadScratch.Row(y), static_cast<size_t>(half) * 3);
      std::memcpy(mask.Row(y), LoadScratch.Row(y) + half * 3, static_cast<size_t>(half) * 3);
    }
    return;
  }
  if (!LoadPicture(Archives, name, picture)) Problems.push_back("picture " + name);
  LoadPicture(Archives, MaskEntryName(name), mask);
}

void TForm1::LoadSpriteSlot(int slot, const std::string& name) {
  SpriteCacheSlot& s = Stage.SpriteCache[slot];
  s.name = name;  // recorded even when the load fails: the slot keeps its old picture
  LoadMaskedPicture(name, s.picture, s.mask);
}

// The cache slot holding `name`, loading it into the next slot on a miss.
int TForm1::CachedSprite(const std::string& name) {
  for (int i = 0; i < kSpriteCacheSlots; ++i) {
    if (Stage.SpriteCache[i].name == name) return i;
  }
  // A miss takes the next slot in round-robin order, whatever it holds.
  const int slot = Stage.NextCacheSlot;
  LoadSpriteSlot(slot, name);
  Stage.NextCacheSlot = (Stage.NextCacheSlot + 1) % kSpriteCacheSlots;
  return slot;
}

int TForm1::LoadSpriteSet(const std::string& text) {
  InvalidateWindowImage();
  const std::string upper = UpperCaseSjis(text);
  // The count comes back from the system data, where it may stand at any value: it stops at the
  // largest instead of wrapping to a negative one.
  if (!State.SkipActive && Banks.S(26) != 1 && Stage.SpriteChangeCount < INT32_MAX) ++Stage.SpriteChangeCount;
  int kind = 1;

  const SpriteSetFields split = SplitSpriteSet(upper);
  for (int i = 0; i < kSpritePositions; ++i) {
    if (split.fields[i] != "-") Stage.SpriteNames[i] = split.fields[i];
  }
  int last = -1;
  // The last named position is searched over all positions, including names kept from earlier
  // sets.
  for (int i = kSpritePositions - 1; i >= 0 && last < 0; --i) {
    if (!Stage.SpriteNames[i].empty()) last = i;
  }
  if (upper.empty() || last < 0) {
    Stage.SpriteCount = 0;
    Stage.SpriteSetText.clear();
    return 0;
  }
  const std::string& lastName = Stage.SpriteNames[last];
  // A numeric last field is not a sprite: it becomes the returned kind and is not counted.
  // Example: "A,B,2" gives two sprites and kind 2.
  if (lastName[0] >= '0' && lastName[0] <= '9') {
    kind = ReadNumber(lastName.c_str());
    Stage.SpriteCount = last;
  } else {
    Stage.SpriteCount = last + 1;
  }
  // A trailing comma adds one empty position: "A," places A in the two-sprite layout.
  if (split.trailingComma) Stage.SpriteCount = std::min(Stage.SpriteCount + 1, kSpritePositions);

  if (Stage.SpriteCount == 1 && Stage.SpriteNames[0].empty()) {
    Stage.SpriteCount = 0;
    Stage.SpriteSetText.clear();
  } else {
    std::string joined = Stage.SpriteNames[0];
    for (int i = 1; i < Stage.SpriteCount; ++i) joined += "," + Stage.SpriteNames[i];
    // The joined text is what RestoreStage later passes back to this method.
    Stage.SpriteSetText = joined.substr(0, kSpriteSetTextMax);
  }

  // A pass can evict a picture an earlier position of the same pass loaded only when more than
  // five pictures are wanted; the passes stop after a pass that loads nothing.
  for (int pass = 0; pass < kSpritePositions + 1; ++pass) {
    bool loaded = false;
    for (int i = 0; i < Stage.SpriteCount; ++i) {
      const std::string& name = Stage.SpriteNames[i];
      if (name.empty() || name[0] == '#') continue;
      int slot = -1;
      for (int k = 0; k < kSpriteCacheSlots && slot < 0; ++k) {
        if (Stage.SpriteCache[k].name == name) slot = k;
      }
      if (slot < 0) {
        slot = Stage.NextCacheSlot;
        LoadSpriteSlot(slot, name);
        Stage.NextCacheSlot = (Stage.NextCacheSlot + 1) % kSpriteCacheSlots;
        loaded = true;
      }
      // An empty or '#' position keeps whatever slot it had before.
      Stage.SpriteSlotOf[i] = slot;
    }
    if (!loaded) break;
  }
  return kind;
}

void TForm1::DrawOverlay() {
  // S021 and S022 place the overlay and S023 is its blend weight; a weight of 0 draws it through
  // the side-by-side mask instead.
  const int x = Banks.S(21), y = Banks.S(22), weight = Banks.S(23);
  if (weight == 0) {
    DrawSideBySideSprite(SceneSurface, x, y, OverlaySurface);
    return;
  }
  // The overlay is blended row by row; the part that lies outside the stage is left out.
  const int64_t right = int64_t{x} + OverlaySurface.width;
  const int x0 = std::max(x, 0), x1 = static_cast<int>(std::min<int64_t>(right, SceneSurface.width));
  if (x1 <= x0) return;
  const bool whole = x0 == x && x1 == right;
  // BlendSpan works in 8-byte groups, so an 800-pixel-wide overlay gives 300 groups; rows clipped
  // at either side are blended pixel by pixel instead.
  const int groups = (OverlaySurface.width * 3) / 8;
  for (int r = 0; r < OverlaySurface.height; ++r) {
    const int64_t sceneRow = int64_t{y} + r;
    if (sceneRow < 0 || sceneRow >= SceneSurface.height) continue;
    uint8_t* scene = SceneSurface.Row(static_cast<int>(sceneRow)) + x0 * 3;
    const uint8_t* overlay = OverlaySurface.Row(r) + (x0 - x) * 3;
    if (whole) BlendSpan(scene, overlay, scene, weight, groups);
    else BlendSpanPixels(scene, overlay, scene, weight, x1 - x0);
  }
}

// Parts without an offset come through the cache and are centred on x. Offset parts are placed
// relative to the centre offset of the latest such part, or 0 before any. Example: a 300-wide base
// at x = 400 starts at 250, and a part with x 20 starts at 270.
void TForm1::DrawCompositeSprite(const std::string& name, int x, int y) {
  std::vector<CompositePart> parts;
  if (!FindComposite(Stage.SpriteSetDefinitions, name, &parts)) return;
  Surface picture, mask;  // offset parts bypass the cache
  int centreOffset = 0;
  for (const CompositePart& p : parts) {
    if (!p.hasOffset) {
      const SpriteCacheSlot& s = Stage.SpriteCache[CachedSprite(p.name)];
      centreOffset = -(s.picture.width / 2);
      DrawMaskedSprite(SceneSurface, s.picture, s.mask, StagePosition(int64_t{x} + centreOffset), y);
    } else {
      LoadMaskedPicture(p.name, picture, mask);
      DrawMaskedSprite(SceneSurface, picture, mask, StagePosition(int64_t{x} + p.x + centreOffset),
                       StagePosition(int64_t{y} + p.y));
    }
  }
}

void TForm1::ComposeScene() {
  CopyOverlapping(BackgroundSurface, SceneSurface);
  // The overlay never appears in page review and needs S035 set to 1. S020 then puts it under the
  // sprites (0) or over them (1).
  const bool overlayShown = State.ScreenMode != Screen::PageReview && Banks.S(35) == 1;
  if (overlayShown && Banks.S(20) == 0) DrawOverlay();

  struct Layout {
    int order[4];
    int orderSwapped[4];
    int firstVariable;  // x of position 0; y is 10 higher
  };
  // Indexed by sprite count. The first variables match DefaultSpriteLayout: S080, S081, S083,
  // S086. A nonzero S024 swaps the drawing order, so a different position ends up on top; with
  // three sprites both orders are the same.
  static constexpr Layout kLayouts[5] = {
      {{}, {}, 0},
      {{0}, {0}, 80},
      {{0, 1}, {1, 0}, 81},
      {{0, 2, 1}, {0, 2, 1}, 83},
      {{0, 1, 3, 2}, {3, 2, 0, 1}, 86},
  };
  const int count = Stage.SpriteCount;
  if (count >= 1 && count <= 4) {
    const Layout& layout = kLayouts[count];
    const int* order = Banks.S(24) == 0 ? layout.order : layout.orderSwapped;
    for (int i = 0; i < count; ++i) {
      const int k = order[i];
      const std::string& name = Stage.SpriteNames[k];
      if (name.empty()) continue;
      // For two sprites, position 1 takes x from S082 and y from S092.
      const int x = Banks.S(layout.firstVariable + k), y = Banks.S(layout.firstVariable + 10 + k);
      // A '#' composite is drawn only in layouts of one to three; with four, the name goes through
      // its cache slot like any sprite.
      if (name[0] == '#' && count < 4) {
        DrawCompositeSprite(name.substr(1), x, y);
        continue;
      }
      const SpriteCacheSlot& s = Stage.SpriteCache[Stage.SpriteSlotOf[k]];
      DrawMaskedSprite(SceneSurface, s.picture, s.mask, StagePosition(int64_t{x} - s.picture.width / 2), y);
    }
  }
  if (overlayShown && Banks.S(20) == 1) DrawOverlay();
  InvalidateWindowImage();
}

// Builds a scene into `scene` without touching the live stage. Blank surfaces and an empty cache
// are swapped in, the normal load and compose run, and then everything is swapped back and every
// saved sprite field is restored. The live overlay and variables are still used, and no scene
// filter is applied.
void TForm1::ComposeSceneApart(const std::string& pictureSource, const std::string& sprites, Surface& scene) {
  Surface background(BackgroundSurface.width, BackgroundSurface.height);
  scene.Resize(SceneSurface.width, SceneSurface.height);
  std::array<SpriteCacheSlot, kSpriteCacheSlots> cache;
  const auto names = Stage.SpriteNames;
  const auto slots = Stage.SpriteSlotOf;
  const std::string setText = Stage.SpriteSetText;
  const int32_t count = Stage.SpriteCount, nextSlot = Stage.NextCacheSlot, changes = Stage.SpriteChangeCount;
  const size_t problems = Problems.size();
  std::swap(background, BackgroundSurface);
  std::swap(scene, SceneSurface);
  std::swap(cache, Stage.SpriteCache);
  Stage.SpriteNames = {};
  Stage.NextCacheSlot = 0;

  if (!pictureSource.empty()) LoadStagePicture(pictureSource, BackgroundSurface);
  LoadSpriteSet(sprites);
  ComposeScene();

  std::swap(background, BackgroundSurface);
  std::swap(scene, SceneSurface);
  std::swap(cache, Stage.SpriteCache);
  Stage.SpriteNames = names;
  Stage.SpriteSlotOf = slots;
  Stage.SpriteSetText = setText;
  Stage.SpriteCount = count;
  Stage.NextCacheSlot = nextSlot;
  Stage.SpriteChangeCount = changes;
  Problems.resize(problems);  // a name typed into the editor is no miss of the game's
}

// S011 picks the filter and S013 is its level.
void TForm1::ApplySceneFilter() { ApplySceneFilterTo(SceneSurface, Banks.S(11), Banks.S(13)); }

void TForm1::ComposeScreen() {
  RestoreUnderMark();
  if (Banks.S(160) != 0) {
    // While S160 is set, the darkened scene is used whenever the text window is shown.
    CopyOverlapping(State.TextWindowShown ? DarkenedScene : SceneSurface, StageSurface);
    InvalidateWindowImage();
  } else if (AnimationRunning()) {
    RestoreAnimationUnderWindow();
  } else {
    CopyOverlapping(SceneSurface, StageSurface);
  }
  // The window image and the text are always drawn last, over whichever picture was chosen.
  ComposeWindowImage();
  RedrawTextWindow();
}

void TForm1::UpdateScreen(int kind) {
  // Kind 0 updates nothing, not even the scene.
  if (kind == 0) return;
  State.Busy = 1;
  // The screen as it stood becomes the starting picture of the transition.
  CopyOverlapping(StageSurface, PreviousScreen);
  ComposeScene();
  ApplySceneFilter();
  const int32_t preStage = Banks.S(9);
  // S009 set to 1 shows the plain scene first only after a background change, and 2 does so every
  // time; both need S160. The second transition then runs as kind 6 from that picture.
  if (Banks.S(160) != 0 && ((preStage == 1 && Stage.BackgroundChanged) || preStage == 2)) {
    CopyOverlapping(SceneSurface, StageSurface);
    RunTransition(kind);
    kind = 6;
    CopyOverlapping(StageSurface, PreviousScreen);
    if (preStage == 1) Stage.BackgroundChanged = 0;
  }
  ComposeScreen();
  RunTransition(kind);
}

void TForm1::RestoreStage(int kind) {
  // This rebuilds from the recorded names. Loading the sprite set again also counts as a sprite
  // change, unless skipping or S026 prevents it.
  if (!Stage.BackgroundName.empty()) SetBackground(Stage.BackgroundName);
  if (Banks.S(35) == 1) LoadPicture(Archives, Stage.OverlayName, OverlaySurface);
  LoadSpriteSet(Stage.SpriteSetText);
  UpdateScreen(kind);
}

void TForm1::ClearSprites() {
  // Only the first two names are cleared. Later positions keep theirs, and LoadSpriteSet's search
  // for the last named position still sees them.
  Stage.SpriteCount = 0;
  Stage.SpriteNames[0].clear();
  Stage.SpriteNames[1].clear();
  Stage.SpriteSetText.clear();
}

}  // namespace glomix
