#pragma once
// Golden frames: one line "NAME …" per frame in a file under tests/golden/. A test adds its lines
// and checks them against the file; with GLOMIX_UPDATE_GOLDEN set it writes them into the file
// instead (lines of other names stay). With GLOMIX_GOLDEN_PNG_DIR set, every frame added as a
// picture is also written there as NAME.png, to look at before a file is rewritten.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "gfx/png_file.h"
#include "gfx/surface.h"

namespace glomix::testing {

class GoldenFrames {
 public:
  // `header` is written, as it stands, at the top of a rewritten file (comment lines begin "#").
  GoldenFrames(std::string file, std::string header) : file_(std::move(file)), header_(std::move(header)) {}

  // A frame by its FNV-1a 64 hash of the pixel bytes: the line "NAME HASH" (hexadecimal).
  void Add(const std::string& name, const Surface& frame) {
    std::ostringstream line;
    line << name << " " << std::hex << Hash(frame);
    lines_[name] = line.str();
    WritePicture(name, frame);
  }
  // A line of the test's own making; it must begin with `name` and a blank.
  void AddLine(const std::string& name, const std::string& line) { lines_[name] = line; }
  // Writes `frame` beside the golden lines when pictures are asked for, without a line of its own.
  static void WritePicture(const std::string& name, const Surface& frame) {
    if (const char* dir = std::getenv("GLOMIX_GOLDEN_PNG_DIR")) WritePng(std::string(dir) + "/" + name + ".png", frame);
  }

  void Check() const {
    std::map<std::string, std::string> stored;
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      stored[line.substr(0, line.find(' '))] = line;
    }
    if (std::getenv("GLOMIX_UPDATE_GOLDEN")) {
      for (const auto& [name, line] : lines_) stored[name] = line;
      std::ofstream out(file_);
      out << header_;
      for (const auto& [name, line] : stored) out << line << "\n";
      return;
    }
    for (const auto& [name, line] : lines_) {
      ASSERT_TRUE(stored.count(name)) << name << " has no golden frame in " << file_;
      EXPECT_EQ(line, stored[name]) << name;
    }
  }

  static uint64_t Hash(const Surface& s) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : s.pixels) h = (h ^ b) * 1099511628211ull;
    return h;
  }

 private:
  std::string file_, header_;
  std::map<std::string, std::string> lines_;
};

}  // namespace glomix::testing
