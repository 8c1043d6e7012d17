#pragma once
// Packed data files: an index of named entries followed by the entries' bytes. Every index is
// read once at start-up; a reader then looks a name up, opens the file, reads the entry and
// closes the file again. Game data is outside input: every read is checked against the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glomix {

struct ArchiveIndex {
  std::string FileName;            // path to open; empty when the archive does not exist
  std::vector<std::string> Names;  // upper-cased, in file order
  std::vector<int32_t> Offsets;
  std::vector<int32_t> Sizes;
  int32_t Count = 0;
  int32_t NameWidth = 0;  // layout B only

  // Position of the first entry whose name equals `name` ignoring letter case; -1 when none.
  int FindEntry(std::string_view name) const;
};

// Reads entry `position` of `index` into `out`. False (and `out` empty) when the position, the
// file or the entry's offset and size do not hold up.
bool ReadEntry(const ArchiveIndex& index, int position, std::vector<uint8_t>* out);

// All archives of a game, by their role.
struct ArchiveSet {
  ArchiveIndex Data;      // gz_data.gmz, layout A
  ArchiveIndex Data2;     // gz_data2.gmz, layout A
  ArchiveIndex Gra[3];    // gz_gra.gmz, gz_gra2.gmz, gz_gra3.gmz
  ArchiveIndex Gjp;       // gz_gjp.gmz
  ArchiveIndex Wav[5];    // gz_wav1..5.gmz
  ArchiveIndex Se[3];     // gz_se0..2.gmz
  ArchiveIndex Ogg[3];    // gz_ogg1..3.gmz
  ArchiveIndex Bgm;       // gz_bgm.gmz
  ArchiveIndex Anim[2];   // gz_anim.gmz, gz_anim2.gmz
};

}  // namespace glomix
