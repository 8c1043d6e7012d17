/*
 * Turns script images into scroll lines and staff-roll steps, then plays them on the form's
 * surfaces. TextScroll::Play advances a row position by the frame pace, and ShowStrip copies 560
 * rows of an off-screen strip to the stage, drawing glyphs into the strip only when the view
 * leaves the band it holds. StaffRoll::Play walks the parsed lines, gathers consecutive text lines
 * into a block and hands each command to RunCommand, whose pictures and blocks are faded through
 * TransitionWork. The stop_ and pause_ flags set by Control are tested between steps and inside
 * the fades and waits.
 */
#include "extras/credits.h"

#include <algorithm>

#include "app/form1.h"
#include "data/archive.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "gfx/stage.h"
#include "script/command_table.h"
#include "text/glyph_renderer.h"

namespace glomix {
namespace {

constexpr const char* kGothicFace = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ ゴシック
constexpr const char* kMinchoFace = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";                  // ＭＳ 明朝
// The Mincho that scripts/install-deps.sh installs, for when the face above is not there.
constexpr const char* kMinchoFallback = "IPAMincho";

// The text scroll: 20-pixel lines 24 apart in a strip 420 wide, shown 560 rows at a time at
// (270, 20), one pixel per 30 ms; it stops with the last ten lines at the top of the window.
constexpr int kScrollLineHeight = 24, kScrollFontPixels = 20, kScrollWidth = 420, kScrollShownRows = 560;
constexpr int kScrollX = 270, kScrollY = 20, kScrollPeriodMs = 30, kScrollStopRows = 240;
// The strip holds a band of the text at a time, the rows shown and 24 lines more, so that a text
// of any length scrolls in the same memory and a band is drawn only every 576 rows.
constexpr int kScrollBandRows = kScrollShownRows + 24 * kScrollLineHeight;

// The staff roll: a 32-pixel Mincho with a black shadow two pixels off, faded in steps per 30 ms.
constexpr int kRollLineHeight = 32, kRollFadePeriodMs = 30, kRollFadeStep = 8;
constexpr Rect kDefaultRollWindow{200, 200, 400, 400};
constexpr size_t kMaxCommandWord = 10, kMaxRollPictureName = 64;
constexpr uint32_t kWaitSliceMs = 100;

// Drops every trailing carriage return, so "*WAIT 30\r" from a CRLF file parses as "*WAIT 30".
std::string_view TrimCarriageReturn(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::vector<std::string> ReadScrollLines(ImageView text) {
  std::vector<std::string> lines;
  for (int32_t position = 0; position < text.size;) {
    std::string line = ReadTableLine(text, &position);
    if (line == "}") break;
    lines.push_back(std::move(line));
  }
  return lines;
}

// Every line gives one entry, an empty one too, as a text line with empty text. The command word
// ends at the first space or tab, and the text starts one character later: "*WAIT 30" gives WAIT
// and "30", "@PUT" gives PUT and "", and "*WAIT  30" gives " 30".
std::vector<StaffRollLine> ParseStaffRollScript(ImageView script) {
  std::vector<StaffRollLine> lines;
  for (int32_t position = 0; position < script.size;) {
    const std::string raw = ReadTableLine(script, &position);
    std::string_view line = TrimCarriageReturn(raw);
    StaffRollLine parsed;
    if (!line.empty() && (line[0] == '*' || line[0] == '@')) {
      parsed.command = true;
      size_t end = 1;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
      parsed.word = UpperCaseSjis(line.substr(1, std::min(end - 1, kMaxCommandWord)));
      if (end < line.size()) parsed.text = std::string(line.substr(end + 1));
    } else {
      parsed.text = std::string(line);
    }
    lines.push_back(std::move(parsed));
  }
  return lines;
}

// The first three fields must end in a comma, and the fourth takes the rest up to any further
// comma. "10,20,300,400" gives corners (10,20) and (300,400), so the window is {10, 20, 290, 380}.
// Equal or reversed corners give an empty window, which FadeWindow skips.
bool ParseRollWindow(std::string_view argument, Rect* window) {
  int corners[4];
  for (int i = 0; i < 4; ++i) {
    const size_t comma = argument.find(',');
    if (i < 3 && comma == std::string_view::npos) return false;
    corners[i] = ReadNumber(std::string(argument.substr(0, comma)).c_str());
    if (comma != std::string_view::npos) argument.remove_prefix(comma + 1);
  }
  // Corners are cut to the stage first, so that far-off numbers cannot overflow the sizes.
  const int x1 = std::clamp(corners[0], 0, kStageWidth), y1 = std::clamp(corners[1], 0, kStageHeight);
  const int x2 = std::clamp(corners[2], 0, kStageWidth), y2 = std::clamp(corners[3], 0, kStageHeight);
  *window = x2 > x1 && y2 > y1 ? Rect{x1, y1, x2 - x1, y2 - y1} : Rect{};
  return true;
}

// Starts from left and top, not from RollPlacement's defaults, so a missing letter means no
// centring: "Y" gives a left-aligned block centred vertically, "XR" right-aligns and "RX" centres.
RollPlacement ParseRollPlacement(std::string_view letters) {
  RollPlacement placement{0, false};
  for (char c : letters) {
    if (c == 'X' || c == 'x') placement.horizontal = 1;
    else if (c == 'R' || c == 'r') placement.horizontal = 2;
    else if (c == 'Y' || c == 'y') placement.vertical = true;
  }
  return placement;
}

// The name ends at the first comma, space, tab or carriage return, and the effect is read only
// after a comma: "BG01,2" gives BG01 and 2, while "BG01 2" keeps effect 1.
void ParseRollPicture(std::string_view argument, std::string* name, int* effect) {
  const size_t end = std::min(argument.find_first_of(", \t\r"), argument.size());
  *name = UpperCaseSjis(argument.substr(0, std::min(end, kMaxRollPictureName)));
  *effect = 1;
  const size_t comma = argument.find(',');
  if (comma != std::string_view::npos) *effect = ReadNumber(std::string(argument.substr(comma + 1)).c_str());
}

// ---- The text scroll.

TextScroll::TextScroll() : gothic_(std::make_unique<GlyphRenderer>()) {}
TextScroll::~TextScroll() = default;

// Runs the whole scroll before returning, with the menus locked throughout. A failed load leaves
// no lines, so the scroll ends at once on a black window. position_ grows by FramePace's count of
// 30 ms periods.
void TextScroll::Play(TForm1& form) {
  EngineState& s = form.State;
  s.MenuLock = 1;
  form.RefreshMenus();
  s.ScreenMode = Screen::TextScroll;
  skip_ = false;
  running_ = true;

  lines_.clear();
  if (form.LoadScript("sroll", 2)) lines_ = ReadScrollLines(form.TableImage());
  lineCount_ = static_cast<int>(lines_.size());
  strip_.Resize(kScrollWidth, kScrollBandRows);
  bandTop_ = -1;
  if (gothic_->FaceFile().empty()) gothic_->OpenFace(kGothicFace, form.Settings.FONTBold != 0);

  form.StageSurface.Fill(0, 0, 0);
  form.host().Present(form.StageSurface, form.StageSurface.Bounds());
  form.ResetFrameClock();
  const int last = std::max(lineCount_ * kScrollLineHeight - kScrollStopRows, 0);
  for (position_ = 0; position_ < last;) {
    ShowStrip(form, position_);
    if (skip_ || form.WaitingMustEnd()) break;
    position_ += form.FramePace(kScrollPeriodMs);
  }
  position_ = last;
  ShowStrip(form, last);
  form.StopMusic();
  strip_ = Surface();
  lines_.clear();
  running_ = false;
  s.ScreenMode = Screen::Play;
  s.MenuLock = 0;
  form.RefreshMenus();
}

void TextScroll::ShowStrip(TForm1& form, int top) {
  if (bandTop_ < 0 || top < bandTop_ || top + kScrollShownRows > bandTop_ + kScrollBandRows) DrawBand(form, top);
  CopyArea(strip_, 0, top - bandTop_, kScrollWidth, kScrollShownRows, form.StageSurface, kScrollX, kScrollY);
  form.host().Present(form.StageSurface, {kScrollX, kScrollY, kScrollWidth, kScrollShownRows});
}

// The band from the line at `top`: black below the last line, so the window never shows rows the
// text does not have. The line above the band is drawn too, for any of its glyphs that reach down.
void TextScroll::DrawBand(TForm1& form, int top) {
  const int first = top / kScrollLineHeight;
  bandTop_ = first * kScrollLineHeight;
  strip_.Fill(0, 0, 0);
  // Draws lines first to first + 47, the ones whose tops fall inside the band, plus the line above
  // at a negative y, stopping at the text's last line.
  for (int i = std::max(first - 1, 0); i < lineCount_ && (i - first) * kScrollLineHeight < kScrollBandRows; ++i) {
    gothic_->DrawLine(lines_[i], kScrollFontPixels, &strip_, 0, (i - first) * kScrollLineHeight, kWhite,
                      form.Config.ENCODING);
  }
}

void TextScroll::Skip(TForm1& form, bool forced) {
  if (forced || form.Banks.E.Get(999)) skip_ = true;
}

// ---- The staff roll.

StaffRoll::StaffRoll() : mincho_(std::make_unique<GlyphRenderer>()) {}
StaffRoll::~StaffRoll() = default;

// A script that fails to load leaves every field as it was. Each play resets the window,
// placement, block and clock, so one roll's commands do not carry into the next.
void StaffRoll::Play(TForm1& form, const std::string& name) {
  if (!form.LoadScript(name, 2)) return;
  const std::vector<StaffRollLine> lines = ParseStaffRollScript(form.TableImage());
  EngineState& s = form.State;
  s.ScreenMode = Screen::StaffRoll;
  name_ = name;
  running_ = true;
  stop_ = pause_ = false;
  window_ = kDefaultRollWindow;
  placement_ = RollPlacement{};
  block_.clear();
  blockOpen_ = false;
  timeBaseSet_ = false;
  if (mincho_->FaceFile().empty()) mincho_->OpenFace(kMinchoFace, form.Settings.FONTBold != 0, kMinchoFallback);

  for (line_ = 0; line_ < static_cast<int>(lines.size()); ++line_) {
    const StaffRollLine& line = lines[line_];
    if (line.command) {
      blockOpen_ = false;
      RunCommand(form, line);
    } else {
      // A text line after a command starts a new block, and consecutive text lines join it:
      // "Director", "Name", "*PUT 1" puts both lines in the window together.
      if (!blockOpen_) block_.clear();
      blockOpen_ = true;
      block_.push_back(line.text);
    }
    while (pause_ && !stop_ && form.PassTime(kWaitSliceMs)) {}
    if (stop_ || form.WaitingMustEnd()) break;
  }
  block_.clear();
  composed_ = Surface();
  running_ = false;
  s.ScreenMode = Screen::Play;
}

void StaffRoll::Control(int request) {
  if (request == 1) stop_ = true;
  else if (request == 2) pause_ = true;
  else if (request == 3) pause_ = false;
}

// The number is read from the argument for every command, and words not listed here are ignored.
// RESET and HOOK both start the clock that WAIT counts from.
void StaffRoll::RunCommand(TForm1& form, const StaffRollLine& line) {
  const std::string& word = line.word;
  const int number = ReadNumber(line.text.c_str());
  if (word == "MUSIC") {
    form.SetMusic(number);
  } else if (word == "GRA") {
    ShowPicture(form, line.text);
  } else if (word == "WIN") {
    ParseRollWindow(line.text, &window_);
  } else if (word == "PUT") {
    PutText(form, number);
  } else if (word == "ERA") {
    EraseText(form, number);
  } else if (word == "RESET" || word == "HOOK") {
    timeBase_ = form.host().Now();
    timeBaseSet_ = true;
  } else if (word == "WAIT") {
    Wait(form, number);
  } else if (word == "CENTER") {
    placement_ = ParseRollPlacement(line.text);
  }
}

// A picture that fails to load is recorded in Problems, and the scene keeps what it had. Effect 1
// fades by 16 per 30 ms period (16 frames) and effect 2 by 8 (32 frames). Any other effect shows
// the scene at once. A stop during the fade returns before the scene reaches the stage.
void StaffRoll::ShowPicture(TForm1& form, std::string_view argument) {
  std::string name;
  int effect = 1;
  ParseRollPicture(argument, &name, &effect);
  Surface picture;
  if (LoadPicture(form.Archives, name, picture)) CopyOverlapping(picture, form.SceneSurface);
  else form.Problems.push_back("picture " + name);
  if (effect == 1 || effect == 2) {
    const int step = effect == 1 ? 16 : 8;
    form.ResetFrameClock();
    int weight = 0;
    do {
      CrossFadeFrame(form.SceneSurface, form.StageSurface, std::min(weight, 256), form.TransitionWork);
      form.host().Present(form.TransitionWork, form.TransitionWork.Bounds());
      if (stop_) return;
      weight += step * form.FramePace(kRollFadePeriodMs);
    } while (weight < 255);
  }
  CopyOverlapping(form.SceneSurface, form.StageSurface);
  ShowStage(form);
}

// Builds the block on a copy of the scene under the window. Each line is measured by drawing it to
// no surface, then drawn black 2 pixels right and down, then white on top. In a 400-row window,
// three lines start (400 - 96) / 2 = 152 rows down.
void StaffRoll::ComposeBlock(TForm1& form) {
  const Rect& w = window_;
  composed_.Resize(w.w, w.h);
  CopyArea(form.SceneSurface, w.x, w.y, w.w, w.h, composed_, 0, 0);
  const int lines = static_cast<int>(block_.size());
  const int top = placement_.vertical ? (w.h - lines * kRollLineHeight) / 2 : 0;
  for (int i = 0; i < lines; ++i) {
    const std::string& text = block_[i];
    const TextEncoding encoding = form.Config.ENCODING;
    const int width = mincho_->DrawLine(text, kRollLineHeight, nullptr, 0, 0, 0, encoding);
    const int left = placement_.horizontal == 0 ? 0 : placement_.horizontal == 1 ? (w.w - width) / 2 : w.w - width;
    const int y = top + i * kRollLineHeight;
    mincho_->DrawLine(text, kRollLineHeight, &composed_, left + 2, y + 2, 0, encoding);
    mincho_->DrawLine(text, kRollLineHeight, &composed_, left, y, kWhite, encoding);
  }
}

// Writes each blend to TransitionWork, three bytes per pixel, and presents only the window,
// leaving the stage unchanged for the caller to update. The weight rises by 8 per 30 ms period,
// from 0 to 248 in 32 frames.
void StaffRoll::FadeWindow(TForm1& form, const Surface& target, int targetX, int targetY, bool stoppable) {
  const Rect& w = window_;
  if (w.Empty()) return;
  form.ResetFrameClock();
  for (int weight = 0; weight < 255;) {
    for (int r = 0; r < w.h; ++r) {
      BlendSpanPixels(form.StageSurface.Row(w.y + r) + w.x * 3, target.Row(targetY + r) + targetX * 3,
                      form.TransitionWork.Row(w.y + r) + w.x * 3, weight, w.w);
    }
    form.host().Present(form.TransitionWork, w);
    if (stoppable && stop_) return;
    weight += kRollFadeStep * form.FramePace(kRollFadePeriodMs);
  }
}

// PUT 0 shows the block at once and PUT 1 fades it in, which a stop cannot cut short. Any other
// number only presents the stage again.
void StaffRoll::PutText(TForm1& form, int how) {
  if (how == 0 || how == 1) {
    ComposeBlock(form);
    if (how == 1) FadeWindow(form, composed_, 0, 0, false);
    CopyArea(composed_, 0, 0, composed_.width, composed_.height, form.StageSurface, window_.x, window_.y);
  }
  ShowStage(form);
}

// ERA 1 fades the window back to the scene and can be stopped. ERA 0 and 1 then restore the whole
// stage from the scene, not only the window.
void StaffRoll::EraseText(TForm1& form, int how) {
  if (how == 1) FadeWindow(form, form.SceneSurface, window_.x, window_.y, true);
  if (how == 0 || how == 1) CopyOverlapping(form.SceneSurface, form.StageSurface);
  ShowStage(form);
}

// Waits until the base plus the given tenths, then makes now the new base. After RESET at 5000 ms,
// WAIT 30 ends at 8000 even if fades used 2000 ms of it. The signed difference survives clock
// wraparound, and a target already passed does not wait.
void StaffRoll::Wait(TForm1& form, int tenths) {
  Host& host = form.host();
  if (timeBaseSet_) {
    const uint32_t target = timeBase_ + static_cast<uint32_t>(tenths) * 100u;
    for (int32_t left; (left = static_cast<int32_t>(target - host.Now())) > 0 && !stop_;) {
      if (left < static_cast<int32_t>(kWaitSliceMs)) {
        form.PassTime(static_cast<uint32_t>(left));
        break;
      }
      if (!form.PassTime(kWaitSliceMs)) break;
    }
  }
  // Before the first RESET the time base lies far in the past: the wait only sets it.
  timeBase_ = host.Now();
  timeBaseSet_ = true;
}

void StaffRoll::ShowStage(TForm1& form) { form.host().Present(form.StageSurface, form.StageSurface.Bounds()); }

}  // namespace glomix
