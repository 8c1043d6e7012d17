#pragma once
// Where the build put the programs and where the sources lie. The paths are compiled into
// test_paths.cpp alone, so no other test file depends on the folder it is built in (and the
// compiler cache serves them to every checkout).
#include <filesystem>
#include <string>
#include <string_view>

namespace glomix::testing {

std::string GlomixBinary();
std::string GmzBinary();
// A file of the source tree, as "tests/golden/gallery.txt".
std::string SourcePath(std::string_view relative);
// A fresh folder of the test's own, "<prefix>XXXXXX" in the temporary folder ($TMPDIR, else /tmp),
// readable by its owner alone; empty when none could be made.
std::filesystem::path MakeTempFolder(std::string_view prefix);

}  // namespace glomix::testing
