#pragma once
// Decoded pictures kept by name between the openings of the extras' screens, so that opening one
// again costs copies, not reading and decoding. The pictures are shared and never changed: a screen
// that draws on one takes a copy. Everything is dropped when the picture archives are read again,
// and the least recently used pictures go once the total passes the budget (a picture in use by a
// screen stays alive with it).
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "data/archive.h"
#include "gfx/surface.h"

namespace glomix {

using SharedPicture = std::shared_ptr<const Surface>;
// An empty picture (width 0) for a screen that holds none.
const SharedPicture& NoPicture();

class PictureCache {
 public:
  // 16 MB: a dozen stage-size pictures (1.44 MB each) and their small parts.
  static constexpr size_t kDefaultBudget = size_t{16} << 20;
  explicit PictureCache(size_t budget = kDefaultBudget) : budget_(budget) {}

  // The picture `name` as LoadPicture finds it; an empty surface (width 0) when no archive holds it
  // or it cannot be decoded. Never null.
  SharedPicture Get(const ArchiveSet& archives, std::string_view name);
  // Whether the last Get found its picture.
  bool Found(const SharedPicture& picture) const { return picture->width > 0; }

  void Clear();
  size_t Bytes() const { return bytes_; }
  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;  // upper case
    SharedPicture picture;
  };
  std::list<Entry> entries_;  // most recently used first
  size_t bytes_ = 0, budget_;
  ArchiveStamps stamps_{};
};

}  // namespace glomix
