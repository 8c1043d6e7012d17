#pragma once
// Writes a packed data file of raw entries with the same builder `gmz build` uses, in the layout
// its name asks for (layout A for gz_data*.gmz, layout B for the others).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_writer.h"

namespace glomix::testing {

inline void WriteArchive(const std::filesystem::path& file, const std::vector<gmz::ArchiveEntry>& entries) {
  gmz::Bytes bytes;
  std::string error;
  ASSERT_TRUE(gmz::BuildArchiveBytes(gmz::LayoutForArchive(file), entries, &bytes, &error)) << error;
  ASSERT_TRUE(gmz::WriteFileAtomically(file, bytes, &error)) << error;
}

}  // namespace glomix::testing
