// The view script's sections from arbitrary bytes: the registries and every gallery a view
// button could open must stay inside their tables, and the percentage inside 0-100.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "extras/gallery_viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const glomix::ImageView view{data, static_cast<int32_t>(size)};
  glomix::GalleryViewer registries;
  registries.RegisterSeenPictures(view, "VIEW_1");
  registries.RegisterScenes(view, "VIEW_2");
  glomix::BitBank<4000> cg;
  glomix::BitBank<1024> e;
  registries.MarkAllPicturesSeen(cg);
  glomix::GalleryLayout layout;
  for (const char* section : {"VIEW_1", "VIEW_3", "2_VIEW_1", "VIEW_9"}) {
    glomix::ReadGallery(view, section, layout, {cg, e}, static_cast<int>(registries.SeenPictureList().size()));
    if (layout.pageCount < 0 || layout.pageCount > glomix::kViewMaxPages) std::abort();
    const int p = glomix::GalleryPercentage(layout.total, layout.seen);
    if (p < 0 || p > 100) std::abort();
  }
  return 0;
}
