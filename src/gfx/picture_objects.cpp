// The "obj_" command: loading and freeing the 32 picture objects, drawing them on the window, into
// the stage or into the object buffer, and the buffer's life. Every copy is cut to its target, so
// an object standing partly off the stage draws only its visible part.
#include "gfx/picture_objects.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/form1.h"
#include "gfx/picture.h"
#include "gfx/pixel_routines.h"
#include "gfx/screen_effects.h"
#include "gfx/stage.h"
#include "script/command_table.h"
#include "script/expressions.h"
#include "script/script_image.h"

namespace glomix {

void PictureObjects::Reset() {
  for (PictureObject& o : objects_) o = PictureObject();
  FreeBuffer();
}

PictureObject* PictureObjects::Slot(int n) {
  if (n < 0 || n >= kPictureObjectCount) return nullptr;
  return &objects_[static_cast<size_t>(n)];
}

PictureObject* PictureObjects::InUse(int n) {
  PictureObject* o = Slot(n);
  return o && o->inUse ? o : nullptr;
}

void PictureObjects::BlendOver(PictureObject& object, const Surface& target, int x, int y) {
  Surface& work = object.work;
  CopyClipped(target, x, y, work.width, work.height, work, 0, 0);
  const int half = object.picture.height / 2;
  const int groups = std::min(work.width, object.picture.width) * 3 / 8;
  for (int r = 0; r < work.height && r + half < object.picture.height; ++r) {
    MaskBlendSpan(work.Row(r), object.picture.Row(r), object.picture.Row(r + half), work.Row(r), groups);
  }
}

void PictureObjects::MakeBuffer() {
  buffer_.Resize(kStageWidth, kStageHeight);
  bufferExists_ = true;
}

void PictureObjects::FreeBuffer() {
  buffer_ = Surface();
  bufferExists_ = false;
}

Surface& PictureObjects::ShowFrame() {
  if (showFrame_.width != kStageWidth || showFrame_.height != kStageHeight) {
    showFrame_.Resize(kStageWidth, kStageHeight);
  }
  return showFrame_;
}

std::vector<std::string> ObjectArguments(std::string_view text) {
  std::vector<std::string> fields;
  for (std::string& f : SplitFields(text, ", ")) {
    while (!f.empty() && (f.back() == '\r' || f.back() == '\t')) f.pop_back();
    if (!f.empty()) fields.push_back(std::move(f));
  }
  return fields;
}

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && EqualsIgnoringCase(text.substr(0, word.size()), word);
}

}  // namespace

void TForm1::InitObjectControl() { Objects.Reset(); }

int TForm1::ObjectCommand(int index, const char* line) {
  const std::string_view arg = CommandArgument(index, line);
  enum class Sub { Load, Del, Set, Era, BufferMake, BufferEnd, BufferReset, BufferSet, BufferShow, Fix };
  static constexpr std::pair<const char*, Sub> kWords[] = {
      {"load ", Sub::Load},         {"del ", Sub::Del},        {"set ", Sub::Set},
      {"era ", Sub::Era},           {"b_make", Sub::BufferMake}, {"b_end", Sub::BufferEnd},
      {"b_reset", Sub::BufferReset}, {"b_set ", Sub::BufferSet}, {"b_show", Sub::BufferShow},
      {"fix", Sub::Fix}};
  const auto* match = std::find_if(std::begin(kWords), std::end(kWords),
                                   [&](const auto& w) { return StartsWithIgnoringCase(arg, w.first); });
  if (match == std::end(kWords)) return CommandResult(index);
  const Sub sub = match->second;
  const std::vector<std::string> fields = ObjectArguments(arg.substr(std::strlen(match->first)));
  auto number = [&](size_t k) { return k < fields.size() ? Evaluate(Expr, fields[k]) : 0; };
  const int n = number(0), x = number(1), y = number(2);
  const bool hasWait = fields.size() > 3;
  auto waitAfterDrawing = [&] {
    if (!hasWait) return;
    ClickableEffect effect(*this);
    FramePace(number(3));
    effect.Ended();  // a click that cut the wait is recorded for the script
  };

  // Shows a w x h picture on the window at (x, y), cut to the stage.
  auto showAt = [&](const Surface& picture) {
    const Rect area = ClipRect({x, y, picture.width, picture.height}, kStageWidth, kStageHeight);
    if (area.Empty()) return;
    Surface& frame = Objects.ShowFrame();
    CopyClipped(picture, 0, 0, picture.width, picture.height, frame, x, y);
    ShowOnWindow(frame, area);
  };

  switch (sub) {
    case Sub::Load: {
      PictureObject* o = Objects.Slot(n);
      if (!o) break;
      o->inUse = true;
      const std::string name = fields.size() > 1 ? fields[1] : std::string();
      // A picture that cannot be loaded leaves the object's previous one.
      if (!LoadPicture(Archives, name, o->picture)) Problems.push_back("picture " + name);
      o->work.Resize(o->picture.width, o->picture.height / 2);
      break;
    }
    case Sub::Del:
      if (PictureObject* o = Objects.InUse(n)) *o = PictureObject();
      break;
    case Sub::Set:
    case Sub::Fix:
      ResetFrameClock();
      if (PictureObject* o = Objects.InUse(n)) {
        PictureObjects::BlendOver(*o, StageSurface, x, y);
        showAt(o->work);
        if (sub == Sub::Fix) CopyClipped(o->work, 0, 0, o->work.width, o->work.height, StageSurface, x, y);
      }
      waitAfterDrawing();
      break;
    case Sub::Era:
      // Erasing shows the stage again where the object stands: "set" drew the object on the
      // window only, so the stage under it is still clean. The object's stored picture is not
      // pasted here, since as stored it carries its mask under its colours and would show both.
      ResetFrameClock();
      if (PictureObject* o = Objects.InUse(n)) {
        const Rect area = ClipRect({x, y, o->work.width, o->work.height}, kStageWidth, kStageHeight);
        if (!area.Empty()) ShowOnWindow(StageSurface, area);
      }
      waitAfterDrawing();
      break;
    case Sub::BufferMake: {
      if (Objects.BufferExists()) break;
      const std::string_view rest = arg.substr(std::strlen(match->first));
      const std::vector<std::string> name = ObjectArguments(rest);
      if (!name.empty()) {
        Surface picture;
        if (LoadPicture(Archives, name[0], picture)) CopyOverlapping(picture, StageSurface);
        else Problems.push_back("picture " + name[0]);
      }
      Objects.MakeBuffer();
      ResetFrameClock();
      break;
    }
    case Sub::BufferReset:
      if (!Objects.BufferExists()) break;
      ResetFrameClock();
      CopyOverlapping(StageSurface, Objects.Buffer());
      break;
    case Sub::BufferSet:
      if (!Objects.BufferExists()) break;
      if (PictureObject* o = Objects.InUse(n)) {
        PictureObjects::BlendOver(*o, Objects.Buffer(), x, y);
        CopyClipped(o->work, 0, 0, o->work.width, o->work.height, Objects.Buffer(), x, y);
      }
      break;
    case Sub::BufferShow:
      if (Objects.BufferExists()) ShowOnWindow(Objects.Buffer(), Objects.Buffer().Bounds());
      break;
    case Sub::BufferEnd:
      if (!Objects.BufferExists()) break;
      CopyOverlapping(Objects.Buffer(), StageSurface);
      Objects.FreeBuffer();
      break;
  }
  return CommandResult(index);
}

}  // namespace glomix
