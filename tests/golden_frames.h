#pragma once
// Golden frames: one line "NAME …" per frame in a file under tests/golden/. A test adds its lines
// and checks them against the file. With GLOMIX_UPDATE_GOLDEN set it writes them into the file
// instead (lines of other names stay) and ends as skipped, saying so: an update never passes for a
// check. Two tests may add the same name when their frames must be equal; in update mode they must
// then agree. With GLOMIX_GOLDEN_PNG_DIR set, every frame added as a picture is also written there
// as NAME.png, to look at before a file is rewritten. A run of the whole binary reports the lines
// that no test checked.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "gfx/png_file.h"
#include "gfx/surface.h"
#include "scoped_environment.h"

namespace glomix::testing {

// Every golden line a test checked (or wrote) in this run, by file.
class GoldenLinesSeen : public ::testing::Environment {
 public:
  static bool UpdateMode() { return ScopedEnvironmentVariable::Get("GLOMIX_UPDATE_GOLDEN").has_value(); }

  static std::map<std::string, std::string> ReadLines(const std::string& file) {
    std::map<std::string, std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line[0] != '#') lines[line.substr(0, line.find(' '))] = line;
    }
    return lines;
  }

  // Notes `line` of `file` as checked; false when another test of this run had a different line
  // of the same name.
  bool Seen(const std::string& file, const std::string& name, const std::string& line) {
    auto [where, added] = seen_[file].emplace(name, line);
    return added || where->second == line;
  }

  // After the whole binary ran (no filter), lines no test checked are failures; in update mode
  // (where every golden test ends skipped) they are listed and kept.
  void TearDown() override {
    if (GTEST_FLAG_GET(filter) != "*") return;
    for (const auto& [file, checked] : seen_) {
      std::ostringstream unchecked;
      for (const auto& [name, line] : ReadLines(file)) {
        if (!checked.count(name)) unchecked << "\n  " << line;
      }
      if (unchecked.str().empty()) continue;
      if (UpdateMode()) std::cout << "golden lines kept that no test writes any more, in " << file << ":" << unchecked.str() << "\n";
      else ADD_FAILURE() << "golden lines that no test checks any more, in " << file << ":" << unchecked.str();
    }
  }

 private:
  std::map<std::string, std::map<std::string, std::string>> seen_;
};

// One registry for the program; gtest owns it.
inline GoldenLinesSeen* const kGoldenLinesSeen =
    static_cast<GoldenLinesSeen*>(::testing::AddGlobalTestEnvironment(new GoldenLinesSeen));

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
    if (auto dir = ScopedEnvironmentVariable::Get("GLOMIX_GOLDEN_PNG_DIR")) WritePng(*dir + "/" + name + ".png", frame);
  }
  static std::string PictureFolder() { return ScopedEnvironmentVariable::Get("GLOMIX_GOLDEN_PNG_DIR").value_or(""); }

  void Check() const {
    std::map<std::string, std::string> stored = GoldenLinesSeen::ReadLines(file_);
    const bool update = GoldenLinesSeen::UpdateMode();
    for (const auto& [name, line] : lines_) {
      const bool agrees = kGoldenLinesSeen->Seen(file_, name, line);
      EXPECT_TRUE(agrees || !update) << name << ": two tests need the same frame and drew different ones; now " << line;
    }
    if (update) {
      int changed = 0;
      for (const auto& [name, line] : lines_) {
        changed += stored[name] != line;
        stored[name] = line;
      }
      std::ofstream out(file_);
      out << header_;
      for (const auto& [name, line] : stored) out << line << "\n";
      out.close();
      EXPECT_TRUE(out) << "cannot write " << file_;
      GTEST_SKIP() << "GLOMIX_UPDATE_GOLDEN is set: " << lines_.size() << " golden lines written to " << file_ << " ("
                   << changed << " changed), none checked";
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
