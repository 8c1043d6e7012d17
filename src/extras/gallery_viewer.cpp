/*
 * Reads one section of the "view" script into `layout_`, draws the gallery page it describes, and
 * answers pointer moves, clicks and idle ticks. The section's header sets slot positions, buttons,
 * pictures and the page count. Its page blocks give each slot an entry and a state (1 plate only,
 * 2 lit and clickable, 3 all seen) from the CG and E bit banks. SceneSurface holds the normal
 * page, BackgroundSurface the lit page, and StageSurface what is shown; lit looks are copied or
 * blended from the lit page, and MouseDown acts on the `hover_` left by the last MouseMove.
 * RegisterLists fills the seen-picture and scene registries that the Mark calls search. A scene
 * replay saves a return point that EndViewerReplay restores.
 */
#include "extras/gallery_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/form1.h"
#include "data/archive.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "gfx/stage.h"

namespace glomix {
namespace {

// ShowNextVariant copies a shorter picture to the stage in one go; a taller one goes to
// ShowTallPicture.
constexpr int kTallPicture = 700;    // pictures at least this high scroll in a full view
// ShowTallPicture advances kScrollStep times FramePace(kScrollPeriodMs) per step, so a slow frame
// moves the picture farther.
constexpr int kScrollStep = 20;      // pixels per 30 ms period
constexpr int kScrollPeriodMs = 30;
// A fade is decremented before each blend, so kHoverFade gives weights 120 down to 0 over 16 idle
// steps and kPulseFade starts at 248; the music player re-pulses every kPulseEvery steps.
constexpr int kHoverFade = 16, kPulseFade = 32, kPulseEvery = 32;
// ReadGallery fills every slot's x with this before reading a header.
constexpr int32_t kOffStage = -999;  // the x of a slot the header did not place

// Only the first character is checked; the key's value is left to LenientViewNumber.
bool StartsWithDigit(const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

// The non-empty leading fields of a TYPE 0 entry: its variants.
std::vector<std::string> Variants(const std::string& value) {
  // Collection stops at the first empty field, so "A,,B" yields only A.
  std::vector<std::string> names;
  for (int i = 0; i < kViewVariants; ++i) {
    std::string name = ViewField(value, i);
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return names;
}

bool ReadBox(const std::string& value, ViewBox* box) {
  // Read into a local so that a rejected line leaves the caller's box unchanged.
  ViewBox b;
  if (!StrictViewNumber(ViewField(value, 0), &b.x1) || !StrictViewNumber(ViewField(value, 1), &b.y1) ||
      !StrictViewNumber(ViewField(value, 2), &b.x2) || !StrictViewNumber(ViewField(value, 3), &b.y2)) {
    return false;
  }
  *box = b;
  return true;
}

// "M" + n: the rectangle, then first and last when given.
bool ReadViewButton(const std::string& value, ViewButton* button) {
  // first and last are read only when field 4 is given; then both must parse, or the whole line is
  // rejected and the old button stays.
  ViewButton b;
  if (!ReadBox(value, &b.box)) return false;
  if (!ViewField(value, 4).empty() &&
      (!StrictViewNumber(ViewField(value, 4), &b.first) || !StrictViewNumber(ViewField(value, 5), &b.last))) {
    return false;
  }
  *button = b;
  return true;
}

// The digit of a view-button key ("M3"); -1 for any other key.
int ViewButtonDigit(const std::string& key) {
  // Only the second character counts, so "M12" yields 1.
  return key.size() >= 2 && key[0] == 'M' && key[1] >= '0' && key[1] <= '9' ? key[1] - '0' : -1;
}

// The number of a page-button key: one digit, or two when the key is three characters of which
// the third is a digit; -1 when the key is none.
int PageButtonNumber(const std::string& key) {
  // For example "P7" gives 7, "P12" gives 12, and "P123" gives 1, since only a three-character key
  // takes a second digit.
  if (key.size() < 2 || key[0] != 'P' || key[1] < '0' || key[1] > '9') return -1;
  int n = key[1] - '0';
  if (key.size() == 3 && key[2] >= '0' && key[2] <= '9') n = n * 10 + (key[2] - '0');
  return n;
}

// Slot n's box: its corner and THM_SIZE, the far edges saturating at the int range's end, so that
// a slot placed or sized far off cannot overflow them.
ViewBox SlotBox(const GalleryLayout& L, int n) {
  // For example a slot at x 2147483000 with width 1000 gets its far edge at INT32_MAX rather than
  // wrapping negative.
  auto end = [](int32_t from, int32_t size) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{from} + size, INT32_MIN, INT32_MAX));
  };
  return {L.slotX[n], L.slotY[n], end(L.slotX[n], L.slotWidth), end(L.slotY[n], L.slotHeight)};
}

// False means the line was rejected; ReadGallery counts each false as a skipped line.
bool ApplyHeaderLine(const ViewLine& line, GalleryLayout& L) {
  const std::string& k = line.key;
  const std::string& v = line.value;
  auto lenient = [&](int n) { return LenientViewNumber(ViewField(v, n)); };
  // A slot line needs a number below kViewSlotPositions and two strict coordinates; otherwise
  // neither coordinate is written.
  if (StartsWithDigit(k)) {
    const int32_t n = LenientViewNumber(k);
    int32_t x = 0, y = 0;
    if (n >= kViewSlotPositions || !StrictViewNumber(ViewField(v, 0), &x) || !StrictViewNumber(ViewField(v, 1), &y)) {
      return false;
    }
    L.slotX[n] = x;
    L.slotY[n] = y;
  } else if (k == "TYPE") {
    // The type chooses the page behaviour below: 0 pictures with variants, 1 scene replays with
    // captions, 2 tracks chosen by click, 3 the music player.
    return StrictViewNumber(ViewField(v, 0), &L.type);
  } else if (k == "GRA") {
    L.pages[0].normal = ViewField(v, 0);
    L.pages[0].lit = ViewField(v, 1);
  } else if (k == "PLATE2") {
    L.plate2 = ViewField(v, 0);
    // Any non-empty PLATE2 value turns off viewAllVariants, so ApplyPageLine no longer marks all
    // of an entry's variants once one is seen.
    if (!v.empty()) L.viewAllVariants = false;
  } else if (k == "PLATE") {
    L.plate = ViewField(v, 0);
  } else if (k == "SET") {
    // A negative count is raised to zero by ReadGallery after the header.
    L.pageCount = lenient(0);
    if (L.pageCount > kViewMaxPages) {  // more pages than the table holds: the rest are left out
      L.pageCount = kViewMaxPages;
      return false;
    }
  } else if (k == "MUSIC") {
    L.music = lenient(0);
  } else if (k == "THM_SIZE") {
    L.slotWidth = lenient(0);
    L.slotHeight = lenient(1);
  } else if (k == "NEXT") {
    return ReadBox(v, &L.next);
  } else if (k == "PREV") {
    return ReadBox(v, &L.prev);
  } else if (k == "EXIT") {
    return ReadBox(v, &L.exit);
  } else if (k == "CAPTION") {
    return ReadBox(v, &L.caption);
  } else if (k == "PER_NUM") {
    L.perNum = ViewField(v, 0);
  } else if (k == "PER_POS") {
    return StrictViewNumber(ViewField(v, 0), &L.perX) && StrictViewNumber(ViewField(v, 1), &L.perY);
  } else if (const int n = PageButtonNumber(k); n >= 0) {
    if (n >= kViewMaxPages) return false;
    ViewButton b;
    // The target page defaults to the button's own number; field 6 can point it elsewhere, e.g.
    // "P2" with fields "0,0,10,10,1,3,5" leads to page 5.
    b.target = n;
    if (!ReadBox(v, &b.box)) return false;
    if (!ViewField(v, 4).empty()) {
      if (!StrictViewNumber(ViewField(v, 4), &b.first) || !StrictViewNumber(ViewField(v, 5), &b.last)) return false;
      if (!ViewField(v, 6).empty() && !StrictViewNumber(ViewField(v, 6), &b.target)) return false;
    }
    // The whole button is replaced only after every given field was read.
    L.pageButtons[n] = b;
  } else if (const int m = ViewButtonDigit(k); m >= 0) {
    return ReadViewButton(v, &L.viewButtons[m]);
  }
  return true;  // other keys mean nothing here
}

// One line of a page block: the page's pictures or the entry of a slot.
bool ApplyPageLine(const ViewLine& line, int page, GalleryLayout& L, GalleryBanks banks, int* seenBit) {
  ViewPage& p = L.pages[page];
  if (line.key == "GRA") {
    if (L.type != 3) {  // the music player shows only the header's pictures
      p.normal = ViewField(line.value, 0);
      p.lit = ViewField(line.value, 1);
    }
    return true;
  }
  // Lines with other keys are accepted and ignored.
  if (!StartsWithDigit(line.key)) return true;
  const int32_t n = LenientViewNumber(line.key);
  // Slot numbers past the page's table reject the line.
  if (n >= kViewSlotsPerPage) return false;
  switch (L.type) {
    case 0: {
      // Example: three variants on bits 10 to 12 with only bit 11 set gives j 1; with
      // viewAllVariants all three bits are set and the state is 3, otherwise it is 2.
      const int k = static_cast<int>(Variants(line.value).size());
      int j = 0;
      for (int i = 0; i < k; ++i) j += banks.cg.Get(*seenBit + i);
      if (L.viewAllVariants && j > 0) {
        for (int i = 0; i < k; ++i) banks.cg.Set(*seenBit + i, true);
        j = k;
      }
      *seenBit += k;
      // `total` and `seen` feed the percentage that DrawViewPage prints for TYPE 0.
      L.total += k;
      L.seen += j;
      p.entry[n] = line.value;
      p.state[n] = j == 0 ? 1 : j == k ? 3 : 2;
      return true;
    }
    case 1: {
      int32_t flag = 0;
      // A TYPE 1 value is a flag number in the E bank, the replay target, then the caption.
      if (!StrictViewNumber(ViewField(line.value, 0), &flag)) return false;
      p.entry[n] = ViewField(line.value, 1);
      p.caption[n] = ViewField(line.value, 2);
      L.total += 1;
      // State 1 draws the plate and does not answer the pointer, since HitTestView wants a state
      // above 1.
      p.state[n] = 1;
      if (banks.e.Get(flag)) {
        L.seen += 1;
        p.state[n] = 3;
      }
      return true;
    }
    case 2:
      // Every TYPE 2 slot is clickable and drawn with plate2 on both pages.
      p.entry[n] = line.value;
      p.state[n] = 2;
      return true;
    default: return true;  // the music player's slots come from its page picture
  }
}

}  // namespace

int GalleryPercentage(int32_t total, int32_t seen) {
  // Examples: total 40 and seen 10 give 25; seen at or above total, or a total of zero or less,
  // give 100; a negative seen counts as 0, and the 64-bit product cannot overflow.
  if (total <= seen || total <= 0) return 100;
  return static_cast<int>(int64_t{std::max(seen, 0)} * 100 / total);
}

// The header of VIEW_0 supplies the view buttons for every gallery, then the named section is
// read; false when that section is missing, in which case only the view buttons, caption and
// viewAllVariants are reset.
bool ReadGallery(const ViewScript& view, std::string_view section, GalleryLayout& L, GalleryBanks banks,
                 int firstSeenBit, int* skippedLines) {
  int skipped = 0;
  // A line counts as skipped when it has no colon or its reader rejects it.
  auto apply = [&](bool taken) { skipped += !taken; };
  for (ViewButton& b : L.viewButtons) b = ViewButton{};
  L.caption = ViewBox{};
  L.viewAllVariants = true;
  ViewSectionReader reader(view);
  if (reader.Find("VIEW_0")) {
    for (const ViewLine* line : reader.Header()) {
      if (const int m = ViewButtonDigit(line->key); m >= 0) apply(line->hasColon && ReadViewButton(line->value, &L.viewButtons[m]));
    }
  }
  // Section names are compared upper-cased; HitTestView also reads this name's sixth character.
  L.name = UpperCaseSjis(section);
  const bool found = reader.Find(L.name);
  if (found) {
    L.type = 0;
    L.pageCount = 0;
    L.perX = L.perY = 0;
    L.next = L.prev = L.exit = ViewBox{};
    for (ViewButton& b : L.pageButtons) b.box = ViewBox{};
    // Slots the header never places keep this x; their y is not reset.
    L.slotX.fill(kOffStage);
    L.pages.fill(ViewPage{});
    L.plate.clear(), L.plate2.clear(), L.perNum.clear();
    for (const ViewLine* line : reader.Header()) apply(line->hasColon && ApplyHeaderLine(*line, L));
    // A negative SET leaves the page loop below with nothing to do.
    L.pageCount = std::max<int32_t>(L.pageCount, 0);
    L.total = L.seen = 0;
    // Page lines are read once per counted page, in order, sharing one bit counter across pages.
    int seenBit = firstSeenBit;
    for (int page = 0; page < L.pageCount; ++page) {
      for (const ViewLine* line : reader.Page()) apply(line->hasColon && ApplyPageLine(*line, page, L, banks, &seenBit));
    }
  }
  if (skippedLines) *skippedLines = skipped;
  return found;
}

// ---- The registries.

namespace {
// Every entry line (a key that starts with a digit) of the section's SET pages; the rest of its
// header is not read.
template <typename Take>
void ForEachEntryLine(const ViewScript& view, std::string_view section, Take take) {
  // The header is read only for SET, and the last SET line wins, clamped to 0 through
  // kViewMaxPages.
  ViewSectionReader reader(view);
  if (!reader.Find(section)) return;
  int pages = 0;
  for (const ViewLine* line : reader.Header()) {
    if (line->key == "SET") pages = std::clamp<int32_t>(LenientViewNumber(ViewField(line->value, 0)), 0, kViewMaxPages);
  }
  for (int page = 0; page < pages; ++page) {
    for (const ViewLine* line : reader.Page()) {
      if (StartsWithDigit(line->key)) take(*line);
    }
  }
}
}  // namespace

void GalleryViewer::RegisterLists(TForm1& form) {
  // If the view script cannot be loaded the registries keep whatever they held.
  if (!LoadViewScript(form)) return;
  // The position of a name in seenPictures_ is its CG bit, so VIEW_1's variants occupy the first
  // bits.
  RegisterSeenPictures(viewScript_, "VIEW_1");
  RegisterScenes(viewScript_, "VIEW_2");
}

void GalleryViewer::RegisterSeenPictures(const ViewScript& view, std::string_view section) {
  ForEachEntryLine(view, section, [&](const ViewLine& line) {
    for (std::string& name : Variants(line.value)) seenPictures_.push_back(std::move(name));
  });
  // OpenView starts "2_VIEW_1" at this bit, after VIEW_1's pictures.
  seenPictureCount_ = static_cast<int>(seenPictures_.size());
}

void GalleryViewer::RegisterScenes(const ViewScript& view, std::string_view section) {
  ForEachEntryLine(view, section, [&](const ViewLine& line) {
    int32_t flag = 0;
    std::string script = ViewField(line.value, 1);
    // A line without a script name or with a non-numeric flag is dropped, keeping scenes_ and
    // sceneFlags_ parallel.
    if (script.empty() || !StrictViewNumber(ViewField(line.value, 0), &flag)) return;
    scenes_.push_back(std::move(script));
    sceneFlags_.push_back(flag);
  });
}

void GalleryViewer::MarkSceneReached(std::string_view scriptName, BitBank<1024>& e) const {
  // Names are upper-cased and the first match wins when a script appears twice.
  const std::string wanted = UpperCaseSjis(scriptName);
  const auto at = std::find(scenes_.begin(), scenes_.end(), wanted);
  if (at != scenes_.end()) e.Set(sceneFlags_[at - scenes_.begin()], true);
}

// -1 when the name is not registered; otherwise the index is also the CG bit.
int GalleryViewer::SeenPictureIndex(std::string_view pictureName) const {
  const auto at = std::find(seenPictures_.begin(), seenPictures_.end(), UpperCaseSjis(pictureName));
  return at == seenPictures_.end() ? -1 : static_cast<int>(at - seenPictures_.begin());
}

void GalleryViewer::MarkPictureSeen(std::string_view pictureName, BitBank<4000>& cg) const {
  if (const int i = SeenPictureIndex(pictureName); i >= 0) cg.Set(i, true);
}

void GalleryViewer::MarkAllPicturesSeen(BitBank<4000>& cg) const {
  for (size_t i = 0; i < seenPictures_.size(); ++i) cg.Set(static_cast<int>(i), true);
}

// ---- Opening and drawing.

void GalleryViewer::OpenView(TForm1& form, std::string_view rawSection) {
  // Trailing blanks and carriage returns are trimmed from the section name.
  std::string_view section = rawSection;
  while (!section.empty() && (section.back() == ' ' || section.back() == '\r')) section.remove_suffix(1);
  form.Menus.Enable({"N5", "N8", "N9", "N10"}, false);
  form.host().MenusChanged(form.Menus);
  CloseViewPictures();
  if (!LoadViewScript(form)) return;
  // This gallery's seen bits start after the seenPictureCount_ bits of VIEW_1.
  const bool secondGallery = UpperCaseSjis(section) == "2_VIEW_1";
  int skipped = 0;
  if (!ReadGallery(viewScript_, section, layout_, {form.Banks.CG, form.Banks.E},
                   secondGallery ? seenPictureCount_ : 0, &skipped)) {
    // On a missing section the screen mode and page are left as they were.
    form.Problems.push_back("view " + std::string(section));
    return;
  }
  if (skipped > 0) form.Problems.push_back("view " + layout_.name + ": " + std::to_string(skipped) + " lines left out");
  form.Banks.S(0) = 2;  // no saving and no loading in a gallery
  form.RefreshMenus();
  plate_ = form.ExtrasPictures.Get(form.Archives, layout_.plate);
  plate2_ = form.ExtrasPictures.Get(form.Archives, layout_.plate2);
  perNum_ = form.ExtrasPictures.Get(form.Archives, layout_.perNum);
  // The music player starts no music until a track is clicked.
  if (layout_.type != 3) form.SetMusic(layout_.music);
  // Each opened view starts on its first page, out of full view, with nothing selected or hovered.
  page_ = 0;
  fullView_ = false;
  selected_ = 0;
  hover_ = 0;
  form.State.ScreenMode = Screen::Viewer;
  DrawViewPage(form);
  busy_ = false;
}

bool GalleryViewer::LoadViewScript(TForm1& form) {
  const ArchiveStamps stamps = ScriptArchiveStamps(form.Archives);
  // The script is reread only when the archive stamps change.
  if (viewScriptRead_ && stamps == viewScriptStamps_) return true;
  viewScriptRead_ = form.LoadScript("view", 2);
  // A failed load leaves an empty ViewScript, so later lookups find no section.
  viewScript_ = viewScriptRead_ ? ViewScript(form.TableImage()) : ViewScript();
  viewScriptStamps_ = stamps;
  return viewScriptRead_;
}

void GalleryViewer::LoadPagePicture(TForm1& form, const std::string& name, Surface& surface) {
  // Both page surfaces are kept stage-sized; a page with no picture name is black.
  if (surface.width != kStageWidth || surface.height != kStageHeight) surface.Resize(kStageWidth, kStageHeight);
  if (name.empty()) return surface.Fill(0, 0, 0);
  const SharedPicture picture = form.ExtrasPictures.Get(form.Archives, name);
  if (!form.ExtrasPictures.Found(picture)) {
    form.Problems.push_back("picture " + name);
    return surface.Fill(0, 0, 0);
  }
  CopyOverlapping(*picture, surface);
}

void GalleryViewer::DrawViewPage(TForm1& form) {
  // Fades of slots, Next, Prev and Exit are cleared; page-button fades are kept.
  std::fill(fade_.begin(), fade_.begin() + ViewElement::Exit + 1, 0);
  const int page = std::clamp(page_, 0, kViewMaxPages - 1);
  ViewPage& p = layout_.pages[page];
  LoadPagePicture(form, p.normal, form.SceneSurface);
  LoadPagePicture(form, p.lit, form.BackgroundSurface);
  // This copy is taken before the plates below are drawn on the lit page.
  if (layout_.type == 2) form.TransitionWork = form.BackgroundSurface;  // the clean lit copy a chosen track shows
  if (layout_.type == 3) {
    // Every slot of page 0 but slot 0 is made clickable, since the music player's slots come from
    // its picture.
    std::fill(layout_.pages[0].state.begin() + 1, layout_.pages[0].state.end(), 2);
  } else {
    for (int n = 1; n <= ViewElement::LastSlot; ++n) {
      // State 1 puts plate only on the normal page, so its lit look shows no plate; state 2 puts
      // plate2 on both, so it stays in the lit look.
      if (p.state[n] == 1) {
        DrawSideBySideSprite(form.SceneSurface, layout_.slotX[n], layout_.slotY[n], *plate_);
      } else if (p.state[n] == 2) {
        DrawSideBySideSprite(form.SceneSurface, layout_.slotX[n], layout_.slotY[n], *plate2_);
        DrawSideBySideSprite(form.BackgroundSurface, layout_.slotX[n], layout_.slotY[n], *plate2_);
      }
    }
    if (layout_.type == 0) DrawPercentage(form.SceneSurface);
  }
  // The stage starts as a copy of the normal page; Light and IdleStep then paint lit rectangles
  // over it.
  form.StageSurface = form.SceneSurface;
  form.host().Present(form.StageSurface, form.StageSurface.Bounds());
}

// Digits from the PER_NUM strip: ten rows of a digit cell (left) and its mask (right).
void GalleryViewer::DrawPercentage(Surface& page) const {
  // For example a 40 by 200 strip gives 20-pixel cells, and digit 7 uses strip rows 140 through
  // 159.
  const int cw = perNum_->width / 2, ch = perNum_->height / 10;
  if (cw <= 0 || ch <= 0) return;
  auto digit = [&](int d, int x) {
    // Integer division: a cell 20 pixels wide gives 7.
    const int groups = cw * 3 / 8;
    if (x < 0 || (x + cw) > page.width) return;  // a digit that would leave the page is not drawn
    for (int r = 0; r < ch; ++r) {
      const int y = layout_.perY + r;
      // Only the horizontal test drops a whole digit; rows off the page are skipped one by one.
      if (y < 0 || y >= page.height) continue;
      const uint8_t* strip = perNum_->Row(d * ch + r);
      uint8_t* out = page.Row(y) + static_cast<size_t>(x) * 3;
      MaskBlendSpan(out, strip, strip + static_cast<size_t>(cw) * 3, out, groups);
    }
  };
  const int x = layout_.perX;
  const int p = GalleryPercentage(layout_.total, layout_.seen);
  // Three cells at x, x+cw and x+2cw: 100 fills all three; 47 puts 4 in the middle and 7 on the
  // right; 5 fills only the right cell.
  if (p >= 100) {
    digit(1, x), digit(0, x + cw), digit(0, x + 2 * cw);
    return;
  }
  if (p >= 10) digit(p / 10, x + cw);
  digit(p % 10, x + 2 * cw);
}

Rect GalleryViewer::ElementRect(int e) const {
  // Slots use their THM_SIZE box; unknown elements give an empty rectangle.
  if (e >= 1 && e <= ViewElement::LastSlot) return SlotBox(layout_, e).ToRect();
  if (e == ViewElement::Next) return layout_.next.ToRect();
  if (e == ViewElement::Prev) return layout_.prev.ToRect();
  if (e == ViewElement::Exit) return layout_.exit.ToRect();
  if (e >= ViewElement::FirstPageButton && e < ViewElement::FirstPageButton + kViewMaxPages) {
    return layout_.pageButtons[e - ViewElement::FirstPageButton].box.ToRect();
  }
  return {};
}

void GalleryViewer::ListFocusTargets(FocusTargets& targets) const {
  for (int e = 1; e < ViewElement::Count; ++e) {
    Rect r = ElementRect(e);
    // ElementRect knows no view buttons, so their box is taken here.
    if (e >= ViewElement::FirstViewButton) r = layout_.viewButtons[e - ViewElement::FirstViewButton].box.ToRect();
    // An element is listed only when its centre hits that very element, so empty, inactive and
    // covered elements are left out.
    if (r.Empty() || HitTestView(r.x + r.w / 2, r.y + r.h / 2) != e) continue;
    std::string name = e <= ViewElement::LastSlot ? "gallery " + std::to_string(e)
                       : e == ViewElement::Next ? "gallery next"
                       : e == ViewElement::Prev ? "gallery prev"
                       : e == ViewElement::Exit ? "gallery exit"
                       : e < ViewElement::FirstViewButton ? "gallery page " + std::to_string(e - ViewElement::FirstPageButton + 1)
                                                          : "gallery view " + std::to_string(e - ViewElement::FirstViewButton);
    AddAreaTarget(targets, std::move(name), r);
  }
}

int GalleryViewer::HitTestView(int x, int y) const {
  const ViewPage& p = layout_.pages[std::clamp(page_, 0, kViewMaxPages - 1)];
  for (int n = 1; n < ViewElement::LastSlot; ++n) {  // slot 50 is drawn but never answers
    if (p.state[n] > 1 && SlotBox(layout_, n).Contains(x, y)) return n;
  }
  // Later tests override earlier ones, so where they overlap Exit wins over Prev and Prev over
  // Next; slots and buttons below return at once.
  int r = ViewElement::None;
  if (layout_.next.Contains(x, y)) r = ViewElement::Next;
  if (layout_.prev.Contains(x, y)) r = ViewElement::Prev;
  if (layout_.exit.Contains(x, y)) r = ViewElement::Exit;
  for (int n = 0; n < kViewMaxPages; ++n) {
    const ViewButton& b = layout_.pageButtons[n];
    if (b.box.Contains(x, y) && b.ActiveOn(page_)) return ViewElement::FirstPageButton + n;
  }
  for (int n = 0; n < 10; ++n) {
    const ViewButton& b = layout_.viewButtons[n];
    // For example in "VIEW_3" the sixth character is '3', which hides view button 3, the one that
    // would reopen this view.
    const bool ownView = layout_.name.size() > 5 && layout_.name[5] == '0' + n;
    if (!ownView && b.box.Contains(x, y) && b.ActiveOn(page_)) return ViewElement::FirstViewButton + n;
  }
  return r;
}

// Shows an element's lit look: its rectangle from the lit page.
void GalleryViewer::Light(TForm1& form, int e) {
  // The element's rectangle is clipped to the stage before copying.
  const Rect r = ClipRect(ElementRect(e), kStageWidth, kStageHeight);
  if (r.Empty()) return;
  CopyArea(form.BackgroundSurface, r.x, r.y, r.w, r.h, form.StageSurface, r.x, r.y);
  form.host().Present(form.StageSurface, r);
}

void GalleryViewer::MouseMove(TForm1& form, int x, int y) {
  // Pointer moves are ignored while a picture fills the stage.
  if (fullView_) return;
  const int e = HitTestView(x, y);
  const ViewBox& cap = layout_.caption;
  const Rect capRect = ClipRect(cap.ToRect(), kStageWidth, kStageHeight);
  if (e >= 1 && e <= ViewElement::LastSlot) {
    Light(form, e);
    // The caption area is redrawn only for TYPE 1, when the hovered slot changes and the caption
    // box is on the stage.
    if (layout_.type == 1 && e != hover_ && cap.x1 >= 0 && !capRect.Empty()) {
      CopyArea(form.SceneSurface, capRect.x, capRect.y, capRect.w, capRect.h, form.StageSurface, capRect.x, capRect.y);
      const std::string& caption = layout_.pages[std::clamp(page_, 0, kViewMaxPages - 1)].caption[e];
      // Example: a box from y 100 to 140 with FONT_SIZE 16 gives 100 + 12 - 3 = 109.
      const int textY = cap.y1 + (cap.y2 - cap.y1 - form.Config.FONT_SIZE) / 2 - 3;
      DrawTextCellsCentered(form.Glyphs, form.Config.ENCODING, caption, form.StageSurface, (cap.x1 + cap.x2) / 2 - 10,
                            textY, form.Config.TX_PITCH_X, 0, form.DefaultTextColor());
      form.host().Present(form.StageSurface, capRect);
    }
  } else if (e == ViewElement::Next || e == ViewElement::Prev) {
    // Next and Prev light only when they can act: with more than one page, or in the music player
    // where they resume and stop.
    if (layout_.pageCount != 1 || layout_.type == 3) Light(form, e);
  } else if (e == ViewElement::Exit || (e >= ViewElement::FirstPageButton && e < ViewElement::FirstViewButton)) {
    Light(form, e);
  }
  // The hovered element gets a fade so that IdleStep blends it back once the pointer leaves;
  // IdleStep skips it while it stays hovered.
  if (e != ViewElement::None) fade_[e] = kHoverFade;
  // Leaving every element restores the caption area from the normal page.
  if (e == ViewElement::None && cap.x1 >= 0 && !capRect.Empty()) {
    CopyArea(form.SceneSurface, capRect.x, capRect.y, capRect.w, capRect.h, form.StageSurface, capRect.x, capRect.y);
    form.host().Present(form.StageSurface, capRect);
  }
  hover_ = e;
}

void GalleryViewer::MouseDown(TForm1& form, MouseButton button) {
  // While busy_ is set during a picture show, a click only lets the host process messages.
  if (busy_) {
    form.host().ProcessMessages();
    return;
  }
  // A right click only leaves a full view and is otherwise ignored.
  if (button == MouseButton::Right) {
    if (fullView_) {
      hover_ = 0;
      fullView_ = false;
      DrawViewPage(form);
    }
    return;
  }
  // The click acts on the element found by the last MouseMove, not on the click's position.
  const int e = hover_;
  // View buttons are numbered above page buttons, so they are tested first; the button opens the
  // section "VIEW_n".
  if (e >= ViewElement::FirstViewButton) {
    char name[16];
    std::snprintf(name, sizeof name, "VIEW_%d", e - ViewElement::FirstViewButton);
    OpenView(form, name);
    return;
  }
  if (e >= ViewElement::FirstPageButton) {
    const int target = layout_.pageButtons[e - ViewElement::FirstPageButton].target;
    if (target < 0 || target >= kViewMaxPages) return;  // a page beyond the table: the button is inert
    page_ = target;
    DrawViewPage(form);
    return;
  }
  const bool slot = e >= 1 && e <= ViewElement::LastSlot;
  if (layout_.type == 1 && slot) return StartSceneReplay(form, e);
  if (layout_.type == 2 && slot) {
    // The stage is reset to the normal page and only the chosen slot is copied from the clean lit
    // copy, so one track shows lit at a time; the track number equals the slot number.
    form.StageSurface = form.SceneSurface;
    const Rect r = ElementRect(e);
    CopyArea(form.TransitionWork, r.x, r.y, r.w, r.h, form.StageSurface, r.x, r.y);
    form.host().Present(form.StageSurface, form.StageSurface.Bounds());
    form.SetMusic(e);
    selected_ = e;
    return;
  }
  // Music player: a slot plays its track, Next resumes the last track when stopped, Prev stops,
  // and Exit leaves without Leave's bank and replay changes.
  if (layout_.type == 3 && e > 0) {
    if (slot) {
      selected_ = lastChosen_ = e;
      form.SetMusic(e);
    } else if (e == ViewElement::Next) {
      if (selected_ == 0 && lastChosen_ != 0) {
        selected_ = lastChosen_;
        form.SetMusic(selected_);
      }
    } else if (e == ViewElement::Prev) {
      selected_ = 0;
      form.SetMusic(0);
    } else if (e == ViewElement::Exit) {
      form.SetMusic(0);
      form.Menus.Enable({"N5", "N8", "N9", "N10"}, true);
      form.host().MenusChanged(form.Menus);
      CloseViewPictures();
      form.State.ScreenMode = Screen::Play;
    }
    return;
  }
  // In a full view a left click shows the next seen variant and a middle click returns to the
  // page.
  if (fullView_) {
    if (button == MouseButton::Left) {
      ShowNextVariant(form);
    } else if (button == MouseButton::Middle) {
      fullView_ = false;
      DrawViewPage(form);
    }
    return;
  }
  if (slot) {
    // A new entry starts at its first variant and its first tall-picture state; the full view
    // opens only if some variant was seen.
    variantCursor_ = 0;
    scrollState_ = 0;
    if (ShowNextVariant(form)) fullView_ = true;
  } else if (e == ViewElement::Next) {
    // Next wraps from the last page to the first; with no pages it stays at 0.
    page_ = page_ + 1 >= layout_.pageCount ? 0 : page_ + 1;
    DrawViewPage(form);
  } else if (e == ViewElement::Prev) {
    // Prev wraps the other way, e.g. from page 0 to page 2 of three.
    page_ = page_ <= 0 ? std::max(layout_.pageCount - 1, 0) : page_ - 1;
    DrawViewPage(form);
  } else if (e == ViewElement::Exit) {
    Leave(form);
  }
}

void GalleryViewer::Leave(TForm1& form) {
  form.SetMusic(0);
  form.Menus.Enable({"N5", "N8", "N9", "N10"}, true);
  CloseViewPictures();
  form.State.ScreenMode = Screen::Play;
  form.State.ReplayMode = Replay::None;
  form.Banks.S(0) = 1;  // loading only
  form.RefreshMenus();
  form.host().MenusChanged(form.Menus);
}

// All three pictures are dropped together, so the next OpenView fetches them again.
void GalleryViewer::CloseViewPictures() { plate_ = plate2_ = perNum_ = NoPicture(); }

// ---- Full views.

// Shows the hovered entry's next seen variant; false (nothing shown) when it has none.
bool GalleryViewer::ShowNextVariant(TForm1& form) {
  // hover_ and page_ are clamped so that the lookup stays inside the tables.
  const std::vector<std::string> variants =
      Variants(layout_.pages[std::clamp(page_, 0, kViewMaxPages - 1)].entry[std::clamp(hover_, 0, kViewSlotsPerPage - 1)]);
  const int count = static_cast<int>(variants.size());
  if (count == 0) return false;
  // One cycle at most: an entry none of whose variants was seen shows nothing.
  int cursor = variantCursor_ >= 0 && variantCursor_ < count ? variantCursor_ : 0;
  int tried = 0;
  // Example: three variants, cursor 1 and only variant 0 seen: variants 1, 2 and 0 are tried, the
  // loop stops at cursor 0 with tried 2, and the next call starts at 1.
  for (; tried < count; ++tried, cursor = (cursor + 1) % count) {
    const int bit = SeenPictureIndex(variants[cursor]);
    if (bit >= 0 && form.Banks.CG.Get(bit)) break;
  }
  if (tried == count) return false;
  // busy_ is held while the picture loads and scrolls, so MouseDown ignores clicks meanwhile.
  busy_ = true;
  form.SetBackground(variants[cursor]);
  if (form.BackgroundSurface.height < kTallPicture) {
    CopyOverlapping(form.BackgroundSurface, form.StageSurface);
    form.host().Present(form.StageSurface, form.StageSurface.Bounds());
  } else {
    ShowTallPicture(form);
  }
  // The cursor may reach count; the next call then wraps it to 0.
  variantCursor_ = cursor + 1;
  busy_ = false;
  return true;
}

// A tall picture first shows its bottom, then each further click scrolls it to the other end.
void GalleryViewer::ShowTallPicture(TForm1& form) {
  // `d` is how many rows the picture is taller than the stage; a stage row y shows picture row top
  // + y, so top d shows the bottom.
  const int d = form.BackgroundSurface.height - kStageHeight;
  form.ResetFrameClock();
  // The first click on an entry shows the bottom without scrolling.
  if (scrollState_ == 0) {
    ShowPictureRows(form, d);
    scrollState_ = 1;
    return;
  }
  const bool upward = scrollState_ == 1;
  // Each step moves the top toward the far end; a pending end of waiting cuts the scroll short,
  // and the line after the loop always lands exactly on the end.
  for (int s = 0; s < d && !form.WaitingMustEnd(); s += kScrollStep * form.FramePace(kScrollPeriodMs)) {
    ShowPictureRows(form, upward ? d - s : s);
  }
  ShowPictureRows(form, upward ? 0 : d);
  // The state flips between 1 and 2, so clicks alternate between scrolling up and down.
  scrollState_ = upward ? 2 : 1;
}

void GalleryViewer::ShowPictureRows(TForm1& form, int top) {
  Surface& stage = form.StageSurface;
  const Surface& picture = form.BackgroundSurface;
  // Only the narrower width is copied; stage rows past the picture's bottom keep their old pixels.
  const int columns = std::min(picture.width, stage.width);
  for (int y = 0; y < stage.height; ++y) {
    const int from = top + y;
    if (from >= 0 && from < picture.height) std::memcpy(stage.Row(y), picture.Row(from), static_cast<size_t>(columns) * 3);
  }
  form.host().Present(stage, stage.Bounds());
}

// ---- Idle fades.

void GalleryViewer::IdleStep(TForm1& form) {
  // No fades run during a full view.
  if (fullView_) return;
  idleCounter_ += 1;
  // The selected track's slot pulses with Next every kPulseEvery steps, while selected_ is inside
  // the fade table.
  if (layout_.type == 3 && idleCounter_ % kPulseEvery == 0 && selected_ > 0 && selected_ < ViewElement::Count) {
    fade_[ViewElement::Next] = kHoverFade;
    fade_[selected_] = kPulseFade;
  }
  const Surface& normal = form.SceneSurface;
  const Surface& lit = form.BackgroundSurface;
  Surface& stage = form.StageSurface;
  bool redrawn = false;
  for (int e = 1; e < ViewElement::FirstPageButton + kViewMaxPages; ++e) {
    // Skipped: the last slot, which never answers the pointer, the numbers between Exit and the
    // page buttons, and the element under the pointer.
    if (e == ViewElement::LastSlot || (e > ViewElement::Exit && e < ViewElement::FirstPageButton)) continue;
    if (e == hover_ || fade_[e] <= 0) continue;
    fade_[e] -= 1;
    const Rect r = ClipRect(ElementRect(e), kStageWidth, kStageHeight);
    if (r.Empty()) continue;
    // The span starts at the left edge and covers the width rounded up to whole 8-pixel steps,
    // kept inside the stage.
    const int width = std::min((r.w + 7) / 8 * 8, (kStageWidth - r.x) / 8 * 8);
    // Both page surfaces must cover the span; otherwise the element keeps its fade but is not
    // redrawn.
    if (width <= 0 || normal.width < kStageWidth || lit.width < kStageWidth || normal.height < r.y + r.h ||
        lit.height < r.y + r.h) {
      continue;
    }
    SetBlendWeight(fade_[e] * 8);
    for (int y = r.y; y < r.y + r.h; ++y) {
      const size_t at = static_cast<size_t>(r.x) * 3;
      // The byte width width*3 is a multiple of 8 because width is.
      BlendSpanPreset(normal.Row(y) + at, lit.Row(y) + at, stage.Row(y) + at, width * 3 / 8);
    }
    redrawn = true;
  }
  if (redrawn) form.host().Present(stage, stage.Bounds());
}

// ---- Scene replays.

void GalleryViewer::StartSceneReplay(TForm1& form, int slot) {
  const std::string& text = layout_.pages[std::clamp(page_, 0, kViewMaxPages - 1)].entry[slot];
  std::string name = text, label;
  // A colon splits the entry into script and label only within its first 100 characters; otherwise
  // the whole entry is the script name.
  if (const size_t colon = text.find(':'); colon != std::string::npos && colon < 100) {
    name = text.substr(0, colon);
    label = text.substr(colon + 1);
  }
  // The return point is taken before the replay starts but stored only when StartReplay succeeds,
  // so a failed start keeps the previous one.
  ReplayReturnPoint saved;
  saved.Save(form.Script);
  const char first = name.empty() ? 0 : name[0];
  if (first == 'K' || first == 'V' || first == 'F') form.PrepareWindowPicture();
  form.Banks.S(60) = 0;
  if (!StartReplay(form, Replay::FromGallery, name, label)) return;  // the gallery stays as it was
  returnPoint_ = saved;
  // hover_ is cleared so that a later click does not reuse the replayed slot.
  hover_ = 0;
}

void GalleryViewer::EndViewerReplay(TForm1& form) {
  form.StopLoopingEffect();
  form.State.ReplayMode = Replay::None;
  form.ResetWaitStates();
  // The script position comes from the last replay that StartSceneReplay started.
  returnPoint_.Restore(form);
  form.State.TextWindowShown = 0;
  form.Banks.S(160) = 0;
  form.Banks.S(4) = 0;
  form.Stage.OverlayName.clear();
  form.Banks.S(35) = 0;
  form.State.SkipActive = 0;
  form.StopLoopingEffect();
  // The gallery's own music is restarted after the replay's music.
  form.SetMusic(layout_.music);
  form.Banks.S(28) = 0;
  form.State.ScreenMode = Screen::Viewer;
  // The page is redrawn from layout_, so the gallery reappears with the page it left.
  DrawViewPage(form);
  form.Menus.Show({"N1", "N2", "N19"}, false);
  form.Menus.Enable({"N5", "N8", "N9", "N10"}, true);
  form.host().MenusChanged(form.Menus);
  form.StopAnimatedBackground();
  form.State.SleepCount = 0;
  form.Banks.S(9) = form.Banks.S(10) = form.Banks.S(11) = 0;
}

// ---- TForm1's entry points.

void TForm1::MarkSceneReached(const std::string& name) { Gallery.MarkSceneReached(name, Banks.E); }
// These entry points forward to the gallery; ViewerMouseDown drops the coordinates because
// MouseDown acts on the hovered element from ViewerMove.
void TForm1::MarkPictureSeen(const std::string& name) { Gallery.MarkPictureSeen(name, Banks.CG); }
void TForm1::MarkAllPicturesSeen() { Gallery.MarkAllPicturesSeen(Banks.CG); }
void TForm1::ViewerStep() { Gallery.IdleStep(*this); }
void TForm1::ViewerMouseDown(MouseButton button, int, int) { Gallery.MouseDown(*this, button); }
void TForm1::ViewerMove(int x, int y) { Gallery.MouseMove(*this, x, y); }

}  // namespace glomix
