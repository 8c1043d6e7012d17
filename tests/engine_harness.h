#pragma once
// A game folder in a temporary directory, a headless host and a TForm1 whose subsystem entry
// points write what they were asked into a trace, so tests can see where passes, ticks and input
// went.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/headless/headless_host.h"

namespace glomix::testing {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/glomix-test-XXXXXX";
    path_ = mkdtemp(pattern);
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
  void StepScript() override { stepTimes.push_back(host().Now()); Note("StepScript"); }
  bool LoadScript(const std::string& name) override {
    Note("LoadScript " + name);
    State.ScriptRunning = 1;
    return true;
  }
  void JumpToLabel(const std::string& label) override { Note("JumpToLabel " + label); }
  std::string NameSlotText(int slot) override { return "slot" + std::to_string(slot); }
  void NewPage() override { Note("NewPage"); }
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
  void StopSkip() override { Note("StopSkip"); TForm1::StopSkip(); }
  void ConfirmClick(MouseButton, int, int) override { Note("ConfirmClick"); }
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
  void OpenSaveDialog(bool saving) override { Note(saving ? "SaveDialog" : "LoadDialog"); }
  void QuickSave() override { Note("QuickSave"); }
  void OpenSettings() override { Note("OpenSettings"); }
  void PlaySystemSound(const char* name) override { Note(std::string("Sound ") + name); }
};

// A started game: the data files exist (empty), start-up has run and the first idle pass has
// started the game, so the engine stands in play with the script running.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Touch("gz_data.gmz");
    folder.Touch("gz_gra.gmz");
    host.SetEchoMessages(false);
    host.Attach(&form);
    form.Random.Seed(1);
    form.RandomSeeded = true;
    form.FormCreate();
    host.Run(1);  // the first idle pass runs StartGame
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
