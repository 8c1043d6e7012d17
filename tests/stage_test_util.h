#pragma once
// A started game whose graphics archive holds pictures made by the test, for the stage, the
// transitions and the stage commands.
#include <cstring>
#include <fstream>
#include <map>

#include "engine_harness.h"
#include "gfx/picture_encoder.h"
#include "gfx/stage.h"
#include "script/command_table.h"

namespace glomix::testing {

using Pictures = std::vector<std::pair<std::string, Surface>>;
using Scripts = std::vector<std::pair<std::string, std::string>>;

// A layout-B picture archive (count, name width, records of name + offset + size, then data).
inline void WritePictureArchive(const std::filesystem::path& file, const Pictures& pictures) {
  constexpr uint32_t kNameWidth = 32;
  std::vector<std::vector<uint8_t>> bodies;
  for (const auto& p : pictures) bodies.push_back(EncodeCompressedPictureWithStages(p.second, 0));
  std::vector<uint8_t> out;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  put32(uint32_t(pictures.size()));
  put32(kNameWidth);
  uint32_t offset = uint32_t(8 + pictures.size() * (kNameWidth + 8));
  for (size_t i = 0; i < pictures.size(); ++i) {
    std::string name = pictures[i].first;
    name.resize(kNameWidth, '\0');
    out.insert(out.end(), name.begin(), name.end());
    put32(offset);
    put32(uint32_t(bodies[i].size()));
    offset += uint32_t(bodies[i].size());
  }
  for (const auto& b : bodies) out.insert(out.end(), b.begin(), b.end());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
}

inline Surface Solid(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  Surface s(w, h);
  s.Fill(b, g, r);
  return s;
}

// A picture in one colour with an opaque mask: stacked (colours above, mask below) or side by side
// (colours left, mask right), as the system pictures come.
inline Surface OpaqueStacked(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  Surface s(w, h * 2);
  for (int y = 0; y < h * 2; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      if (y < h) p[0] = b, p[1] = g, p[2] = r;
      else p[0] = p[1] = p[2] = 255;
    }
  }
  return s;
}
inline Surface OpaqueSideBySide(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  Surface s(w * 2, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * 2; ++x) {
      uint8_t* p = s.Row(y) + x * 3;
      if (x < w) p[0] = b, p[1] = g, p[2] = r;
      else p[0] = p[1] = p[2] = 255;
    }
  }
  return s;
}

struct Pixel {
  uint8_t b = 0, g = 0, r = 0;
  bool operator==(const Pixel&) const = default;
};
inline Pixel At(const Surface& s, int x, int y) {
  const uint8_t* p = s.Row(y) + x * 3;
  return {p[0], p[1], p[2]};
}
inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(b" << int(p.b) << " g" << int(p.g) << " r" << int(p.r) << ")";
}

// Headless input commands.
inline InputCommand Input(InputCommand::Kind kind, int a = 0, const std::string& text = {}) {
  InputCommand c;
  c.kind = kind;
  c.a = a;
  c.text = text;
  return c;
}

// FNV-1a over the pixel bytes.
inline uint64_t HashSurface(const Surface& s) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : s.pixels) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Records the kind of every screen update on top of RecordingForm.
class StageForm : public RecordingForm {
 public:
  using RecordingForm::RecordingForm;
  std::vector<int> updates;
  void Update(int kind) { UpdateScreen(kind); }
  int RunStageCommand(int index, const char* line) { return StageCommand(index, line); }

 protected:
  void UpdateScreen(int kind) override {
    updates.push_back(kind);
    TForm1::UpdateScreen(kind);
  }
};

class StageTest : public ::testing::Test {
 protected:
  void Start(const Pictures& pictures, const Scripts& scripts = {}) {
    Scripts all = scripts;
    all.insert(all.begin(), {"main", "*sleep 1\n"});
    WriteScriptArchive(folder.path() / "gz_data.gmz", all);
    WritePictureArchive(folder.path() / "gz_gra.gmz", pictures);
    form.fakeScripts = false;
    StartEngine(host, form);
    form.ClearTrace();
  }
  // Runs a stage command line ("*gra A01,5") the way the interpreter hands it over.
  int Command(const std::string& line) {
    std::string copy = line;
    const int index = MatchCommand(copy.c_str() + 1);
    EXPECT_GE(index, 0) << line;
    return form.ExecuteCommand(index, copy.data());
  }
  int32_t& S(int n) { return form.Banks.S(n); }
  Pixel Scene(int x, int y) { return At(form.SceneSurface, x, y); }
  Pixel Window(int x, int y) { return At(host.WindowImage(), x, y); }

  TempFolder folder;
  HeadlessHost host;
  StageForm form{host, folder.path()};
};

}  // namespace glomix::testing
