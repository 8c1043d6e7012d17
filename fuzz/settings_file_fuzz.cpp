// The player's settings file (and the developer tools' "-dev.ini", which is the same kind of
// file) from arbitrary bytes: it is read as at start-up, every user setting is taken from it, and
// then one value is written the way the engine writes a setting. Reading the file back must give
// the written value and every value the file held before, unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "data/settings_store.h"
#include "fuzz_support.h"
#include "tools/script_editor.h"

namespace {

const std::filesystem::path& SettingsFile() {
  static const std::filesystem::path file = glomix::fuzzing::ScratchPath("glomix-settings-fuzz") / "game.ini";
  return file;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Input: the file's bytes, then (after the last NUL) "NAME=VALUE" of the value to write.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace glomix;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.rfind('\0');
  const std::string_view fileBytes = input.substr(0, nul == std::string_view::npos ? input.size() : nul);
  const std::string_view write = nul == std::string_view::npos ? std::string_view("FontName=x") : input.substr(nul + 1);
  const size_t equals = write.find('=');
  const std::string_view name = write.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : write.substr(equals + 1);

  std::error_code ec;
  std::filesystem::create_directories(SettingsFile().parent_path(), ec);
  {
    std::ofstream out(SettingsFile(), std::ios::binary | std::ios::trunc);
    out.write(fileBytes.data(), static_cast<std::streamsize>(fileBytes.size()));
  }
  SettingsStore store;
  store.Open(SettingsFile());
  ReadUserSettingsFrom(store, GameConfig{}, "/nonexistent-glomix-fuzz", 800);
  // The tools read their saved picture searches from the same kind of file.
  for (const SettingsStore::Value& v : store.Values()) PictureSearch::FromLine(v.text).ToLine();
  const std::vector<SettingsStore::Value> before = store.Values();

  if (!store.WriteSetting(name, value)) return 0;
  SettingsStore again;
  again.Open(SettingsFile());
  std::string_view written = name;
  while (!written.empty() && (written.front() == ' ' || written.front() == '\t')) written.remove_prefix(1);
  while (!written.empty() && (written.back() == ' ' || written.back() == '\t')) written.remove_suffix(1);
  if (again.ReadText(written) != std::string(value)) std::abort();
  for (const SettingsStore::Value& v : before) {
    if (SameName(v.name, written)) continue;
    if (again.ReadText(v.name) != v.text) std::abort();
  }
  return 0;
}
