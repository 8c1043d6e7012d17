// The line interpreter: one step fetches lines from the script image and acts on each by its
// first byte, until something waits, a text line is finished (unless skipping), or a character
// has been typed (when characters are typed one by one).
#include <algorithm>
#include <cstring>
#include <string>

#include "app/form1.h"
#include "script/command_table.h"
#include "text/glyph_renderer.h"

namespace glomix {
namespace {

// Under PROPORTIONAL a character is placed before it goes into the backlog: when it starts a new
// line, the line's record ends before it, so each record holds what its page line shows. (Typing
// in cells logs first, as it always has: the first character of a wrapped line stays with the
// record of the line before.)
bool PlacesBeforeLogging(const GameConfig& config) { return config.PROPORTIONAL == 1; }

// A step that never meets a wait (a script jumping in a circle) gives the window back after this
// many lines instead of hanging; the next idle pass goes on where it stopped.
constexpr int kMaxLinesPerStep = 2000;

// While typing, a byte below 0x20 or from 0x7F up begins a two-byte character, except a
// half-width kana, which is a character of its own (paired, it swallowed the byte after it).
bool IsTypingLeadByte(uint8_t b) { return (b < 0x20 || b >= 0x7F) && !IsHalfWidthKana(b); }

// The marks of the script text, as the game's encoding writes them.
struct ScriptMarks {
  std::string_view pageEnd, newPage, lineWait, name;  // ▼ ▽ 〓 ＄
};
constexpr ScriptMarks kSjisMarks{"\x81\xA5", "\x81\xA4", "\x81\xAC", "\x81\x90"};
constexpr ScriptMarks kUtf8Marks{"\xE2\x96\xBC", "\xE2\x96\xBD", "\xE3\x80\x93", "\xEF\xBC\x84"};
const ScriptMarks& MarksOf(TextEncoding encoding) { return encoding == TextEncoding::Utf8 ? kUtf8Marks : kSjisMarks; }

// `p` is NUL-terminated, so the comparison stops at its end.
bool IsMark(const char* p, std::string_view mark) { return std::strncmp(p, mark.data(), mark.size()) == 0; }

// A name slot after the name marker: one byte, then a letter 'O' to 'X'. -1 when there is none.
int NameSlotAfterMark(const char* afterMark) {
  return afterMark[0] != 0 && afterMark[1] >= 'O' && afterMark[1] <= 'X' ? afterMark[1] - 'O' : -1;
}

// Characters typed but kept out of the backlog: ◆ § √.
bool IsUnloggedChar(TextEncoding encoding, const uint8_t* bytes, int length) {
  if (encoding == TextEncoding::Utf8) {
    const uint32_t code = DecodeChar(encoding, bytes, static_cast<size_t>(length));
    return code == 0x25C6 || code == 0xA7 || code == 0x221A;
  }
  return length == 2 && bytes[0] == 0x81 && (bytes[1] == 0x9F || bytes[1] == 0x98 || bytes[1] == 0xE3);
}

}  // namespace

void TForm1::StepScript() {
  State.TypingPause = 0;  // a pause after a typed character is over once the script steps again
  for (int lines = 0; lines < kMaxLinesPerStep; ++lines) {
    if (Script.NeedLine == 1) {
      Script.NameLineFlag = 0;
      Script.LineStart = Script.ReadPos;
      if (Script.LineStart >= Script.ScriptSize || Script.LineStart < 0) {
        EndOfImage();
        return;
      }
      FetchLine();
      const LineResult dispatched = DispatchLine();
      if (dispatched == LineResult::NextLine) continue;
      if (dispatched == LineResult::EndStep) return;
    }
    if (TypeLine() != LineResult::NextLine) return;
  }
}

// Copies the line at ReadPos into the line buffer (cut at its size) and moves past its NUL.
void TForm1::FetchLine() {
  const uint8_t* image = Script.ScriptBuffer.data();
  int32_t p = Script.ReadPos;
  int n = 0;
  while (p < Script.ScriptSize && image[p] != 0) {
    if (n < kLineBufferSize - 1) Script.LineBuffer[n++] = static_cast<char>(image[p]);
    ++p;
  }
  Script.LineBuffer[n] = 0;
  Script.ReadPos = p + 1;
}

TForm1::LineResult TForm1::DispatchLine() {
  char* line = Script.LineBuffer.data();
  for (;;) {
    Script.LinePos = 0;
    switch (static_cast<uint8_t>(line[0])) {
      case 0: State.TextRow += 1; return LineResult::NextLine;
      case '!': Assign(Expr, line + 1); return LineResult::NextLine;
      case '+': EnterWait(5); return LineResult::EndStep;
      case ':': case ';': case '}': return LineResult::NextLine;
      case '=':
        if (State.SkipActive) return LineResult::NextLine;
        State.WaitState = 2;
        SetAutoWait();
        Script.NeedLine = 1;
        State.ClickRequest = 0;
        StorePageSnapshot(true);  // provisional: the page's end replaces it
        return LineResult::EndStep;
      case '>': return NameLine();
      case '\\': EnterWait(1); return LineResult::EndStep;
      case '~': EnterWait(4); return LineResult::EndStep;
      case '{':
        if (line[1] == ':') {
          std::string name;
          for (const char* p = line + 2; *p && *p != '('; ++p) name.push_back(*p);
          Script.ReadPos = FindBlockEnd(MainImage(), Script.ReadPos, name);
        } else {
          Script.ReadPos = SkipBlock(MainImage(), Script.ReadPos, '}');
        }
        return LineResult::NextLine;
      case '*': case '@': {
        const int index = MatchCommand(line + 1);
        if (index < 0) return LineResult::NextLine;
        const int result = ExecuteCommand(index, line);
        if (result == 2) continue;  // the command replaced the line: dispatch it again
        return result == 1 ? LineResult::EndStep : LineResult::NextLine;
      }
      default:
        Script.NeedLine = 0;
        return LineResult::Type;
    }
  }
}

TForm1::LineResult TForm1::NameLine() {
  const char* line = Script.LineBuffer.data();
  const bool novel = Banks.S(160) == 1;
  if (!State.TextWindowShown && !novel) NewPage();
  if (novel) {
    Script.LinePos = 1;
    Script.NameLineFlag = 1;
    Script.NeedLine = 0;
    return LineResult::Type;
  }
  std::string name;
  const std::string_view nameMark = MarksOf(Config.ENCODING).name;
  if (IsMark(line + 1, nameMark) && NameSlotAfterMark(line + 1 + nameMark.size()) >= 0) {
    name = Script.NameSlots[NameSlotAfterMark(line + 1 + nameMark.size())];
  } else {
    name = line + 1;
  }
  Script.SpeakerName = name;
  for (size_t i = 0; i < name.size();) {
    const int length = TypedCharLength(name.data() + i, name.size() - i);
    AppendBacklogChar(reinterpret_cast<const uint8_t*>(name.data()) + i, length);
    i += static_cast<size_t>(length);
  }
  FinishBacklogLine();
  ShowSpeaker(name);
  return LineResult::NextLine;
}

// Types the current line from LinePos. NextLine: the line ended and the step goes on (skipping);
// EndStep: the step ends (a wait, the typing pace, or the line's end without skipping).
TForm1::LineResult TForm1::TypeLine() {
  char* line = Script.LineBuffer.data();
  const ScriptMarks& marks = MarksOf(Config.ENCODING);
  for (;;) {
    if (Script.SubstPos < Script.SubstText.size()) {
      TypeSubstitution();
    } else {
      Script.SubstText.clear();
      Script.SubstPos = 0;
      const char* at = line + Script.LinePos;
      const uint8_t c = static_cast<uint8_t>(at[0]);
      if (c == 0) {
        FinishBacklogLine();
        Script.NeedLine = 1;
        State.TextColumn = 0;
        State.TextRow += 1;
        Script.NameLineFlag = 0;
        return State.SkipActive ? LineResult::NextLine : LineResult::EndStep;
      }
      if (c == '%') {
        // "%n" waits n ticks; "%" alone or "%0" waits 10, and the "0" is then typed.
        int32_t n = 0, p = Script.LinePos + 1, digits = 0;
        while (line[p] >= '0' && line[p] <= '9' && digits < 9) n = n * 10 + (line[p++] - '0'), ++digits;
        if (n != 0) {
          Script.LinePos = p;
        } else {
          Script.LinePos += 1;
          n = 10;
        }
        if (!State.SkipActive) State.WaitTicks = std::min(n, kLongestTimedWait);
        return LineResult::EndStep;
      }
      if (c == '\\') {
        EnterWait(1);
        return LineResult::EndStep;
      }
      if (c == '[') {
        const LineResult r = InlineTag();
        if (r != LineResult::Type) return r;
        continue;
      }
      if (c == '<') {
        const char* end = std::strchr(at + 1, '>');
        std::string reading = end ? std::string(at + 1, end) : std::string(at + 1);
        PlaceRuby(reading);
        Script.LinePos = end ? static_cast<int32_t>(end - line) + 1 : static_cast<int32_t>(std::strlen(line));
        continue;
      }
      if (IsMark(at, marks.pageEnd)) {
        FinishBacklogLine();
        State.WaitState = 1;
        SetAutoWait();
        State.ClickRequest = 0;
        Script.NeedLine = 1;
        return LineResult::EndStep;
      }
      if (IsMark(at, marks.newPage)) {
        FinishBacklogLine();
        NewPage();
        Script.NeedLine = 1;
        return LineResult::EndStep;
      }
      if (IsMark(at, marks.lineWait)) {
        State.WaitState = 2;
        SetAutoWait();
        State.ClickRequest = 0;
        if (Script.LinePos == 0) Script.NeedLine = 1;  // nothing of the line is left to type
        else Script.LinePos += static_cast<int32_t>(marks.lineWait.size());
        return LineResult::EndStep;
      }
      if (IsMark(at, marks.name)) {
        // ＄, one byte, a letter: name slot 'O' to 'X' is typed; the mark and two bytes go in any case.
        const int markBytes = static_cast<int>(marks.name.size());
        const int slot = NameSlotAfterMark(at + markBytes);
        if (slot >= 0) {
          Script.SubstText = Script.NameSlots[slot];
          Script.SubstPos = 0;
        }
        int consumed = markBytes;
        while (consumed < markBytes + 2 && at[consumed] != 0) ++consumed;
        Script.LinePos += consumed;
        continue;
      }
      // An ordinary character.
      const int length = TypedCharLength(at, std::strlen(at));
      const auto* bytes = reinterpret_cast<const uint8_t*>(at);
      Script.LinePos += length;
      const bool placeFirst = PlacesBeforeLogging(Config);
      if (placeFirst) PlaceChar(bytes, length);
      const bool logged = AppendBacklogChar(bytes, length);
      // ◆, § and √ are typed but kept out of the backlog.
      if (logged && IsUnloggedChar(Config.ENCODING, bytes, length)) Script.BacklogLen -= length;
      if (!placeFirst) PlaceChar(bytes, length);
    }
    // The typing pace: one character per step while typing one by one or in auto mode.
    if (!Script.NameLineFlag && State.CharDelay != 0 && !State.ClickRequest && !State.SkipActive &&
        (State.PerCharDelay || Banks.S(26) != 0)) {
      State.WaitTicks = State.CharDelay - 1;
      State.TypingPause = 1;
      return LineResult::EndStep;
    }
  }
}

void TForm1::TypeSubstitution() {
  const std::string& text = Script.SubstText;
  const int length = TypedCharLength(text.data() + Script.SubstPos, text.size() - Script.SubstPos);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data() + Script.SubstPos);
  Script.SubstPos += length;
  const bool placeFirst = PlacesBeforeLogging(Config);
  if (placeFirst) PlaceChar(bytes, length);
  AppendBacklogChar(bytes, length);
  if (!placeFirst) PlaceChar(bytes, length);
}

// The bytes of the character typed next. Shift-JIS: a byte below 0x20 or from 0x7F up takes the
// byte after it (but a half-width kana); UTF-8: a whole character, or a malformed byte alone.
int TForm1::TypedCharLength(const char* at, size_t available) const {
  if (Config.ENCODING == TextEncoding::Utf8) {
    return CharLength(Config.ENCODING, reinterpret_cast<const uint8_t*>(at), available);
  }
  return IsTypingLeadByte(static_cast<uint8_t>(at[0])) && available > 1 && at[1] != 0 ? 2 : 1;
}

// Shift-JIS bytes go in one by one, as far as the record holds them; a UTF-8 character goes in
// whole or not at all, so that no record ends inside a character. False when anything was dropped.
bool TForm1::AppendBacklogChar(const uint8_t* bytes, int length) {
  if (Config.ENCODING == TextEncoding::Utf8) {
    const int32_t recordEnd = Script.BacklogCount * kBacklogRecordSize + kBacklogRecordSize - 1;
    if (Script.BacklogLen + length > recordEnd) return false;
  }
  bool logged = true;
  for (int i = 0; i < length; ++i) logged = AppendBacklog(bytes[i]) && logged;
  return logged;
}

// An inline tag at LinePos ('['). Returns Type when typing goes on after the tag.
TForm1::LineResult TForm1::InlineTag() {
  struct Tag { const char* text; bool argumentFollows; };  // argumentFollows: no separator byte
  static const Tag kTags[] = {{"gra", false}, {"1", false},     {"2", false}, {"col", false},
                              {"wait", false}, {"cv ", true},   {"clrb", false}, {"delay", false},
                              {"?", true},    {"$", true},      {"spr", false}, {"bg", false}};
  char* line = Script.LineBuffer.data();
  const char* tag = line + Script.LinePos + 1;
  int matched = -1;
  for (int i = 0; i < 12 && matched < 0; ++i) {
    const size_t n = std::strlen(kTags[i].text);
    if (std::strlen(tag) >= n && EqualsIgnoringCase(std::string_view(tag, n), kTags[i].text)) matched = i;
  }
  bool endStep = false;
  if (matched >= 0) {
    const Tag& t = kTags[matched];
    const size_t n = std::strlen(t.text);
    const char* arg = tag + n;
    if (!t.argumentFollows && *arg) ++arg;
    const std::string text = t.text;
    // The argument of a picture tag ends at the tag's ']'.
    const char* argEnd = std::strchr(arg, ']');
    const std::string pictureArg = argEnd ? std::string(arg, argEnd) : std::string(arg);
    if (text == "gra" || text == "spr") {
      StageCommand(Command::Gra, ("*gra " + pictureArg).c_str());
    } else if (text == "bg") {
      StageCommand(Command::Bg, ("*bg " + pictureArg).c_str());
    } else if (text == "clrb") {
      StageCommand(Command::Clrb, ("*clrb " + pictureArg).c_str());
      UpdateScreen(1);
    } else if (text == "1" || text == "2") {
      SetWideSpacing(text == "2");
    } else if (text == "col") {
      SetTextColor(ReadNumber(arg));
    } else if (text == "wait") {
      // A negative wait is no wait (the timer only counts a positive one down); the longest is a day.
      if (!State.SkipActive) State.WaitTicks = std::clamp(ReadNumber(arg), 0, kLongestTimedWait);
      endStep = true;
    } else if (text == "cv ") {
      // The rest of the line is the voice's name: the tag ends its line.
      const std::string name = arg;
      if (!State.SkipActive) PlayVoice(name);
      Script.PageVoiceNames += name + " ";
      Script.LastVoiceName = name;
      Script.NeedLine = 1;
      return LineResult::EndStep;
    } else if (text == "delay") {
      State.CharDelay = std::clamp(ReadNumber(arg), 0, kLongestTimedWait);  // negative: no pause, as 0
    } else if (text == "?") {
      Script.SubstText = std::to_string(Evaluate(Expr, arg));
      Script.SubstPos = 0;
    } else if (text == "$") {
      const int32_t n = ReadNumber(arg);
      if (n >= 0 && n <= 9) {
        Script.SubstText = Script.NameSlots[n];
        Script.SubstPos = 0;
      }
    }
  }
  const char* close = std::strchr(line + Script.LinePos + 1, ']');
  if (!close) {
    Script.NeedLine = 1;  // the line ends inside the tag: finished without its end processing
    return LineResult::EndStep;
  }
  Script.LinePos = static_cast<int32_t>(close - line) + 1;
  return endStep ? LineResult::EndStep : LineResult::Type;
}

void TForm1::EndOfImage() {
  if (Script.CallDepth > 0) ReturnFromCall();
}

void TForm1::SetAutoWait() {
  // A script may put any number in S026: the sums are made in 64 bits and the wait kept within
  // what the tick counter holds, never below 0 (a negative one would never run out).
  const int64_t level = Banks.S(26);
  const int64_t divisor = std::max<int64_t>(22 - level, 1);
  const int64_t ticks = State.CharCount / divisor + 2 * level + 2;
  State.AutoWaitTicks = static_cast<int32_t>(std::clamp<int64_t>(ticks, 0, INT32_MAX));
}

void TForm1::EnterWait(int state) {
  FinishBacklogLine();
  State.WaitState = state;
  SetAutoWait();
  Script.LinePos += 1;
  Script.NeedLine = 1;
  State.ClickRequest = 0;
  if (state == 1 || state == 4) TakePageSnapshot();
  SayFinishedPage();
}

// Records are 70 bytes with their NUL; what does not fit the record is dropped.
bool TForm1::AppendBacklog(uint8_t byte) {
  const int32_t recordEnd = Script.BacklogCount * kBacklogRecordSize + kBacklogRecordSize - 1;
  if (Script.BacklogLen >= recordEnd) return false;
  Script.BacklogStore[Script.BacklogLen++] = static_cast<char>(byte);
  return true;
}

void TForm1::FinishBacklogLine() {
  Script.BacklogStore[Script.BacklogLen] = 0;
  if (Script.BacklogCount == kBacklogRecords) {
    std::memmove(Script.BacklogStore.data(), Script.BacklogStore.data() + kBacklogRecordSize,
                 kBacklogRecords * kBacklogRecordSize);
  } else {
    Script.BacklogCount += 1;
  }
  Script.BacklogLen = Script.BacklogCount * kBacklogRecordSize;
  Script.BacklogStore[Script.BacklogLen] = 0;
  Banks.S(38) = 0;
}

void TForm1::ClearBacklogStore() {
  std::memset(Script.BacklogStore.data(), 0, kBacklogRecords * kBacklogRecordSize);
  Script.BacklogLen = 0;
  Script.BacklogCount = 0;
}

void TForm1::ClearCallStack() { Script.CallDepth = 0; }

void TForm1::ResetNameSlots() {
  for (std::string& slot : Script.NameSlots) slot.clear();
  Script.NameSlots[0] = NameSlotFrom(Settings.PlayerName);
  Script.NameSlots[1] = NameSlotFrom(Settings.PlayerName2);
}

std::string TForm1::NameSlotFrom(const std::string& name) const {
  if (Config.ENCODING == TextEncoding::Utf8) return CutAtCharBoundary(Config.ENCODING, name, kNameSlotSize - 1);
  return name.substr(0, kNameSlotSize - 1);
}

std::string TForm1::NameSlotText(int slot) {
  return slot >= 0 && slot < kNameSlotCount ? Script.NameSlots[slot] : std::string();
}

}  // namespace glomix
