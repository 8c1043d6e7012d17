#pragma once
// A game folder in a temporary directory, a headless host and a TForm1 whose subsystem entry
// points write what they were asked into a trace, so tests can see where passes, ticks and input
// went.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/headless/headless_host.h"
#include "scoped_environment.h"

namespace glomix::testing {

class TempFolder {
 public:
  TempFolder() {
    path_ = MakeTempFolder("glomix-test-");
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void Touch(const std::string& name, const std::string& content = {}) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
  }

 private:
  std::filesystem::path path_;
};

class RecordingForm : public TForm1 {
 public:
  using TForm1::TForm1;
  std::vector<std::string> trace;
  bool fakeScripts = true;  // false: scripts really load from the game's archives
  std::string typed;        // every character placed on the page
  void Step() { StepScript(); }
  std::vector<uint32_t> stepTimes;
  bool voicePlaying = false;
  bool quickBarTakesClicks = false;

  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& t : trace) n += t == what;
    return n;
  }
  void ClearTrace() { trace.clear(); }

 protected:
  void Note(const std::string& what) { trace.push_back(what); }
  void StepScript() override {
    stepTimes.push_back(host().Now());
    if (!fakeScripts) return TForm1::StepScript();
    Note("StepScript");
  }
  bool LoadScript(const std::string& name, int target) override {
    if (!fakeScripts) return TForm1::LoadScript(name, target);
    Note("LoadScript " + name);
    State.ScriptRunning = 1;
    return true;
  }
  void JumpToLabel(const std::string& label) override {
    Note("JumpToLabel " + label);
    if (!fakeScripts) TForm1::JumpToLabel(label);
  }
  void PlaceChar(const uint8_t* bytes, int length) override {
    typed.append(reinterpret_cast<const char*>(bytes), length);
    TForm1::PlaceChar(bytes, length);
  }
  void ShowSpeaker(const std::string& name) override { Note("ShowSpeaker " + name); }
  void PlayVoice(const std::string& name) override { Note("PlayVoice " + name); }
  void PlaySoundByName(const std::string& name) override { Note("PlaySound " + name); }
  void OpenExternal(const std::string& target) override { Note("OpenExternal " + target); }
  void EndReplay() override { Note("EndReplay"); }
  int StageCommand(int index, const char* line) override {
    Note(std::string("Stage ") + line);
    return TForm1::StageCommand(index, line);
  }
  std::string NameSlotText(int slot) override { return "slot" + std::to_string(slot); }
  void NewPage() override {
    Note("NewPage");
    TForm1::NewPage();
  }
  void EraseClickMark() override { Note("EraseClickMark"); }
  void AnimateClickMark() override { Note("AnimateClickMark"); }
  void AnimatedBackgroundStep() override { Note("Animate"); }
  bool IsVoicePlaying() override { return voicePlaying; }
  void StopVoice() override { Note("StopVoice"); }
  void ChoiceClick(int, int) override { Note("ChoiceClick"); }
  void ChoiceRightClick(int, int) override { Note("ChoiceRightClick"); }
  void ChoiceHoverTick() override { Note("ChoiceHoverTick"); }
  bool QuickButtonClick(int, int) override { Note("QuickButtonClick"); return quickBarTakesClicks; }
  void QuickButtonKey(int key) override { Note("QuickButtonKey " + std::to_string(key)); }
  void StopSkip() override {
    Note("StopSkip");
    TForm1::StopSkip();
  }
  void ConfirmClick(MouseButton b, int x, int y) override {
    Note("ConfirmClick");
    TForm1::ConfirmClick(b, x, y);
  }
  void HidePanic() override { Note("HidePanic"); }
  void ShowPanic() override { Note("ShowPanic"); }
  void BacklogClick(int, int) override { Note("BacklogClick"); }
  void CloseBacklog() override { Note("CloseBacklog"); }
  void OpenBacklog() override { Note("OpenBacklog"); }
  void BacklogScroll(int d) override { Note("BacklogScroll " + std::to_string(d)); }
  void OpenPageReview() override { Note("OpenPageReview"); }
  void PageReviewBack() override { Note("PageReviewBack"); }
  void PageReviewForward() override { Note("PageReviewForward"); }
  void ClosePageReview() override { Note("ClosePageReview"); }
  void RestoreTextWindow() override { Note("RestoreTextWindow"); }
  void HideTextWindow() override { Note("HideTextWindow"); }
  void StaffRollClick(MouseButton, int, int) override { Note("StaffRollClick"); }
  void StaffRollStep() override { Note("StaffRollStep"); }
  void SkipTextScroll(int how) override { Note("SkipTextScroll " + std::to_string(how)); }
  void StaffRollControl(int a) override { Note("StaffRollControl " + std::to_string(a)); }
  void MapClick(MouseButton, int, int) override { Note("MapClick"); }
  void MapScreenStep() override { Note("MapScreenStep"); }
  void TextScrollClick(MouseButton, int, int) override { Note("TextScrollClick"); }
  void ViewerMouseDown(MouseButton, int, int) override { Note("ViewerMouseDown"); }
  void ViewerStep() override { Note("ViewerStep"); }
  void RecollectionClick(MouseButton, int, int) override { Note("RecollectionClick"); }
  void RecollectionTick() override { Note("RecollectionTick"); }
  void PlugBoardClick(MouseButton, int, int) override { Note("PlugBoardClick"); }
  void ConfigScreenClick(MouseButton, int, int) override { Note("ConfigScreenClick"); }
  void OpenRightClickMenu(int, int) override { Note("OpenRightClickMenu"); }
  void CloseRightClickMenu() override { Note("CloseRightClickMenu"); }
  void SyncSystemData() override { Note("SyncSystemData"); }
  void StopMusic() override { Note("StopMusic"); }
  void ReplayLastVoice() override { Note("ReplayLastVoice"); }
  void OpenSaveDialog(bool saving) override { Note(saving ? "TForm9" : "LoadDialog"); }
  void QuickSave() override { Note("QuickSave"); }
  void OpenSettings() override { Note("OpenSettings"); }
  void PlaySystemSound(const char* name) override { Note(std::string("Sound ") + name); }
};

// The demo game as the build packs it beside the program.
inline std::filesystem::path DemoFolder() {
  return std::filesystem::path(glomix::testing::GlomixBinary()).parent_path() / "games" / "demo";
}

// Writes a script archive (layout A: a count, then 64-byte records of a 56-byte name, offset and
// size; entries stored negated) holding `entries` (name, lines separated by '\n').
inline void WriteScriptArchive(const std::filesystem::path& file,
                               const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  auto put32 = [&](std::string& s, int32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  };
  std::vector<std::string> bodies;
  for (const auto& [name, text] : entries) {
    std::string body;
    for (char c : text) body.push_back(c == '\n' ? '\0' : c);
    if (!text.empty() && text.back() != '\n') body.push_back('\0');
    for (char& c : body) c = static_cast<char>(-static_cast<uint8_t>(c));
    bodies.push_back(body);
  }
  put32(out, static_cast<int32_t>(entries.size()));
  int32_t offset = 4 + 64 * static_cast<int32_t>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string record = entries[i].first;
    record.resize(56, '\0');
    put32(record, offset);
    put32(record, static_cast<int32_t>(bodies[i].size()));
    out += record;
    offset += static_cast<int32_t>(bodies[i].size());
  }
  for (const auto& b : bodies) out += b;
  std::ofstream(file, std::ios::binary) << out;
}

// Attaches `form` to `host` with a fixed seed and runs start-up; with `firstPass`, also the first
// idle pass, which starts the game.
inline void StartEngine(HeadlessHost& host, TForm1& form, bool firstPass = true) {
  host.SetEchoMessages(false);
  host.Attach(&form);
  form.Random.Seed(1);
  form.RandomSeeded = true;
  form.FormCreate();
  if (firstPass) host.Run(1);
}

// Hands `host` the commands of the input script `input`; a line the parser refuses fails the test.
inline void SendInput(HeadlessHost& host, const std::string& input) {
  std::string error;
  auto commands = ParseInputScript(input, &error);
  ASSERT_TRUE(commands) << error;
  host.SetInput(std::move(*commands));
}

// A started game: the data files exist (a script archive without entries and an empty graphics
// archive), start-up has run and the first idle pass has started the game, so the engine stands
// in play with the script running.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteScriptArchive(folder.path() / "gz_data.gmz", {});
    folder.Touch("gz_gra.gmz");
    StartEngine(host, form);
    form.ClearTrace();
  }
  // Lets `ms` of virtual time pass with passes and ticks running.
  void RunFor(uint32_t ms) { host.Run(ms); }
  int32_t& S(int n) { return form.Banks.S(n); }

  TempFolder folder;
  HeadlessHost host;
  RecordingForm form{host, folder.path()};
};

}  // namespace glomix::testing
