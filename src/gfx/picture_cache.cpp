/*
 * Keeps decoded pictures in a list ordered by last use, checked against the archives' stamps on
 * every Get so that any change drops all of them. A lookup upper-cases the name, scans the list
 * and moves a hit to the front; a miss loads the picture, puts it first and evicts from the back
 * while the byte total is over budget.
 */
#include "gfx/picture_cache.h"

#include "gfx/picture.h"

namespace glomix {

const SharedPicture& NoPicture() {
  static const SharedPicture kNone = std::make_shared<const Surface>();
  return kNone;
}

SharedPicture PictureCache::Get(const ArchiveSet& archives, std::string_view name) {
  if (const ArchiveStamps now = PictureArchiveStamps(archives); now != stamps_) {
    Clear();
    stamps_ = now;
  }
  const std::string upper = UpperCaseSjis(name);
  for (auto at = entries_.begin(); at != entries_.end(); ++at) {
    if (at->name != upper) continue;
    // splice moves the node to the front without invalidating `at`, so it can still be returned.
    entries_.splice(entries_.begin(), entries_, at);
    return at->picture;
  }
  auto picture = std::make_shared<Surface>();
  // The result is ignored: a failed load leaves an empty surface, which is cached too, so a name
  // no archive holds is not searched again until the stamps change.
  LoadPicture(archives, upper, *picture);
  entries_.push_front({upper, picture});
  // Only the pixel buffer counts toward the budget.
  bytes_ += picture->pixels.size();
  // The newest stays even when it alone passes the budget: its screen is about to draw it.
  while (bytes_ > budget_ && entries_.size() > 1) {
    bytes_ -= entries_.back().picture->pixels.size();
    entries_.pop_back();
  }
  return picture;
}

void PictureCache::Clear() {
  entries_.clear();
  bytes_ = 0;
}

}  // namespace glomix
