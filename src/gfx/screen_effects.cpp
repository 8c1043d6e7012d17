// Screen effects: the sprite layout defaults, the command dispatch, effect blocks, the special
// effects and shaking. Moving "the window" is drawn as the stage moving inside the window (black
// where it uncovers): desktops may forbid moving windows and a full-screen window cannot move.
#include "gfx/screen_effects.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/form1.h"
#include "gfx/pixel_routines.h"
#include "gfx/stage.h"
#include "script/command_table.h"
#include "script/script_image.h"

namespace glomix {

namespace {

// Only a to z are shifted, whatever the C locale is.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A trailing '\r' is also removed, so lines ending in CR LF match and parse like the others.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Negative durations become 0.
int Duration(const std::string& field) { return std::max<int32_t>(ReadNumber(field.c_str()), 0); }

// Appends the steps of one body line.
void ReadStepLine(const std::string& line, std::vector<EffectStep>& steps) {
  // Both ',' and ':' separate fields, so a duration may follow its step after either one.
  const std::vector<std::string> fields = SplitFields(line, ",:");
  auto add = [&](const EffectStep& step) {
    // Steps beyond kMaxEffectSteps are dropped without any notice.
    if (steps.size() < kMaxEffectSteps) steps.push_back(step);
  };
  // line is never empty here, because ParseEffectDefinition skips empty lines before calling.
  switch (UpperAscii(line[0])) {
    case 'F':
      // Fields pair up as step, then duration. A one-letter 'F' shows the stage; four letters are
      // F plus three colour digits for a fill; five letters add a weight digit for a blend.
      // Example: "F,40,F000,20" gives ShowStage for 40, then a Fill with digits 0, 0, 0 for 20.
      for (size_t k = 0; k + 1 < fields.size(); k += 2) {
        const std::string& colourStep = fields[k];
        // Reading stops at the first pair with an empty field or with a step that does not start
        // with F. A step of any other length is only skipped.
        if (colourStep.empty() || fields[k + 1].empty() || UpperAscii(colourStep[0]) != 'F') break;
        EffectStep step;
        step.duration = Duration(fields[k + 1]);
        if (colourStep.size() == 1) {
          step.kind = EffectStep::Kind::ShowStage;
        } else if (colourStep.size() == 4 || colourStep.size() == 5) {
          step.kind = colourStep.size() == 4 ? EffectStep::Kind::Fill : EffectStep::Kind::Blend;
          step.r = ColourDigit(colourStep[1]);
          step.g = ColourDigit(colourStep[2]);
          step.b = ColourDigit(colourStep[3]);
          if (colourStep.size() == 5) step.weight = ColourDigit(colourStep[4]);
        } else {
          continue;  // no step of that length
        }
        add(step);
      }
      break;
    case 'N':
      // Each field after the first is a duration: odd positions show the negative, even ones show
      // the stage. Example: "N,10,20,10" gives negative 10, stage 20, negative 10. Reading stops
      // at the first empty field.
      for (size_t k = 1; k < fields.size() && !fields[k].empty(); ++k) {
        EffectStep step;
        step.kind = k % 2 == 1 ? EffectStep::Kind::Negative : EffectStep::Kind::ShowStage;
        step.duration = Duration(fields[k]);
        add(step);
      }
      break;
    case 'S': {
      // fields[1] is one duration shared by every move, and the following fields pair up as x, y
      // offsets. Example: "S,30,5,0,-5,0" gives two moves, to (5, 0) and then to (-5, 0), each
      // lasting 30.
      if (fields.size() < 2 || fields[1].empty()) break;
      const int duration = Duration(fields[1]);
      for (size_t k = 2; k + 1 < fields.size(); k += 2) {
        if (fields[k].empty() || fields[k + 1].empty()) break;
        EffectStep step;
        step.kind = EffectStep::Kind::MoveWindow;
        step.duration = duration;
        step.x = ReadNumber(fields[k].c_str());
        step.y = ReadNumber(fields[k + 1].c_str());
        add(step);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

int SpriteLayoutBase(int count) {
  static constexpr int kBase[5] = {80, 80, 81, 83, 86};
  // Counts below 0 use the first entry and counts above 4 use the last.
  return kBase[std::clamp(count, 0, 4)];
}

// Always returns at least one field. Each separator starts a new field, so n separators give n + 1
// fields and adjacent separators give an empty field; empty text gives one empty field.
std::vector<std::string> SplitFields(std::string_view text, std::string_view separators) {
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (separators.find(c) != std::string_view::npos) {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

std::vector<EffectStep> ParseEffectDefinition(const std::vector<std::string>& sectionLines,
                                              std::string_view name) {
  std::vector<EffectStep> steps;
  // The definition starts at a line equal to ':' plus the trimmed name, compared without regard to
  // case.
  const std::string wanted = ":" + std::string(TrimBlanks(name));
  size_t i = 0;
  while (i < sectionLines.size() && !EqualsIgnoringCase(TrimBlanks(sectionLines[i]), wanted)) ++i;
  for (++i; i < sectionLines.size(); ++i) {
    const std::string line(TrimBlanks(sectionLines[i]));
    if (line.empty()) continue;
    // The next line starting with ':' begins another definition and ends this one; blank lines are
    // skipped.
    if (line[0] == ':') break;
    ReadStepLine(line, steps);
  }
  return steps;
}

void ShakeStepOffset(int type, int p, int random, int* x, int* y) {
  // Bit 1 of p sets the sign. ShakeCommand lowers p by 2 per frame, so the sign alternates: 20
  // gives -20, 18 gives 18, 16 gives -16. Type 2 ignores the sign and scales one of eight
  // directions, picked by the low three bits of random, by p. Other types give no offset.
  const int signed_p = (p & 2) ? p : -p;
  *x = *y = 0;
  switch (type) {
    case 0: *y = signed_p; break;
    case 1: *x = signed_p; break;
    case 2: {
      static constexpr int kDirections[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1},
                                                {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
      *x = kDirections[random & 7][0] * p;
      *y = kDirections[random & 7][1] * p;
      break;
    }
    default: break;
  }
}

bool IsCompletionFlag(int number) {
  static constexpr int kRanges[][2] = {{1, 38},    {101, 131}, {201, 250}, {301, 337},
                                       {401, 444}, {501, 521}, {601, 607}};
  for (const auto& r : kRanges) {
    // Each range includes both of its ends.
    if (number >= r[0] && number <= r[1]) return true;
  }
  return false;
}

void CopyClipped(const Surface& from, int fx, int fy, int w, int h, Surface& to, int tx, int ty) {
  // Cut the area to the source, then to the destination, moving both corners together.
  const int64_t left = std::max<int64_t>({0, -int64_t(fx), -int64_t(tx)});
  const int64_t top = std::max<int64_t>({0, -int64_t(fy), -int64_t(ty)});
  const int64_t right = std::min<int64_t>({w, int64_t(from.width) - fx, int64_t(to.width) - tx});
  const int64_t bottom = std::min<int64_t>({h, int64_t(from.height) - fy, int64_t(to.height) - ty});
  // A non-positive size, or an area wholly outside either surface, copies nothing.
  if (right <= left || bottom <= top) return;
  const size_t bytes = static_cast<size_t>(right - left) * 3;
  for (int64_t r = top; r < bottom; ++r) {
    std::memcpy(to.Row(static_cast<int>(ty + r)) + (tx + left) * 3,
                from.Row(static_cast<int>(fy + r)) + (fx + left) * 3, bytes);
  }
}

void ShiftedFrame(const Surface& picture, int dx, int dy, Surface& out) {
  if (out.width != kStageWidth || out.height != kStageHeight) out.Resize(kStageWidth, kStageHeight);
  // The frame is cleared to black first, so whatever the shifted picture does not cover stays
  // black.
  std::fill(out.pixels.begin(), out.pixels.end(), uint8_t{0});
  // An offset of a full stage already leaves nothing covered, so this clamp changes no pixel and
  // keeps the sums small.
  dx = std::clamp(dx, -kStageWidth, kStageWidth);
  dy = std::clamp(dy, -kStageHeight, kStageHeight);
  CopyClipped(picture, 0, 0, kStageWidth, kStageHeight, out, dx, dy);
}

void TForm1::ResetSpriteMotion() {
  for (size_t i = 0; i < DefaultSpriteLayout.size(); ++i) {
    // Entry i of DefaultSpriteLayout goes to index 80 + i.
    Banks.S(80 + static_cast<int>(i)) = DefaultSpriteLayout[i];
  }
}

int TForm1::EffectCommand(int index, const char* line) {
  const char* arg = CommandArgument(index, line);
  // An index with no case here does nothing, but CommandResult is still returned.
  switch (index) {
    case Command::Effect: PlayEffect(std::string(TrimBlanks(arg))); break;
    // Only the first character of the argument picks the effect.
    case Command::Special: SpecialEffect(arg[0]); break;
    case Command::Shake: ShakeCommand(arg); break;
    case Command::Manpu: ManpuCommand(arg); break;
    case Command::Efxanim: EfxanimCommand(arg); break;
    case Command::Sprmv: SprmvCommand(arg); break;
    case Command::Scroll: ScrollCommand(arg); break;
    default: break;
  }
  return CommandResult(index);
}

void TForm1::ShowShifted(const Surface& picture, int x, int y) {
  // With no offset, the picture goes straight to the window, with no copy into Effects.Frame.
  if (x == 0 && y == 0) {
    ShowOnWindow(picture, {0, 0, kStageWidth, kStageHeight});
    return;
  }
  ShiftedFrame(picture, x, y, Effects.Frame);
  ShowOnWindow(Effects.Frame, Effects.Frame.Bounds());
}

void TForm1::ShakeOffset(int x, int y) { ShowShifted(StageSurface, x, y); }

// Loads the "effect" script and parses the named definition; an empty or missing definition shows
// nothing. The picture and offset carry over from step to step, so a move step shifts whatever was
// last shown, which before any drawing step is a capture of the window. The stage is shown
// unshifted at the end, also when a click cuts the effect short.
void TForm1::PlayEffect(const std::string& name) {
  if (!LoadScript("effect", 2)) return;
  std::vector<std::string> lines;
  for (int32_t position = 0; position < Script.ConfigSize;) lines.push_back(ReadTableLine(&position));
  const std::vector<EffectStep> steps = ParseEffectDefinition(lines, name);
  if (steps.empty()) return;

  // What the window shows when a step moves it before any step has drawn.
  Surface& before = Effects.WindowPicture;
  before.Resize(kStageWidth, kStageHeight);
  host_.CaptureWindow(before);
  KeepStageSize(TransitionWork);
  KeepStageSize(PreviousScreen);
  const Surface* shown = &before;
  int dx = 0, dy = 0;
  bool negativeReady = false;  // TransitionWork holds the stage's negative
  ClickableEffect effect(*this);
  ResetFrameClock();
  for (const EffectStep& step : steps) {
    switch (step.kind) {
      case EffectStep::Kind::ShowStage: shown = &StageSurface; break;
      case EffectStep::Kind::Fill:
        TransitionWork.Fill(step.b, step.g, step.r);
        negativeReady = false;
        shown = &TransitionWork;
        break;
      case EffectStep::Kind::Blend:
        PreviousScreen.Fill(step.b, step.g, step.r);
        // The colour surface gets weight step.weight and the stage gets 256 minus it.
        CrossFadeFrame(PreviousScreen, StageSurface, step.weight, TransitionWork);
        negativeReady = false;
        shown = &TransitionWork;
        break;
      case EffectStep::Kind::Negative:
        // The negative is built once and reused by later Negative steps until a Fill or Blend
        // overwrites TransitionWork.
        if (!negativeReady) {
          CopyOverlapping(StageSurface, TransitionWork);
          // Inverting every byte gives 255 minus each channel.
          for (uint8_t& byte : TransitionWork.pixels) byte = static_cast<uint8_t>(~byte);
          negativeReady = true;
        }
        shown = &TransitionWork;
        break;
      case EffectStep::Kind::MoveWindow:
        dx = step.x;
        dy = step.y;
        break;
    }
    // Every step, move steps included, shows a frame and waits out its duration before the click
    // check.
    ShowShifted(*shown, dx, dy);
    FramePace(step.duration);
    if (effect.Ended()) break;
  }
  ShowOnWindow(StageSurface, StageSurface.Bounds());
}

void TForm1::SpecialEffect(char which) {
  switch (which) {
    case '0': WhiteFlash(); break;
    case '1': WindowJolt(); break;
    case '3': case '4': SepiaFlash(); break;
    case '6': ShowCompletion(); break;
    default: break;
  }
}

void TForm1::WhiteFlash() {
  TransitionWork.Resize(kStageWidth, kStageHeight);
  host_.CaptureWindow(TransitionWork);
  Surface& white = Effects.Frame;
  white.Resize(kStageWidth, kStageHeight);
  white.Fill(255, 255, 255);
  // Makes seven flashes, each 20 units of white and then 20 of the captured window. A wait that
  // must end stops the loop before the next flash, leaving the captured window on screen.
  for (int i = 0; i < 7 && !WaitingMustEnd(); ++i) {
    ShowOnWindow(white, white.Bounds());
    WaitUntil(host_.Now() + 20);
    ShowOnWindow(TransitionWork, TransitionWork.Bounds());
    WaitUntil(host_.Now() + 20);
  }
}

void TForm1::WindowJolt() {
  Surface& picture = Effects.WindowPicture;
  picture.Resize(kStageWidth, kStageHeight);
  host_.CaptureWindow(picture);
  ResetFrameClock();
  // n runs 20, 18, ... 2, giving ten frames whose offset alternates with bit 1 of n: -20, 20, -20
  // and so on. The final show restores the unshifted picture.
  for (int n = 20; n >= 2 && !WaitingMustEnd(); n -= 2) {
    ShowShifted(picture, 0, (n & 2) ? 20 : -20);
    FramePace(50);
  }
  ShowOnWindow(picture, picture.Bounds());
}

void TForm1::SepiaFlash() {
  // State.Busy stays set for the whole fade and is cleared at the end.
  State.Busy = 1;
  ApplySceneFilterTo(SceneSurface, kFilterSepia, 0);
  CopyOverlapping(SceneSurface, StageSurface);
  RedrawTextWindow();
  KeepStageSize(TransitionWork);
  KeepStageSize(PreviousScreen);
  ResetFrameClock();
  // a is the weight of the filtered stage, and PreviousScreen gets 256 - a. It starts at 48 and
  // grows by 8 times FramePace's return, so slow frames skip steps, and int64 keeps the sum from
  // overflowing. The final show draws the stage exactly.
  for (int64_t a = 48; a < 256 && !WaitingMustEnd(); a += 8 * int64_t{FramePace(20)}) {
    CrossFadeFrame(StageSurface, PreviousScreen, static_cast<int>(a), TransitionWork);
    ShowOnWindow(TransitionWork, TransitionWork.Bounds());
  }
  ShowOnWindow(StageSurface, StageSurface.Bounds());
  State.Busy = 0;
}

void TForm1::ShowCompletion() {
  int set = 0;
  // Counts set flags within the completion ranges only.
  for (int n = 1; n <= 607; ++n) {
    if (IsCompletionFlag(n) && Banks.F.Get(n)) ++set;
  }
  // Integer division truncates the percentage.
  const std::string percent = std::to_string(set * 100 / kCompletionFlagCount);
  constexpr int kHeight = 32, kRightEdge = 570, kTop = 12;
  Surface& window = Effects.Frame;
  window.Resize(kStageWidth, kStageHeight);
  host_.CaptureWindow(window);
  // A call with no target only measures the width, so the second call can make the text end at
  // kRightEdge.
  const int width = Glyphs.DrawLine(percent, kHeight, nullptr, 0, 0, 0);
  Glyphs.DrawLine(percent, kHeight, &window, kRightEdge - width, kTop, kWhite);
  ShowOnWindow(window, window.Bounds());
}

void TForm1::ShakeCommand(const char* arg) {
  const std::vector<std::string> fields = SplitFields(arg, ",");
  // fields[0] always exists, since SplitFields returns at least one field. The amplitude defaults
  // to 20 and the period to 50.
  const int type = ReadNumber(fields[0].c_str());
  const int amplitude = fields.size() > 1 ? ReadNumber(fields[1].c_str()) : 20;
  const int period = fields.size() > 2 ? ReadNumber(fields[2].c_str()) : 50;
  ClickableEffect effect(*this);
  ResetFrameClock();
  // p falls by 2 times FramePace's return, so the shake shrinks and its sign alternates; type 2
  // takes a random direction each frame. An amplitude of 0 or less shakes nothing and only
  // restores the stage.
  for (int64_t p = amplitude; p > 0 && !effect.Ended();) {
    int x = 0, y = 0;
    ShakeStepOffset(type, static_cast<int>(p), type == 2 ? Random.Next(8) : 0, &x, &y);
    ShakeOffset(x, y);
    p -= 2 * int64_t{FramePace(period)};
  }
  // Always ends at offset 0, so the stage is left unshifted even when a click ends the shake.
  ShakeOffset(0, 0);
}

}  // namespace glomix
