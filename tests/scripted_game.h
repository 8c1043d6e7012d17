#pragma once
// A game of the given scripts and pictures in a folder of its own, started on a headless host
// with the given input; its scripts really run.
#include <string>

#include "engine_harness.h"
#include "platform/headless/input_script.h"
#include "stage_test_util.h"

namespace glomix::testing {

struct ScriptedGame {
  // `timeLimit` ends every wait at that virtual time (0: none).
  ScriptedGame(const Scripts& scripts, const Pictures& pictures, const std::string& input = {},
               uint32_t timeLimit = 0) {
    WriteScriptArchive(folder.path() / "gz_data.gmz", scripts);
    WritePictureArchive(folder.path() / "gz_gra.gmz", pictures);
    form.fakeScripts = false;
    if (timeLimit) host.SetTimeLimit(timeLimit);
    SendInput(host, input);
    StartEngine(host, form);
  }

  TempFolder folder;
  HeadlessHost host;
  RecordingForm form{host, folder.path()};
};

}  // namespace glomix::testing
