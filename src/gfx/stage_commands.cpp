// The script commands that change the stage: pictures, sprites, the overlay, parts sheets, the
// wipe mask and fades. Each parses its argument exactly as written in the script and drives the
// stage (stage.cpp) and the transitions (transitions.cpp).
#include <algorithm>
#include <cstring>

#include "app/form1.h"
#include "gfx/picture.h"
#include "gfx/stage.h"
#include "script/command_table.h"

namespace glomix {

namespace {
constexpr size_t kPictureNameMax = 64;
constexpr size_t kDirectNameMax = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text of `arg` up to the first of `stops` (or the end), at most `max` bytes.
std::string NameUntil(const char* arg, const char* stops, size_t max, size_t* end) {
  size_t i = 0;
  while (arg[i] && !std::strchr(stops, arg[i]) && i < max) ++i;
  *end = i;
  return std::string(arg, i);
}
}  // namespace

PictureCommandArgs ParsePictureCommand(std::string_view argument) {
  PictureCommandArgs out;
  size_t i = 0;
  while (i < argument.size() && argument[i] != ' ' && argument[i] != ',' && argument[i] != ']' &&
         out.name.size() < kPictureNameMax) {
    out.name.push_back(argument[i++]);
  }
  if (i >= argument.size() || (argument[i] != ' ' && argument[i] != ',')) return out;
  for (++i; i < argument.size() && i < kPictureNameMax; ++i) {
    const char c = argument[i];
    if (c == ']') break;
    if (IsDigit(c)) {
      int64_t kind = 0;
      while (i < argument.size() && IsDigit(argument[i])) {
        kind = std::min<int64_t>(kind * 10 + (argument[i] - '0'), INT32_MAX);
        ++i;
      }
      --i;
      out.kind = static_cast<int>(kind);
    } else if (c == 'L' || c == 'l') {
      out.side = 'L';
    } else if (c == 'R' || c == 'r') {
      out.side = 'R';
    }
  }
  return out;
}

int TForm1::StageCommand(int index, const char* line) {
  const char* arg = CommandArgument(index, line);
  switch (index) {
    case Command::Gra: return PictureCommand(arg, false);
    case Command::Grb: return PictureCommand(arg, true);

    case Command::Bg: {
      InvalidateWindowImage();
      size_t end = 0;
      const std::string pictureSource = NameUntil(arg, " ,]", kPictureNameMax, &end);
      int kind = -1;
      if (arg[end] == ' ' || arg[end] == ',') {
        const char* rest = arg + end + 1;
        while (*rest == ' ') ++rest;
        if (IsDigit(*rest) || *rest == '-' || *rest == '+') kind = ReadNumber(rest);
      }
      Stage.EditorBgName = pictureSource;
      Stage.EditorBgLine = Script.LineStart;
      Stage.EditorSpriteLayout = 0;
      SetBackground(pictureSource);
      Stage.BackgroundName = pictureSource.substr(0, kBackgroundNameMax);
      if (Stage.DeferUpdate) return CommandResult(index);
      ClearSprites();
      UpdateScreen(kind);
      Stage.DeferUpdate = 0;
      return CommandResult(index);
    }

    case Command::Spr:
    case Command::Char: {
      const int kind = LoadSpriteSet(arg);
      UpdateScreen(kind);
      Stage.EditorSpriteSpec = Stage.SpriteSetText;
      Stage.EditorSpriteLine = Script.LineStart;
      Stage.EditorSpriteLayout = Stage.SpriteCount;
      return CommandResult(index);
    }

    case Command::Clrb: return ClearSpritesCommand(arg);
    case Command::Ovr: return OverlayCommand(arg);

    case Command::Fix:
      host_.CaptureWindow(SceneSurface);
      KeepStageSize(SceneSurface);
      Banks.S(23) = 0;
      StageSurface.pixels = SceneSurface.pixels;
      return CommandResult(index);

    case Command::PartsLoad: {
      const char* comma = std::strchr(arg, ',');
      if (comma) {
        LoadStagePicture(std::string(arg, comma), PartsSheet);
        LoadStagePicture(comma + 1, TransitionWork);
        // A sheet larger than the stage keeps its outer parts for the click map's highlights;
        // the next transition takes the surface back as its 800 x 600 work frame.
        GrowToStageSize(TransitionWork);
        Banks.S(15) = 1;
      } else {
        LoadStagePicture(arg, PartsSheet);
        Banks.S(15) = 0;
      }
      return CommandResult(index);
    }

    case Command::Ptset: return PartsSetCommand(arg);
    case Command::Direct: return DirectCommand(arg);

    case Command::Wipeset:
      LoadPicture(Archives, arg, WipeMask);
      KeepStageSize(WipeMask);  // the mask wipe reads it as a whole stage frame
      return CommandResult(index);

    case Command::FadeIn:
      Banks.S(16) = ReadNumber(arg);
      UpdateScreen(3);
      return CommandResult(index);

    case Command::FadeOut: {
      Banks.S(16) = ReadNumber(arg);
      // The picture command "S000,3" without its own DeferUpdate handling: after a "grb" the
      // black background is only recorded.
      const PictureCommandArgs black = ParsePictureCommand("S000,3");
      Stage.BackgroundName = black.name;
      FillWithColourCode(BackgroundSurface, black.name);
      Stage.BackgroundChanged = 1;
      if (!Stage.DeferUpdate) {
        ClearSprites();
        UpdateScreen(black.kind);
        Stage.DeferUpdate = 0;
      }
      return CommandResult(index);
    }

    case Command::Cgfull:
      MarkAllPicturesSeen();
      return CommandResult(index);

    default:
      return CommandResult(index);
  }
}

// "gra" and "grb": a background (A...), a sprite (B..., optionally at the left or right of a
// pair) or a colour (S...).
int TForm1::PictureCommand(const char* arg, bool deferred) {
  InvalidateWindowImage();
  Stage.DeferUpdate = deferred ? 1 : 0;
  const PictureCommandArgs a = ParsePictureCommand(arg);
  const char first = a.name.empty() ? 0 : static_cast<char>(a.name[0] & ~0x20);  // upper case

  if (first == 'A') {
    Stage.BackgroundName = a.name.substr(0, kBackgroundNameMax);
    SetBackground(UpperCaseSjis(a.name));
    if (!Stage.DeferUpdate || a.kind > 0) {
      ClearSprites();
      UpdateScreen(a.kind);
      Stage.EditorSpriteLayout = 0;
    }
    Stage.EditorBgName = Stage.BackgroundName;
    Stage.EditorBgLine = Script.LineStart;
  } else if (first == 'B') {
    std::string set;
    if (a.side == 'L') {
      Stage.SpriteNames[0] = a.name;
      set = Stage.SpriteNames[0] + "," + Stage.SpriteNames[1];
    } else if (a.side == 'R') {
      if (Stage.SpriteCount == 1) Stage.SpriteNames[0].clear();
      Stage.SpriteNames[1] = a.name;
      set = Stage.SpriteNames[0] + "," + Stage.SpriteNames[1];
    } else {
      for (int i = 0; i < 4; ++i) Stage.SpriteNames[i].clear();
      Stage.SpriteCount = 1;
      set = a.name;
    }
    Stage.EditorSpriteSpec = set;
    Stage.EditorSpriteLine = Script.LineStart;
    Stage.EditorSpriteLayout = Stage.SpriteCount;
    LoadSpriteSet(set);
    if (!Stage.DeferUpdate) {
      UpdateScreen(a.kind);
      Stage.DeferUpdate = 0;
    }
  } else if (first == 'S') {
    Stage.BackgroundName = a.name.substr(0, kBackgroundNameMax);
    FillWithColourCode(BackgroundSurface, a.name);
    Stage.BackgroundChanged = 1;
    if (!Stage.DeferUpdate) {
      ClearSprites();
      UpdateScreen(a.kind);
      Stage.DeferUpdate = 0;
    }
  }
  if (deferred) return 0;

  // The transition may have been cut short or the window asked to close meanwhile.
  int result = 0;
  if (State.EffectInterrupt == 1) {
    result = 1;
  } else if (State.EffectInterrupt == 2) {
    host_.CaptureWindow(PreviousScreen);
    KeepStageSize(PreviousScreen);
    const MessageResult answer = host_.ShowMessage(kQuitQuestionText, kConfirmCaption,
                                                   MessageIcon::Question, MessageButtons::OkCancel);
    if (answer == MessageResult::Ok || answer == MessageResult::Yes) State.QuitRequested = 1;
    ShowOnWindow(PreviousScreen, PreviousScreen.Bounds());
    result = 1;
  }
  State.EffectInterrupt = 0;
  return result;
}

// "clrb": [kind][L or R].
int TForm1::ClearSpritesCommand(const char* arg) {
  InvalidateWindowImage();
  const int kind = IsDigit(arg[0]) ? ReadNumber(arg) : 0;
  const size_t length = std::strlen(arg);
  const char last = length ? arg[length - 1] : 0;
  if (last == 'L' || last == 'l') {
    Stage.SpriteNames[0].clear();
    Stage.SpriteSetText = ("," + Stage.SpriteNames[1]).substr(0, kSpriteSetTextMax);
  } else if (last == 'R' || last == 'r') {
    Stage.SpriteNames[1].clear();
    Stage.SpriteSetText = (Stage.SpriteNames[0] + ",").substr(0, kSpriteSetTextMax);
  } else {
    ClearSprites();
  }
  UpdateScreen(kind);
  return CommandResult(Command::Clrb);
}

// "ovr": NAME[,kind[,x[,y]]]; "OFF" hides the overlay.
int TForm1::OverlayCommand(const char* arg) {
  size_t end = 0;
  const std::string name = NameUntil(arg, ", ", kPictureNameMax, &end);
  int kind = 1;
  if (arg[end] == ',' || arg[end] == ' ') {
    const char* p = arg + end + 1;
    kind = ReadNumber(p);
    if ((p = std::strchr(p, ','))) {
      Banks.S(21) = ReadNumber(++p);
      if ((p = std::strchr(p, ','))) Banks.S(22) = ReadNumber(++p);
    }
  }
  Stage.OverlayName = name.substr(0, kOverlayNameMax);
  if (EqualsIgnoringCase(name, "OFF")) {
    Banks.S(35) = 0;
  } else {
    LoadPicture(Archives, name, OverlaySurface);
    Banks.S(35) = 1;
  }
  UpdateScreen(kind);
  State.TextWindowShown = 0;
  return CommandResult(Command::Ovr);
}

// "ptset": x1,y1,x2,y2,dx,dy (expressions). The rectangle (x1, y1)-(x2, y2) of the parts sheet
// goes onto the window at (dx, dy), aqua (red 0, green 255, blue 255) being transparent. Parts
// of the rectangle outside the sheet are black, as in a new picture.
int TForm1::PartsSetCommand(const char* arg) {
  const std::string text = NormalizeExpression(arg);
  int64_t v[6] = {};
  size_t start = 0;
  for (int i = 0; i < 6 && start <= text.size(); ++i) {
    v[i] = Evaluate(Expr, std::string_view(text).substr(start));
    const size_t comma = text.find(',', start);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const int64_t x1 = v[0], y1 = v[1], w = v[2] - v[0], h = v[3] - v[1], dx = v[4], dy = v[5];
  if (w <= 0 || h <= 0) return CommandResult(Command::Ptset);
  const int64_t left = std::max<int64_t>(dx, 0), top = std::max<int64_t>(dy, 0);
  const int64_t right = std::min<int64_t>(dx + w, kStageWidth), bottom = std::min<int64_t>(dy + h, kStageHeight);
  if (right <= left || bottom <= top) return CommandResult(Command::Ptset);
  Surface window;
  host_.CaptureWindow(window);
  KeepStageSize(window);
  for (int64_t y = top; y < bottom; ++y) {
    const int64_t sy = y1 + (y - dy);
    for (int64_t x = left; x < right; ++x) {
      const int64_t sx = x1 + (x - dx);
      uint8_t pixel[3] = {0, 0, 0};
      if (sx >= 0 && sy >= 0 && sx < PartsSheet.width && sy < PartsSheet.height) {
        std::memcpy(pixel, PartsSheet.Row(static_cast<int>(sy)) + sx * 3, 3);
      }
      if (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 0) continue;  // aqua
      std::memcpy(window.Row(static_cast<int>(y)) + x * 3, pixel, 3);
    }
  }
  ShowOnWindow(window, {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                        static_cast<int>(bottom - top)});
  return CommandResult(Command::Ptset);
}

// "direct": NAME,ms,x,y: the picture on the window at (x, y), then ms milliseconds of waiting
// with the messages pumped.
int TForm1::DirectCommand(const char* arg) {
  size_t end = 0;
  const std::string name = NameUntil(arg, ",", kDirectNameMax, &end);
  int32_t fields[3] = {0, 0, 0};
  const char* p = arg + end;
  for (int i = 0; i < 3 && *p == ','; ++i) {
    fields[i] = ReadNumber(++p);
    p = std::strchr(p, ',');
    if (!p) break;
  }
  const uint32_t start = host_.Now();
  fields[1] = std::clamp(fields[1], -100000, 100000);  // far off the stage either way
  fields[2] = std::clamp(fields[2], -100000, 100000);
  if (!LoadPicture(Archives, name, PartsSheet)) Problems.push_back("picture " + name);
  Surface window;
  host_.CaptureWindow(window);
  KeepStageSize(window);
  const Rect area = ClipRect({fields[1], fields[2], PartsSheet.width, PartsSheet.height}, kStageWidth, kStageHeight);
  for (int y = area.y; y < area.y + area.h; ++y) {
    std::memcpy(window.Row(y) + area.x * 3, PartsSheet.Row(y - fields[2]) + (area.x - fields[1]) * 3,
                static_cast<size_t>(area.w) * 3);
  }
  if (!area.Empty()) ShowOnWindow(window, area);
  const int64_t wait = fields[0];
  host_.ProcessMessages();
  for (;;) {
    const int64_t passed = static_cast<uint32_t>(host_.Now() - start);
    if (passed >= wait || !PassTime(static_cast<uint32_t>(std::min<int64_t>(wait - passed, 10)))) break;
  }
  return CommandResult(Command::Direct);
}

}  // namespace glomix
