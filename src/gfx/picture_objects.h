#pragma once
// Free-standing picture objects for scripts: 32 masked pictures that the "obj_" commands draw
// anywhere on the window, into the stage or into an optional 800 x 600 object buffer where a
// picture is built from several objects before it is shown. They stand outside the stage's
// layers: nothing recomposes them. TForm1 owns one (`Objects`); the command lives in
// picture_objects.cpp.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"

namespace glomix {

constexpr int kPictureObjectCount = 32;

struct PictureObject {
  bool inUse = false;
  Surface picture;  // double height: colours in the upper half, mask in the lower half
  Surface work;     // the picture's width and half its height: the object blended over its target
};

class PictureObjects {
 public:
  // Forgets every object and the buffer (start-up).
  void Reset();

  // Object n when it is loaded; null for a number outside 0-31 or an unused object.
  PictureObject* InUse(int n);
  // Object n, whether loaded or not; null outside 0-31.
  PictureObject* Slot(int n);

  // Blends object `object` over the area of `target` at (x, y) into its work picture: the area is
  // copied in first (the parts outside the target keep what the work picture held), then every
  // row gets the picture's row through its mask in whole groups of 8 bytes.
  static void BlendOver(PictureObject& object, const Surface& target, int x, int y);

  bool BufferExists() const { return bufferExists_; }
  Surface& Buffer() { return buffer_; }
  void MakeBuffer();
  void FreeBuffer();

  // An 800 x 600 surface on which small pictures are placed to be shown on the window.
  Surface& ShowFrame();

 private:
  std::array<PictureObject, kPictureObjectCount> objects_;
  Surface buffer_;
  bool bufferExists_ = false;
  Surface showFrame_;
};

// The arguments of an "obj_" sub-command: fields split at "," and blanks, empty ones left out.
std::vector<std::string> ObjectArguments(std::string_view text);

}  // namespace glomix
