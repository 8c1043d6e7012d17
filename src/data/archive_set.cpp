// Opening every archive of a game: the script archives first (the configuration lives in them),
// the rest once the configuration and the CD folder setting are known.
#include <sys/vfs.h>

#include <cstdio>

#include "data/archive.h"

namespace glomix {
namespace {

bool FileExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

std::string Numbered(const char* pattern, int number) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, number);
  return name;
}

}  // namespace

void OpenScriptArchiveSet(const std::filesystem::path& gameFolder, ArchiveSet* set) {
  ReadArchiveIndexFile(gameFolder / "gz_data.gmz", ArchiveLayout::A, &set->Data);
  ReadArchiveIndexFile(gameFolder / "gz_data2.gmz", ArchiveLayout::A, &set->Data2);
}

std::string CdFolderFromSetting(const std::string& cdDir) {
  if (!cdDir.empty() && cdDir.back() == '\\') return cdDir.substr(0, cdDir.size() - 1);
  return cdDir;
}

bool IsOpticalDiscFolder(const std::filesystem::path& folder) {
  // Stands in for "a CD-ROM drive whose volume information can be read": the folder is on a
  // mounted ISO 9660 or UDF file system that answers statfs.
  constexpr long kIso9660Magic = 0x9660;
  constexpr long kUdfMagic = 0x15013346;
  struct statfs info {};
  if (folder.empty() || statfs(folder.c_str(), &info) != 0) return false;
  return info.f_type == kIso9660Magic || info.f_type == kUdfMagic;
}

bool ExistingFileInside(const std::filesystem::path& gameFolder, std::string_view relative,
                        std::filesystem::path* file) {
  if (relative.empty()) return false;
  std::error_code ec;
  const auto folder = std::filesystem::weakly_canonical(gameFolder, ec);
  *file = std::filesystem::weakly_canonical(gameFolder / relative, ec);
  const auto inside = file->lexically_relative(folder);
  return !ec && !inside.empty() && *inside.begin() != ".." && std::filesystem::exists(*file, ec);
}

std::filesystem::path ResolveArchivePath(const std::filesystem::path& gameFolder,
                                         const std::string& fileName, bool useCd,
                                         const std::string& cdFolder) {
  std::filesystem::path plain = gameFolder / fileName;
  if (FileExists(plain)) return plain;
  if (!useCd) return {};
  // The file name is appended to the CD folder as it is, without a separator.
  std::filesystem::path onCd = gameFolder / std::filesystem::path(cdFolder + fileName);
  if (FileExists(onCd)) return onCd;
  return {};
}

bool OpenArchiveSet(const std::filesystem::path& gameFolder, const CdFallbackCounts& counts,
                    const std::string& cdDirSetting, ArchiveSet* set,
                    const OpticalDiscTest& isOpticalDisc) {
  const std::string cd = CdFolderFromSetting(cdDirSetting);
  auto open = [&](const std::string& name, bool useCd, ArchiveIndex* index) {
    ReadArchiveIndexFile(ResolveArchivePath(gameFolder, name, useCd, cd), ArchiveLayout::B, index);
  };

  for (int k = 0; k < 3; ++k)
    open(k == 0 ? std::string("gz_gra.gmz") : Numbered("gz_gra%d.gmz", k + 1), k < counts.Gra, &set->Gra[k]);
  open("gz_gjp.gmz", counts.Gjp != 0, &set->Gjp);
  for (int k = 0; k < 5; ++k) open(Numbered("gz_wav%d.gmz", k + 1), k < counts.Wav, &set->Wav[k]);
  for (int k = 0; k < 3; ++k) open(Numbered("gz_se%d.gmz", k), k < counts.Se, &set->Se[k]);
  // Asked once, and only when an Ogg archive may come from the CD at all.
  const bool cdIsDisc = counts.Ogg > 0 && isOpticalDisc && isOpticalDisc(gameFolder / cd);
  for (int k = 0; k < 3; ++k) open(Numbered("gz_ogg%d.gmz", k + 1), k < counts.Ogg && cdIsDisc, &set->Ogg[k]);
  open("gz_bgm.gmz", true, &set->Bgm);
  open("gz_anim.gmz", counts.Anim > 0, &set->Anim[0]);
  open("gz_anim2.gmz", counts.Anim > 1, &set->Anim[1]);
  return !set->Gra[0].FileName.empty();
}

}  // namespace glomix
