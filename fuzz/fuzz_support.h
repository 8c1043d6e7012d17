#pragma once
// What several fuzz targets share: a scratch place for the files an input becomes, and an engine
// whose commands that draw, play or open screens do nothing (those have targets of their own).
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "app/form1.h"
#include "platform/headless/headless_host.h"
#include "script/command_table.h"

namespace glomix::fuzzing {

// `name` with this process's id, in shared memory when there is some (no disk writes per input).
inline std::filesystem::path ScratchPath(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  return base / (std::string(name) + "-" + std::to_string(::getpid()));
}

class QuietHost : public HeadlessHost {
 public:
  QuietHost() { SetEchoMessages(false); }
  void OpenExternal(const std::string&) override {}
};

class InterpreterOnly : public TForm1 {
 public:
  using TForm1::TForm1;

 protected:
  int StageCommand(int index, const char*) override { return CommandResult(index); }
  int ChoiceCommand(int index, const char*) override { return CommandResult(index); }
  int EffectCommand(int index, const char*) override { return CommandResult(index); }
  int AnimationCommand(int index, const char*) override { return CommandResult(index); }
  int ExtrasCommand(int index, const char*) override { return CommandResult(index); }
  int ObjectCommand(int index, const char*) override { return CommandResult(index); }
  void UpdateScreen(int) override {}
};

// Each input starts the interpreter afresh: its state, the banks and the script's position.
inline void ResetInterpreter(TForm1& form) {
  form.State = EngineState{};
  form.Banks = VariableBanks{};
  ScriptState& script = form.Script;
  script.ReadPos = script.CallDepth = 0;
  script.SubstText.clear();
  script.SubstPos = 0;
  script.BacklogCount = script.BacklogLen = 0;
  for (std::string& slot : script.NameSlots) slot.clear();
}

// Runs the script loaded in the buffer for a few idle passes, releasing every wait it stops at.
inline void RunScriptPasses(TForm1& form) {
  form.Script.NeedLine = 1;
  form.State.ScriptRunning = 1;
  for (int step = 0; step < 8 && form.State.ScriptRunning; ++step) {
    form.ReleaseWait();
    form.State.WaitTicks = 0;
    form.State.SleepCount = 0;
    form.State.ChoiceKind = 0;
    form.State.VoiceWait = 0;
    form.AppIdle();
  }
}

}  // namespace glomix::fuzzing
