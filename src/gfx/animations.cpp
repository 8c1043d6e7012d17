// JPEG movies from the animation archives ("anim", "animq") and animated backgrounds ("bg_anim"),
// with the text window kept on every frame of a running background.
#include "gfx/animations.h"

#include <algorithm>
#include <cstring>

#include "app/form1.h"
#include "gfx/jpeg_picture.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "gfx/screen_effects.h"
#include "gfx/stage.h"
#include "script/command_table.h"
#include "script/expressions.h"
#include "script/script_image.h"

namespace glomix {

namespace {

// Blanks go from both ends, a carriage return only from the end. BackgroundAnimationCommand trims
// every field this way.
std::string TrimmedField(std::string s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(s.begin());
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

// The value of one sequence character: 0-9, then A-Z as 10-35; -1 for anything else.
int SequenceValue(char c, bool digitsOnly) {
  // Lower-case letters and punctuation give -1, which ends a sequence in ParseFrameSequence.
  if (c >= '0' && c <= '9') return c - '0';
  if (!digitsOnly && c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

// Each byte is halved before the add, so the sum never passes 255. The low bits are lost:
// Half(255, 255) = 254 and Half(1, 1) = 0.
uint8_t Half(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a >> 1) + (b >> 1)); }

void AveragePixels(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[i] = Half(a[i], b[i]);
}

}  // namespace

int BackgroundAnimation::Advance() {
  if (sequenceLength <= 0) return currentFrame;
  position += 1;
  // Wraps past the end and recovers a negative position. With a length of 3, position 2 steps to
  // 3, wraps to 0 and shows sequence[0].
  if (position < 0 || position >= sequenceLength) position = 0;
  currentFrame = sequence[static_cast<size_t>(position)];
  return currentFrame;
}

void BackgroundAnimation::ResetSequence() {
  // The identity map, so a sequence length later set to the frame count plays frames 0, 1, 2 in
  // order.
  for (int i = 0; i < kMaxFrameSequence; ++i) sequence[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  sequenceLength = 0;
}

int ParseFrameSequence(std::string_view text, bool digitsOnly, int frameCount,
                       std::array<uint8_t, kMaxFrameSequence>& sequence) {
  int kept = 0;
  for (char c : text) {
    const int v = SequenceValue(c, digitsOnly);
    if (v < 0) break;
    // Frames not loaded and characters past capacity are dropped without ending the scan. With
    // three frames, "0A2" keeps 0 and 2 (A is 10) and returns 2.
    if (v >= frameCount || kept >= kMaxFrameSequence) continue;
    sequence[static_cast<size_t>(kept++)] = static_cast<uint8_t>(v);
  }
  return kept;
}

void Enlarge2x(const Surface& small, Surface& large) {
  const int w = small.width, h = small.height;
  if (large.width != 2 * w || large.height != 2 * h) large.Resize(2 * w, 2 * h);
  if (w < 2 || h < 2) {  // too small to interpolate: every pixel becomes a 2 x 2 block
    for (int y = 0; y < 2 * h; ++y) {
      for (int x = 0; x < 2 * w; ++x) std::memcpy(large.Row(y) + x * 3, small.Row(y / 2) + (x / 2) * 3, 3);
    }
    return;
  }
  // In each even row, even columns take the source pixels and odd columns the average of their two
  // neighbours.
  for (int r = 0; r < h; ++r) {
    const uint8_t* s = small.Row(r);
    uint8_t* l = large.Row(2 * r);
    for (int i = 0; i + 1 < w; ++i) {
      std::memcpy(l + (2 * i) * 3, s + i * 3, 3);
      std::memcpy(l + (2 * i + 2) * 3, s + (i + 1) * 3, 3);
      AveragePixels(s + i * 3, s + (i + 1) * 3, l + (2 * i + 1) * 3, 3);
    }
    std::memcpy(l + (2 * w - 2) * 3, l + (2 * w - 3) * 3, 3);
    std::memcpy(l + (2 * w - 1) * 3, l + (2 * w - 3) * 3, 3);
  }
  const size_t rowBytes = static_cast<size_t>(large.Stride());
  // Odd rows are the average of the even rows above and below, taken over the whole stride.
  for (int r = 0; r + 1 < h; ++r) AveragePixels(large.Row(2 * r), large.Row(2 * r + 2), large.Row(2 * r + 1), rowBytes);
  std::memcpy(large.Row(2 * h - 2), large.Row(2 * h - 4), rowBytes);
  std::memcpy(large.Row(2 * h - 1), large.Row(2 * h - 3), rowBytes);
}

int64_t MovieFrameDue(int64_t position, uint32_t periodMs, bool microsecondSchedule) {
  if (!microsecondSchedule) return position * int64_t{periodMs};
  int64_t us = int64_t{periodMs} * 1000;
  // The microsecond schedule takes 33 as 33333 us, so frame 30 is due at 30 * 33333 / 1000 = 999
  // ms rather than 990. Frame 3 at period 15 is due at 3 * 66666 / 1000 = 199.
  if (periodMs == 33) us = 33333;
  if (periodMs == 15) us = 66666;
  return position * us / 1000;
}

// ---- Commands.

int TForm1::AnimationCommand(int index, const char* line) {
  const char* arg = CommandArgument(index, line);
  if (index == Command::BgAnim) {
    BackgroundAnimationCommand(arg);
  } else {
    // A q or Q at index 5 of the line chooses the double size.
    const bool doubleSize = std::strlen(line) > 5 && (line[5] == 'q' || line[5] == 'Q');
    PlayAnimationMovie(arg, doubleSize);
  }
  return CommandResult(index);
}

void TForm1::PlayAnimationMovie(const char* arg, bool doubleSize) {
  const std::vector<std::string> fields = ObjectArguments(arg);
  if (fields.empty()) return;
  const std::string& name = fields[0];
  // Fields are the name, x, y, then an expression whose non-zero value makes the movie skippable.
  const int x = fields.size() > 1 ? ReadNumber(fields[1].c_str()) : 0;
  const int y = fields.size() > 2 ? ReadNumber(fields[2].c_str()) : 0;
  const bool skippable = fields.size() > 3 && Evaluate(Expr, fields[3]) != 0;

  std::vector<uint8_t> entry;
  bool found = false;
  // Archives are searched in order, and the first one holding the name is used even when reading
  // it then fails.
  for (const ArchiveIndex& archive : Archives.Anim) {
    const int position = archive.FindEntry(name);
    if (position < 0) continue;
    found = ReadEntry(archive, position, &entry);
    break;
  }
  AnimationEntry movie;
  // A failure is only recorded in Problems; no state flag has been set yet.
  if (!found || !ParseAnimationEntry(entry, &movie)) {
    Problems.push_back("movie " + name);
    return;
  }

  const std::span<const uint8_t> sound = AnimationSoundData(entry, movie);
  if (!sound.empty()) {
    // A streamed sound goes to the music stream as its own copy of the bytes and is stopped with
    // the music track at the end.
    if (movie.SoundIsStreamed()) StartMusicStream(std::vector<uint8_t>(sound.begin(), sound.end()), true);
    else PlayAnimSound(sound);
  }
  // MenuLock, Busy and EffectRunning hold for the whole loop and are cleared after it.
  // EffectInterrupt starts at 0 so an earlier interrupt cannot end this movie.
  State.MenuLock = 1;
  RefreshMenus();
  State.Busy = 1;
  State.EffectRunning = 1;
  State.EffectInterrupt = 0;

  // Frames are drawn onto a copy of what the window shows, and the part they cover is shown.
  Surface canvas(kStageWidth, kStageHeight);
  host_.CaptureWindow(canvas);
  Surface picture, small, large;
  if (doubleSize) {
    // The double size draws over a white stage. The small surface is clamped to at least 2 x 2, so
    // Enlarge2x takes its interpolating path, and to at most the stage.
    Settings.AnimQuality = 1;
    StageSurface.Fill(255, 255, 255);
    small.Resize(std::clamp<int>(static_cast<int>(std::min<uint32_t>(movie.width, kStageWidth)), 2, kStageWidth),
                 std::clamp<int>(static_cast<int>(std::min<uint32_t>(movie.height, kStageHeight)), 2, kStageHeight));
  }
  // Decodes one frame; false when its data is damaged or missing.
  auto decode = [&](const AnimationFrame& frame) {
    const std::span<const uint8_t> data = AnimationFrameData(entry, frame);
    // Frames whose bytes lie outside the entry count as damaged; `picture` is reused for every
    // frame.
    return !data.empty() && DecodeJpegPicture(data, picture);
  };
  auto showArea = [&](const Surface& from, int atX, int atY) {
    // The frame goes onto the canvas in full and only its clipped area is shown, so a frame wholly
    // off the stage shows nothing.
    CopyClipped(from, 0, 0, from.width, from.height, canvas, atX, atY);
    const Rect area = ClipRect({atX, atY, from.width, from.height}, kStageWidth, kStageHeight);
    if (!area.Empty()) ShowOnWindow(canvas, area);
  };
  // Shows frame `k`; a partial frame stands at its own place within the picture.
  auto showFrame = [&](const AnimationFrame& frame) {
    if (!decode(frame)) return;
    const bool partial = frame.kind == uint16_t(AnimationFrameKind::Partial);
    const int fx = partial ? frame.x : 0, fy = partial ? frame.y : 0;
    if (!doubleSize) {
      showArea(picture, x + fx, y + fy);
      return;
    }
    // In the double size a partial frame patches `small` at its own place, then the whole of
    // `small` is enlarged and shown at (x, y). `small` therefore carries the picture from frame to
    // frame.
    CopyClipped(picture, 0, 0, picture.width, picture.height, small, fx, fy);
    Enlarge2x(small, large);
    showArea(large, x, y);
  };

  const std::vector<AnimationFrame>& frames = movie.frames;
  const int64_t count = static_cast<int64_t>(frames.size());
  // At least 1 also keeps the divisions below from dividing by zero.
  const int64_t period = std::max<uint32_t>(movie.periodMs, 1);  // a period of 0 plays as fast as it can
  const uint32_t start = host_.Now();
  int64_t pos = 0, skipped = 0;
  while (pos < count) {
    const AnimationFrame& frame = frames[static_cast<size_t>(pos)];
    switch (static_cast<AnimationFrameKind>(frame.kind)) {
      case AnimationFrameKind::Key:
        showFrame(frame);
        skipped = 0;
        break;
      case AnimationFrameKind::Partial:
        // After a skip the picture lacks what the skipped frames changed, so partial frames wait
        // for the next key frame or repeat marker.
        if (skipped == 0) showFrame(frame);
        break;
      case AnimationFrameKind::Repeat:
        // Late frames were skipped: the key frames among them are drawn again, newest first,
        // back to the first partial frame.
        for (int64_t k = pos - 1; skipped > 0 && k >= pos - skipped && k >= 0; --k) {
          const AnimationFrame& back = frames[static_cast<size_t>(k)];
          if (back.kind == uint16_t(AnimationFrameKind::Partial)) break;
          if (back.kind == uint16_t(AnimationFrameKind::Key)) showFrame(back);
        }
        break;
      default: break;
    }
    host_.ProcessMessages();
    // Lateness is the time since the start minus the time this frame was due.
    const int64_t late = int64_t{host_.Now() - start} - MovieFrameDue(pos, movie.periodMs, doubleSize);
    // Worked example: with period 40 and late 130, three periods are skipped, the loop waits 40 -
    // 10 = 30 ms and moves four frames on.
    if (late > period) {
      skipped = late / period;
      if (late % period != 0) PassTime(static_cast<uint32_t>(period - late % period));
      pos += skipped + 1;
    } else {
      // On time or early: late 10 waits 30 ms and late -20 waits 60 ms. Exactly one period late
      // moves on without waiting.
      if (late != period) PassTime(static_cast<uint32_t>(period - late));
      pos += 1;
      skipped = 0;
    }
    // An interrupt ends only a skippable movie, and S36 is set to 1 to record the skip. A movie
    // that is not skippable plays on.
    if (State.EffectInterrupt != 0 && skippable) {
      Banks.S(36) = 1;
      break;
    }
    if (WaitingMustEnd()) break;
  }

  // The last picture stays in the stage for the normal size (the double size only decodes it).
  // A partial last frame is only a patch: the picture is its key frame with every partial frame
  // after it, so that a redraw of the window shows the movie's end whole.
  if (count > 0 && !doubleSize) {
    // Back to the last key frame, or to frame 0 when none comes before.
    int64_t first = count - 1;
    while (first > 0 && frames[static_cast<size_t>(first)].kind != uint16_t(AnimationFrameKind::Key)) --first;
    // The area starts at the movie's size; a decoded key frame replaces it with its own picture's
    // size.
    Rect area{x, y, static_cast<int>(std::min<uint32_t>(movie.width, kStageWidth)),
              static_cast<int>(std::min<uint32_t>(movie.height, kStageHeight))};
    for (int64_t k = first; k < count; ++k) {
      const AnimationFrame& frame = frames[static_cast<size_t>(k)];
      if (!decode(frame)) continue;  // a repeat marker, or damaged data
      const bool partial = frame.kind == uint16_t(AnimationFrameKind::Partial);
      if (!partial) area = {x, y, picture.width, picture.height};
      CopyClipped(picture, 0, 0, picture.width, picture.height, canvas, x + (partial ? frame.x : 0),
                  y + (partial ? frame.y : 0));
    }
    // Only the movie's area of the canvas goes into the stage, so the rest of the stage keeps what
    // it had.
    CopyClipped(canvas, area.x, area.y, area.w, area.h, StageSurface, area.x, area.y);
    const Rect shown = ClipRect(area, kStageWidth, kStageHeight);
    if (!shown.Empty()) ShowOnWindow(canvas, shown);
  }

  if (movie.SoundIsStreamed()) StopMusicTrack();  // the movie's sound took the music's place
  else if (movie.HasSound()) StopAnimSound();
  State.EffectRunning = 0;
  State.Busy = 0;
  State.MenuLock = 0;
  RefreshMenus();
}

BackgroundFrame& TForm1::BackgroundSlot(int k) {
  BackgroundAnimation& a = Animation;
  while (static_cast<int>(a.frameSlots.size()) <= k) a.frameSlots.push_back(std::make_unique<BackgroundFrame>());
  BackgroundFrame& f = a.Frame(k);
  // The under-window buffers follow the text window's size, with negatives read as 0, and are
  // resized only when that size changed.
  const int w = std::max(Config.TXW_SIZE_X, 0), h = std::max(Config.TXW_SIZE_Y, 0);
  if (f.underWindow.width != w || f.underWindow.height != h) {
    f.underWindow.Resize(w, h);
    f.windowImage.Resize(w, h);
  }
  return f;
}

void TForm1::LoadBackgroundFrame(int k, const std::string& name) {
  BackgroundFrame& f = BackgroundSlot(k);
  // A name the slot already holds is not read again, so frames kept by ReleaseBackgroundAnimation
  // are reused.
  if (f.name == name) return;
  // A picture that cannot be loaded leaves the slot's old picture under the new name.
  Surface picture;
  if (LoadPicture(Archives, name, picture)) CopyOverlapping(picture, f.picture);
  else Problems.push_back("picture " + name);
  // The window area of the new picture is saved clean before anything is drawn into it.
  // RestoreAnimationUnderWindow and EndBackgroundAnimation copy it back.
  CopyClipped(f.picture, Config.TXW_OFS_X, Config.TXW_OFS_Y, f.underWindow.width, f.underWindow.height,
              f.underWindow, 0, 0);
  f.name = name;
}

void TForm1::BuildOffsetFrame(int k, int weight, int x, int y) {
  BackgroundFrame& f = BackgroundSlot(k);
  Surface& frame = f.picture;
  // The frame starts as the scene, and the scene shifted by (x, y) goes over it, so the strip the
  // shift uncovers keeps the unshifted scene.
  CopyOverlapping(SceneSurface, frame);
  CopyClipped(SceneSurface, 0, 0, kStageWidth, kStageHeight, frame, x, y);
  const int64_t width = kStageWidth - std::abs(int64_t{x});
  // Weight 0 or a shift as wide as the stage leaves the plain shifted copy.
  if (weight != 0 && width > 0 && StageSurface.width >= kStageWidth && StageSurface.height >= kStageHeight) {
    std::vector<uint8_t> shifted(static_cast<size_t>(width) * 3);
    for (int r = 0; r < kStageHeight; ++r) {
      // Rows whose partner row r + y lies off the stage keep the shifted copy.
      const int64_t other = int64_t{r} + y;
      if (other < 0 || other >= kStageHeight) continue;
      const uint8_t* here = StageSurface.Row(r);
      const uint8_t* there = StageSurface.Row(static_cast<int>(other));
      if (x >= 0) {  // the blend goes into the frame from column x on
        BlendSpanPixels(here, there, frame.Row(r) + x * 3, weight, static_cast<int>(width));
        continue;
      }
      // A left shift blends the first 800 - |x| columns, each with the stage |x| columns to its
      // left; left of the stage that is the stage's first column. The last |x| columns keep what
      // the displaced copy left there.
      for (int64_t c = 0; c < width; ++c) std::memcpy(&shifted[c * 3], there + std::max<int64_t>(c + x, 0) * 3, 3);
      BlendSpanPixels(here, shifted.data(), frame.Row(r), weight, static_cast<int>(width));
    }
  }
  CopyClipped(frame, Config.TXW_OFS_X, Config.TXW_OFS_Y, f.underWindow.width, f.underWindow.height,
              f.underWindow, 0, 0);
  // With the name cleared, a later LoadBackgroundFrame with a non-empty name reads its picture
  // anew.
  f.name.clear();
}

void TForm1::BackgroundAnimationCommand(const char* arg) {
  BackgroundAnimation& a = Animation;
  std::vector<std::string> fields = SplitFields(arg, ",");
  for (std::string& f : fields) f = TrimmedField(std::move(f));
  // Busy holds the frame loop off while the command runs; one that was set already stays set.
  ++State.Busy;
  // Releases Busy on every return below.
  struct BusyRelease {
    uint8_t& busy;
    ~BusyRelease() { if (busy > 0) --busy; }
  } release{State.Busy};

  // Forms are END; RELEASE; "interval,name,..." ending in an optional "#seq" or ">seq"; or
  // "OFS,interval,weight,x,y,..." with an optional "#seq" in a weight's place.
  if (EqualsIgnoringCase(fields[0], "END")) {
    EndBackgroundAnimation();
    return;
  }
  if (EqualsIgnoringCase(fields[0], "RELEASE")) {
    ReleaseBackgroundAnimation();
    return;
  }
  const bool offsetForm = EqualsIgnoringCase(fields[0], "OFS");
  const size_t first = offsetForm ? 1 : 0;
  if (fields.size() <= first) return;
  a.interval = ReadNumber(fields[first].c_str());
  // Given only an interval, the command changes the interval of a running animation and leaves its
  // frames and sequence alone.
  if (fields.size() <= first + 1) return;
  a.ResetSequence();
  a.offsetMode = offsetForm;

  int frames = 0;
  bool once = false;
  if (offsetForm) {
    // Triples of weight, x, y start at field 2. "OFS,2,128,4,0,128,-4,0,#0101" builds two frames
    // and plays 0,1,0,1 at interval 2.
    for (size_t i = 2; i < fields.size(); i += 3) {
      const std::string& w = fields[i];
      if (w.empty()) break;
      if (w[0] == '#') {
        a.sequenceLength = ParseFrameSequence(std::string_view(w).substr(1), true, frames, a.sequence);
        break;
      }
      // Frames past kMaxBackgroundFrames are read but not built; the loop goes on to find a
      // sequence.
      if (frames >= kMaxBackgroundFrames) continue;
      const int x = i + 1 < fields.size() ? ReadNumber(fields[i + 1].c_str()) : 0;
      const int y = i + 2 < fields.size() ? ReadNumber(fields[i + 2].c_str()) : 0;
      BuildOffsetFrame(frames++, ReadNumber(w.c_str()), x, y);
    }
  } else {
    for (size_t i = 1; i < fields.size(); ++i) {
      const std::string& field = fields[i];
      if (field.empty()) break;
      // '#' loops the sequence and '>' plays it once. Either ends the list of names, so any name
      // after it is ignored.
      if (field[0] == '#' || field[0] == '>') {
        once = field[0] == '>';
        a.sequenceLength = ParseFrameSequence(std::string_view(field).substr(1), false, frames, a.sequence);
        break;
      }
      if (frames < kMaxBackgroundFrames) LoadBackgroundFrame(frames++, field);
    }
  }

  if (once) {
    // Played once inside the command, 30 ms per interval step; nothing keeps running, so the
    // menus a running loop held back come back.
    ClickableEffect effect(*this);
    ResetFrameClock();
    for (int64_t v = 0; v < a.sequenceLength; v += FramePace(int64_t{a.interval} * 30)) {
      ShowBackgroundFrame(a.sequence[static_cast<size_t>(v)]);
      if (effect.Ended()) break;
    }
    // Afterwards no loop runs and the text window counts as hidden.
    a.activeFrames = 0;
    State.TextWindowShown = 0;
    RefreshMenus();
    return;
  }
  // Without a sequence, every loaded frame plays in order through the identity map ResetSequence
  // left.
  if (a.sequenceLength == 0) a.sequenceLength = frames;
  a.activeFrames = frames;
  RefreshMenus();
  ComposeScreen();
}

void TForm1::ShowBackgroundFrame(int frame) {
  if (frame < 0 || frame >= static_cast<int>(Animation.frameSlots.size())) return;
  const Surface& picture = Animation.Frame(frame).picture;
  ShowOnWindow(picture, picture.Bounds());
}

void TForm1::EndBackgroundAnimation() {
  BackgroundAnimation& a = Animation;
  // The frame on show comes from the sequence when the position is valid, otherwise from the last
  // frame Advance returned.
  const int frame = a.position >= 0 && a.position < a.sequenceLength ? a.sequence[static_cast<size_t>(a.position)]
                                                                      : a.currentFrame;
  a.activeFrames = 0;
  if (a.offsetMode) {
    // Offset frames carry no picture name, so the background is rebuilt from the stage's
    // background name.
    SetBackground(Stage.BackgroundName);
    ComposeScene();
    ApplySceneFilter();
  } else if (frame < static_cast<int>(a.frameSlots.size())) {
    // The frame on show becomes the background, its window area clean again.
    const BackgroundFrame& f = a.Frame(frame);
    Stage.BackgroundName = f.name.substr(0, kBackgroundNameMax);
    CopyOverlapping(f.picture, BackgroundSurface);
    CopyClipped(f.underWindow, 0, 0, f.underWindow.width, f.underWindow.height, BackgroundSurface,
                Config.TXW_OFS_X, Config.TXW_OFS_Y);
    CopyOverlapping(BackgroundSurface, SceneSurface);
  }
  // An out-of-range frame leaves the background as it was; the redraw happens either way.
  InvalidateWindowImage();
  ComposeScreen();
  NewPage();
  ShowOnWindow(StageSurface, StageSurface.Bounds());
  RefreshMenus();
}

void TForm1::ReleaseBackgroundAnimation() {
  BackgroundAnimation& a = Animation;
  // Frames are kept unless memory-save mode is on, so a later command naming the same pictures
  // finds them loaded.
  a.activeFrames = 0;
  if (Settings.MemorySaveMode) a.frameSlots.clear();
  InvalidateWindowImage();
  ComposeScreen();
  NewPage();
  ShowOnWindow(StageSurface, StageSurface.Bounds());
  RefreshMenus();
}

// ---- The frame loop's step and the stage's hooks.

bool TForm1::AnimationRunning() { return Animation.Running(); }

// The frames and the sequence stay; only the loop stops.
void TForm1::StopAnimatedBackground() { Animation.activeFrames = 0; }

void TForm1::AnimatedBackgroundStep() {
  BackgroundAnimation& a = Animation;
  if (!a.Running()) return;
  // Runs on every interval-th pass, an interval below 1 counting as 1. With interval 3, passes 0,
  // 3 and 6 advance.
  if (State.PassCounter % static_cast<uint32_t>(std::max(a.interval, 1)) != 0) return;
  const int frame = a.Advance();
  if (frame < 0 || frame >= a.FrameCount()) return;
  BackgroundFrame& f = a.Frame(frame);
  // In play the frame is shown as it is, with the window image already drawn into it. With the
  // text hidden, the clean window area is put back through the stage first. Other modes advance
  // without drawing.
  if (State.ScreenMode == Screen::Play) {
    ShowOnWindow(f.picture, f.picture.Bounds());
  } else if (State.ScreenMode == Screen::TextHidden) {
    CopyOverlapping(f.picture, StageSurface);
    CopyClipped(f.underWindow, 0, 0, f.underWindow.width, f.underWindow.height, StageSurface,
                Config.TXW_OFS_X, Config.TXW_OFS_Y);
    ShowOnWindow(StageSurface, StageSurface.Bounds());
  }
}

void TForm1::RestoreAnimationUnderWindow() {
  // Undoes the window image and glyphs drawn into the frames by putting each frame's saved window
  // area back.
  for (int k = 0; k < Animation.FrameCount(); ++k) {
    BackgroundFrame& f = Animation.Frame(k);
    CopyClipped(f.underWindow, 0, 0, f.underWindow.width, f.underWindow.height, f.picture,
                Config.TXW_OFS_X, Config.TXW_OFS_Y);
  }
}

void TForm1::ComposeAnimationWindowImages() {
  const Surface& window = TextWindow.WindowPicture;
  // The window picture holds the image in its top half and a mask in its bottom half; row r pairs
  // with row r + height.
  const int height = window.height / 2;
  for (int k = 0; k < Animation.FrameCount(); ++k) {
    BackgroundFrame& f = Animation.Frame(k);
    if (f.windowImage.width != window.width || f.windowImage.height != height) f.windowImage.Resize(window.width, height);
    // Only the columns both pictures have are blended, and only the rows the under-window copy
    // has.
    const int columns = std::min(window.width, f.underWindow.width);
    for (int r = 0; r < height && r < f.underWindow.height; ++r) {
      MaskBlendBytes(f.underWindow.Row(r), window.Row(r), window.Row(r + height), f.windowImage.Row(r), columns * 3);
    }
  }
}

void TForm1::PutWindowImageOnAnimationFrames() {
  for (int k = 0; k < Animation.FrameCount(); ++k) {
    // Every frame gets the window image, so whichever frame the loop shows next carries the text
    // window.
    BackgroundFrame& f = Animation.Frame(k);
    CopyClipped(f.windowImage, 0, 0, f.windowImage.width, f.windowImage.height, f.picture,
                Config.TXW_OFS_X, Config.TXW_OFS_Y);
  }
}

void TForm1::DrawGlyphOnAnimationFrames(int x, int y) {
  // Each glyph goes into every frame for the same reason: the loop may show any of them next.
  for (int k = 0; k < Animation.FrameCount(); ++k) Glyphs.DrawGlyph(Animation.Frame(k).picture, x, y);
}

const Surface& TForm1::ShownSurface() {
  BackgroundAnimation& a = Animation;
  // While the loop runs with a valid current frame, that frame's picture stands in for the stage.
  if (a.Running() && a.currentFrame >= 0 && a.currentFrame < a.FrameCount()) return a.Frame(a.currentFrame).picture;
  return StageSurface;
}

}  // namespace glomix
