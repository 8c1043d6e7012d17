#pragma once
// The state of the script engine: the script image and the table buffer, the line being
// interpreted, the call stack, the name slots and the backlog line store.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace glomix {

constexpr int32_t kScriptBufferSize = 262144;  // the main script and the table buffer each
constexpr int32_t kLineBufferSize = 2048;      // one script line with its NUL
constexpr int32_t kNotFound = 0xFFFFFF;        // what the block searches return when they fail
constexpr int kCallStackSize = 9;
constexpr int kNameSlotCount = 10;
constexpr int kNameSlotSize = 64;              // NUL included
constexpr int kBacklogRecords = 200;           // finished records kept
constexpr int kBacklogRecordSize = 70;         // NUL included
constexpr size_t kCurrentScriptNameSize = 30;
constexpr size_t kLoadedScriptNameSize = 150;
// The longest pause a script line can ask for ("%n", "[wait n]", "[delay n]"): a day of 55 ms
// timer ticks. Longer ones are cut to it, so every wait a saved game can carry ends.
constexpr int32_t kLongestTimedWait = 24 * 60 * 60 * 1000 / 55;
// Where the text cursor may stand: far past any page (rows and columns go on past the page
// buffer while a game types without wrapping), yet place x pitch stays well inside an int.
constexpr int32_t kLargestTextPlace = 1 << 20;

struct CallFrame {
  std::string ScriptName;
  int32_t ReadPos = 0;
};

struct ScriptState {
  // The main script image.
  std::vector<uint8_t> ScriptBuffer = std::vector<uint8_t>(kScriptBufferSize, 0);
  int32_t ScriptSize = 0;
  int32_t ReadPos = 0;
  int32_t LineStart = 0;
  uint8_t NeedLine = 1;
  std::string CurrentScriptName;  // at most 29 bytes
  std::string LoadedScriptName;   // at most 149 bytes

  // The table buffer that configuration and list readers walk line by line.
  std::vector<uint8_t> ConfigBuffer = std::vector<uint8_t>(kScriptBufferSize, 0);
  int32_t ConfigSize = 0;
  int32_t ConfigReadPos = 0;

  // The line being interpreted.
  std::array<char, kLineBufferSize> LineBuffer{};
  int32_t LinePos = 0;
  uint8_t NameLineFlag = 0;
  std::string SubstText;  // typed before the line goes on; at most 63 bytes
  size_t SubstPos = 0;

  std::array<std::string, kNameSlotCount> NameSlots;  // each at most 63 bytes
  std::string SpeakerName;
  std::string PageVoiceNames;
  std::string LastVoiceName;

  // 200 finished records of 70 bytes and the one being filled; a record that begins with '@'
  // names a voice.
  std::array<char, (kBacklogRecords + 1) * kBacklogRecordSize> BacklogStore{};
  int32_t BacklogCount = 0;
  int32_t BacklogLen = 0;

  std::array<CallFrame, kCallStackSize> CallStack;
  int32_t CallDepth = 0;

  std::string RecordedScene;  // the scene `rec` is recording for the recollection
};

}  // namespace glomix
