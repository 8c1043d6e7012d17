// Saved games applied to a running engine. A valid slot of a small game (saved inside a called
// script) gets a few fields replaced by the input: record words, the read line S025, the call
// stack's script names and positions, the script it stands in. Then it is loaded:
//  - a refused slot leaves the running game as it was;
//  - a slot the load takes lets play go on: within a few clicks the script steps again, unless
//    the slot carries a long timed wait (which the script asked for and which then has to run out).
#include <stdlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/form1.h"
#include "archive_writer.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/input_script.h"

namespace {

using namespace glomix;

class QuietHost : public HeadlessHost {
 public:
  QuietHost() { SetEchoMessages(false); }
};

class CountingForm : public TForm1 {
 public:
  using TForm1::TForm1;
  int steps = 0;

 protected:
  void StepScript() override {
    ++steps;
    TForm1::StepScript();
  }
};

// Values that sit on the edges of what the load checks, besides raw ones from the input.
constexpr int32_t kEdgeValues[] = {0, 1, -1, 2, 3, 4, 9, 10, 300, 999, 1000, 2047, 2048, 81919, 81920,
                                   kLongestTimedWait, kLongestTimedWait + 1, kScriptBufferSize,
                                   kScriptBufferSize + 1, INT32_MAX, INT32_MIN};
const char* const kScriptNames[] = {"main", "sub", "NOSUCH", ""};
constexpr int kBaseSlot = 1, kFuzzedSlot = 2;
constexpr int kLongWaitTicks = 100;  // longer saved waits are let run without the liveness check

void Fail(const char* why) {
  std::fprintf(stderr, "save_apply_fuzz: %s\n", why);
  std::abort();
}

void PutWord(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

void PutName(std::vector<uint8_t>& b, size_t at, size_t field, const char* name) {
  std::memset(b.data() + at, 0, field);
  std::memcpy(b.data() + at, name, std::strlen(name));
}

struct Game {
  std::filesystem::path folder;
  QuietHost host;
  CountingForm* form = nullptr;
  std::vector<uint8_t> baseSlot;

  Game() {
    char pattern[] = "/tmp/glomix-save-apply-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) Fail("no temporary folder");
    folder = pattern;
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);  // the player's settings stay here
    const std::vector<gmz::ArchiveEntry> scripts = {
        {"_CONFIG", gmz::ScriptTextToEntry("MOJI_MAX_X:40\nMOJI_MAX_Y:4\nEND\n")},
        {"MAIN", gmz::ScriptTextToEntry("First page.\\\n*call sub\nBack in main.\\\nLast page.\\\n")},
        {"SUB", gmz::ScriptTextToEntry("In the called script.\\\nStill there.\\\n*end\n")},
    };
    gmz::Bytes archive;
    std::string error;
    if (!gmz::BuildArchiveBytes(gmz::LayoutForArchive(folder / "gz_data.gmz"), scripts, &archive, &error) ||
        !gmz::WriteFileAtomically(folder / "gz_data.gmz", archive, &error)) {
      Fail(error.c_str());
    }
    if (!gmz::WriteFileAtomically(folder / "gz_gra.gmz", gmz::Bytes{}, &error)) Fail(error.c_str());
    form = new CountingForm(host, folder);  // lives for the whole run
    form->SaveDirOverride = folder / "saves";
    host.Attach(form);
    form->FormCreate();
    for (int i = 0; i < 100 && form->Script.CallDepth == 0; ++i) Play(1);
    if (form->Script.CallDepth != 1 || !form->SaveGame(kBaseSlot, true)) Fail("no base slot");
    if (!SaveFolder::ReadFile(form->Saves.Folder.SlotPath(kBaseSlot), kSlotFileSize, &baseSlot)) {
      Fail("the base slot cannot be read");
    }
  }

  ~Game() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // `clicks` rounds of 200 ms of play, each ended by a click as the player gives it.
  void Play(int clicks) {
    for (int i = 0; i < clicks; ++i) {
      host.Run(200);
      std::string error;
      if (auto input = ParseInputScript("click 5 5\n", &error)) host.SetInput(std::move(*input));
      host.Run(20);
    }
  }
};

// The input as (selector, value) groups of five bytes.
void Mutate(const uint8_t* data, size_t size, std::vector<uint8_t>& slot) {
  constexpr size_t kRecord = SlotOffset::Record, kNames = SlotOffset::Names;
  for (size_t i = 0; i + 5 <= size && i < 5 * 8; i += 5) {
    const uint8_t selector = data[i];
    int32_t value = 0;
    std::memcpy(&value, data + i + 1, 4);
    if (selector & 0x80) value = kEdgeValues[static_cast<uint32_t>(value) % std::size(kEdgeValues)];
    const int field = selector & 0x7F;
    const char* name = kScriptNames[static_cast<uint32_t>(value) % std::size(kScriptNames)];
    if (field < RecordWord::Count) PutWord(slot, kRecord + 4 * field, value);
    else if (field == 64) PutWord(slot, SlotOffset::S + 4 * 25, value);
    else if (field < 64 + 1 + 9) PutName(slot, kNames + 30 * (field - 65), field == 73 ? 29 : 30, name);
    else if (field == 74) PutName(slot, kNames + NamesOffset::LoadedScript, 30, name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Game game;
  CountingForm& form = *game.form;
  // Every input starts from the same game.
  if (!form.LoadGame(kBaseSlot, true)) Fail("the base slot does not load");

  std::vector<uint8_t> slot = game.baseSlot;
  Mutate(data, size, slot);
  std::string error;
  if (!form.Saves.Folder.WriteSlot(kFuzzedSlot, slot, &error)) Fail(error.c_str());

  const int32_t readPos = form.Script.ReadPos, depth = form.Script.CallDepth;
  const std::string script = form.Script.LoadedScriptName;
  if (!form.LoadGame(kFuzzedSlot, true)) {
    if (form.SaveProblem().empty()) Fail("a refused load gives no reason");
    if (form.Script.ReadPos != readPos || form.Script.CallDepth != depth ||
        form.Script.LoadedScriptName != script || form.State.Busy != 0) {
      Fail("a refused load changed the running game");
    }
    return 0;
  }
  if (!form.State.ScriptRunning || form.State.WaitTicks > kLongWaitTicks) return 0;
  const int steps = form.steps;
  game.Play(8 + form.State.WaitTicks * 55 / 200);
  if (form.steps == steps) Fail("a loaded game never steps its script again");
  return 0;
}
