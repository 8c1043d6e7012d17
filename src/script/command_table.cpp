// The command table and the commands of the script engine itself: flow control and state.
#include "script/command_table.h"

#include <cstring>
#include <string>

#include "app/form1.h"

namespace glomix {

// Each entry gives a keyword, the offset where the argument starts in the line (-1 for none) and
// the value CommandResult returns. MatchCommand takes the first keyword the line begins with, so
// order matters: "exitgame" must stay before "exit" or it would match as "exit". Keywords ending
// in a blank keep "se " from matching "seloop" and "bg " from matching "bg_anim".
const CommandEntry kCommandTable[kCommandCount] = {
    {"gra ", 5, 0},      {"music ", 7, 0},    {"cv ", 4, 0},        {"go ", 4, 0},
    {"clrb", 6, 0},      {"select", 8, 1},    {"clickmap ", 10, 1}, {"switch", 8, 1},
    {"chain ", 7, 1},    {"wait_v_end", -1, 1}, {"spr ", 5, 0},     {"calc ", 6, 0},
    {"if ", 4, 1},       {"ptset ", 7, 0},    {"call ", 6, 1},      {"end", -1, 1},
    {"mode ", 6, 1},     {"load", -1, 1},     {"gameinit", -1, 0},  {"grb ", 5, 0},
    {"win_close", -1, 0}, {"special ", 9, 1}, {"gameclr", -1, 0},   {"partsload ", 11, 0},
    {"movie ", 7, 0},    {"mark ", 6, 0},     {"bg ", 4, 0},        {"fix", -1, 0},
    {"sleep ", 7, 1},    {"seltree", 9, 1},   {"string ", 8, 0},    {"direct ", 8, 0},
    {"save", -1, 1},     {"break", -1, 1},    {"win_open", -1, 0},  {"title ", 7, 0},
    {"backto", -1, 0},   {"map", 5, 1},       {"bg_anim", 9, 0},    {"roll ", 6, 1},
    {"anim", 6, 1},      {"shake", 7, 1},     {"cjmp", 6, 0},       {"setname", -1, 1},
    {"ovr", 5, 1},       {"viewer", 8, 1},    {"se ", 4, 0},        {"seloop ", 8, 0},
    {"seoff", -1, 0},    {"exitgame", -1, 1}, {"rec", -1, 0},       {"tw_set ", 8, 0},
    {"exit", -1, 1},     {"obj_", 5, 0},      {"sroll", -1, 1},     {"scroll ", 8, 1},
    {"kaisou", -1, 1},   {"chgprm", -1, 1},   {"cgfull", -1, 1},    {"effect", 8, 1},
    {"vend", -1, 1},     {"manpu ", 7, 0},    {"sprmv ", 7, 1},     {"efxanim ", 9, 1},
    {"wipeset ", 9, 1},  {"config", -1, 1},   {"web ", 5, 1},       {"char ", 6, 0},
    {"fadein", 8, 0},    {"fadeout", 8, 0},
};

namespace {

// Only ASCII letters are folded. Every other byte, including Shift-JIS bytes, compares exactly.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The name of `chain` and `call`: up to the first blank or ':'; after ':' comes a label.
void SplitNameAndLabel(const char* arg, std::string* name, std::string* label) {
  // Appends to `name` and sets `label` only when a ':' follows the name. "sub:top" gives "sub" and
  // "top"; "sub top" gives "sub" and leaves `label` untouched.
  const char* p = arg;
  while (*p && *p != ' ' && *p != ':') name->push_back(*p++);
  if (*p == ':') *label = p + 1;
}

bool IsHttpLike(const std::string& target) {
  for (const char* scheme : {"http://", "https://", "mailto:"}) {
    if (target.size() > std::strlen(scheme) &&
        EqualsIgnoringCase(target.substr(0, std::strlen(scheme)), scheme)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// A line shorter than a keyword stops at its terminator while the keyword still has characters, so
// that entry fails. The result is -1 when no keyword is a prefix.
int MatchCommand(const char* text) {
  for (int i = 0; i < kCommandCount; ++i) {
    const char* k = kCommandTable[i].keyword;
    size_t n = 0;
    while (k[n] && text[n] && Upper(text[n]) == Upper(k[n])) ++n;
    if (k[n] == 0) return i;
  }
  return -1;
}

// Out-of-range indices, including -1 from MatchCommand, give 0.
int CommandResult(int index) {
  return index >= 0 && index < kCommandCount ? kCommandTable[index].result : 0;
}

// Expects a valid table index. An offset past the end of the line yields "", so a command written
// without its argument never reads beyond the terminator.
const char* CommandArgument(int index, const char* line) {
  int offset = kCommandTable[index].argOffset;
  const size_t length = std::strlen(line);
  if (index == Command::Switch && length <= 7) offset = 7;  // "switch" without a name
  // "anim" whose sixth character is 'q' takes its argument from offset 7 instead of the table's 6.
  if (index == Command::Anim && length > 5 && (line[5] == 'q' || line[5] == 'Q')) offset = 7;
  if (offset < 0 || static_cast<size_t>(offset) > length) return "";
  return line + offset;
}

// Leading blanks and one sign are skipped, then digits are read until the first non-digit. No
// digits gives 0.
int32_t ReadNumber(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // The running value is capped at INT32_MAX + 1 so it cannot overflow. "-99999999999" becomes
    // INT32_MIN, and "99999999999" is cut to INT32_MAX below.
    if (v > INT32_MAX) v = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

// Without `force`, this does nothing unless the BreakonSelect setting is on. Otherwise it stops
// skipping, clears S(26) and redraws the quick buttons on the play screen.
void TForm1::StopSkipAndAuto(bool force) {
  if (!Settings.BreakonSelect && !force) return;
  StopSkip();
  Banks.S(26) = 0;
  if (State.ScreenMode == Screen::Play) DrawQuickButtons();
}

// Returns the handler's value. Cases without their own handling fall back to the table's result
// column, and `if` can return 2 after rewriting `line`.
int TForm1::ExecuteCommand(int index, char* line) {
  const char* arg = CommandArgument(index, line);
  // While skipping with EFX_CUT on, special, shake and effect return 1 without running.
  const bool cutEffects = State.SkipActive && Settings.EFX_CUT;
  switch (index) {
    case Command::Gra: case Command::Clrb: case Command::Spr: case Command::Ptset:
    case Command::Grb: case Command::PartsLoad: case Command::Bg: case Command::Fix:
    case Command::Direct: case Command::Cgfull: case Command::Wipeset: case Command::Char:
      return StageCommand(index, line);
    case Command::FadeIn: case Command::FadeOut:
      // The fade's number is stored in S(16) before the stage handler runs.
      Banks.S(16) = ReadNumber(arg);
      return StageCommand(index, line);
    case Command::Ovr: {
      int result = StageCommand(index, line);
      State.TextWindowShown = 0;
      return result;
    }
    case Command::Music: MusicCommand(ReadNumber(arg)); return 0;
    case Command::Cv: CvCommand(arg); return 0;
    case Command::Go: JumpToLabel(arg); return 0;
    case Command::Select: {
      int result = ChoiceCommand(index, line);
      Script.NeedLine = 1;
      return result;
    }
    case Command::Clickmap:
      StopSkipAndAuto(false);
      return ChoiceCommand(index, line);
    case Command::Switch: return ChoiceCommand(index, line);
    case Command::Chain: return ChainCommand(arg);
    // Always returns 1. The voice wait is set only when audio is present.
    case Command::WaitVEnd:
      if (State.AudioPresent) State.VoiceWait = 1;
      return 1;
    case Command::Calc: Assign(Expr, arg); return 0;
    case Command::If: return IfCommand(line);
    case Command::Call: return CallCommand(arg);
    case Command::End:
      if (Script.CallDepth > 0) ReturnFromCall();
      else EndReplay();
      return 1;
    case Command::Mode: return ModeCommand(arg);
    case Command::Load:
      StopSkipAndAuto(false);
      OpenSaveDialog(false);
      return 1;
    case Command::Save:
      StopSkipAndAuto(false);
      OpenSaveDialog(true);
      return 1;
    case Command::GameInit:
      // The F, T and V(0..999) banks are cleared first, so the copies of G(6..8) into V(200..202)
      // survive.
      Banks.F.Clear();
      Banks.T.Clear();
      for (int i = 0; i < 1000; ++i) Banks.V(i) = 0;
      Banks.V(200) = Banks.G(6);
      Banks.V(201) = Banks.G(7);
      Banks.V(202) = Banks.G(8);
      ResetSpriteMotion();
      return 0;
    case Command::WinClose:
      // Left open while S(160) is 1, the novel layout that ModeCommand sets.
      if (State.TextWindowShown && Banks.S(160) != 1) CloseTextWindow();
      return 0;
    case Command::WinOpen: OpenTextWindow(); return 0;
    case Command::Special: case Command::Shake: case Command::Effect:
      return cutEffects ? 1 : EffectCommand(index, line);
    case Command::Scroll: case Command::Manpu: case Command::Sprmv: case Command::Efxanim:
      return EffectCommand(index, line);
    case Command::GameClr: GameClearCommand(); return 0;
    case Command::Movie: return MovieCommand(arg);
    case Command::Mark: MarkCommand(ReadNumber(arg)); return 0;
    case Command::Sleep: {
      // Skipping or a nonzero S(26) makes sleep a no-op. The count is the argument divided by 30.
      // A result of 0 is stored as -1: "sleep 20" gives 20/30 = 0, so -1.
      if (State.SkipActive || Banks.S(26) != 0) return 0;
      State.SleepCount = ReadNumber(arg) / 30;
      if (State.SleepCount == 0) State.SleepCount = -1;
      return 1;
    }
    case Command::Seltree:
      StopSkipAndAuto(false);
      return ExtrasCommand(index, line);
    case Command::String: {
      // The ninth character must be a digit naming the slot, and the text starts at the eleventh.
      // Any other line is ignored.
      const char digit = std::strlen(line) > 8 ? line[8] : 0;
      if (digit < '0' || digit > '9') return 0;
      Script.NameSlots[digit - '0'] = NameSlotFrom(std::strlen(line) > 10 ? line + 10 : "");
      return 0;
    }
    case Command::Break:
      // StopSkip runs unconditionally, then the forced stop also clears S(26) and redraws.
      StopSkip();
      StopSkipAndAuto(true);
      return 1;
    case Command::Title: Script.NameSlots[9] = NameSlotFrom(arg); return 0;
    case Command::Backto: MarkBacktoPoint(); return 0;
    case Command::Map: {
      // Unlike roll, map runs its handler before skipping is stopped, and only when BreakonSelect
      // allows.
      int result = ExtrasCommand(index, line);
      StopSkipAndAuto(false);
      return result;
    }
    case Command::Roll:
      StopSkipAndAuto(true);
      return ExtrasCommand(index, line);
    case Command::Viewer:
      StopSkipAndAuto(true);
      Gallery.OpenView(*this, arg);
      return 1;
    case Command::Sroll: case Command::Chgprm:
      return ExtrasCommand(index, line);
    case Command::Kaisou:
      Recollection.Open(*this);
      return 1;
    case Command::BgAnim: case Command::Anim: return AnimationCommand(index, line);
    case Command::Cjmp: return CjmpCommand(line);
    case Command::SetName:
      State.Busy = 1;
      StopSkipAndAuto(false);
      ShowNameDialog();
      // S(6) becomes 1 once either name differs from its default. CvCommand and CjmpCommand read
      // it.
      Banks.S(6) = (Script.NameSlots[0] == Config.DEFAULT_NAME && Script.NameSlots[1] == Config.DEFAULT_NAME2) ? 0 : 1;
      State.Busy = 0;
      return 1;
    case Command::Se: SoundEffectCommand(arg, false); return 0;
    case Command::Seloop: SoundEffectCommand(arg, true); return 0;
    case Command::Seoff: StopLoopingEffect(); return 0;
    case Command::ExitGame: host_.RequestClose(); return 1;
    case Command::Rec:
      Banks.F.Clear();
      for (int i = 0; i < 1000; ++i) Banks.V(i) = 0;
      Script.RecordedScene = Script.LoadedScriptName;
      // With S(161) at 2 only S(163) is reset. Otherwise recording restarts with S(161)=1 and
      // S(162) and S(163) cleared.
      if (Banks.S(161) == 2) {
        Banks.S(163) = 0;
      } else {
        Banks.S(161) = 1;
        Banks.S(162) = 0;
        Banks.S(163) = 0;
      }
      return 0;
    case Command::TwSet:
      ClearPage();
      // Any nonzero argument marks the text window as shown, after the page is cleared.
      State.TextWindowShown = ReadNumber(arg) != 0;
      return 0;
    case Command::Exit: case Command::Vend: EndReplay(); return 1;
    case Command::Obj: return ObjectCommand(index, line);
    case Command::Config: OpenConfigScreen(); return 1;
    case Command::Web: WebCommand(arg); return 1;
    default: return CommandResult(index);
  }
}

int TForm1::ChainCommand(const char* arg) {
  std::string name, label;
  SplitNameAndLabel(arg, &name, &label);
  // A chain drops every pending call frame. Its label is looked up after the new script is loaded.
  Script.CallDepth = 0;
  Script.CurrentScriptName = name.substr(0, kCurrentScriptNameSize - 1);
  ResetWaitStates();
  LoadScript(name, 1);
  if (!label.empty()) JumpToLabel(label);
  return 1;
}

int TForm1::CallCommand(const char* arg) {
  std::string name, label;
  // "$n" takes the script name from name slot n, with slot 0 when the character is not a digit.
  // This form never has a label.
  if (arg[0] == '$') {
    const int slot = arg[1] >= '0' && arg[1] <= '9' ? arg[1] - '0' : 0;
    name = Script.NameSlots[slot];
  } else {
    SplitNameAndLabel(arg, &name, &label);
  }
  // Nine frames is the limit; a tenth call is refused and play goes on.
  if (Script.CallDepth >= kCallStackSize) return 1;
  // The frame is filled before loading, but the depth grows only when LoadScript succeeds. A
  // failed call leaves the depth unchanged, and the frame is overwritten by the next call.
  CallFrame& frame = Script.CallStack[Script.CallDepth];
  frame.ScriptName = Script.CurrentScriptName;
  frame.ReadPos = Script.ReadPos;
  if (LoadScript(name, 1)) {
    Script.CurrentScriptName = name.substr(0, kCurrentScriptNameSize - 1);
    ResetWaitStates();
    Script.CallDepth += 1;
  }
  if (!label.empty()) JumpToLabel(label);
  return 1;
}

void TForm1::ReturnFromCall() {
  // Only called with CallDepth above 0, which End checks. The frame is copied before reloading,
  // and the read position is restored only after the script is loaded again.
  Script.CallDepth -= 1;
  const CallFrame frame = Script.CallStack[Script.CallDepth];
  LoadScript(frame.ScriptName, 1);
  Script.CurrentScriptName = frame.ScriptName;
  Script.ReadPos = frame.ReadPos;
  Script.NeedLine = 1;
}

int TForm1::IfCommand(char* line) {
  // The condition starts at line+4. A false condition simply returns 1.
  if (!EvaluateCondition(Expr, line + 4)) return 1;
  const size_t length = std::strlen(line);
  // The first ')' within 200 bytes ends the condition, and everything after it is the action.
  const char* close = static_cast<const char*>(std::memchr(line, ')', length < 200 ? length : 200));
  if (!close) return 1;
  const char* action = close + 1;
  while (*action == ' ') ++action;
  // An action starting with '*', '@' or '!' is moved to the front of the line buffer, and 2 is
  // returned so the caller treats it as the current line. Actions over 199 bytes are refused.
  if (*action == '*' || *action == '@' || *action == '!') {
    const size_t n = std::strlen(action);
    if (n > 199) return 1;
    std::memmove(line, action, n + 1);
    return 2;
  }
  JumpToLabel(action);
  return 1;
}

int TForm1::CjmpCommand(const char* line) {
  // The case number comes from the expression at line+6 when the line has at least six characters,
  // otherwise from S(6).
  const int32_t n = line[4] != 0 && line[5] != 0 ? Evaluate(Expr, line + 6) : Banks.S(6);
  const ImageView image = MainImage();
  const int32_t closing = SkipBlock(image, Script.ReadPos, '}');
  int32_t target = closing;
  int32_t p = Script.ReadPos;
  // Walks the '{' marks before the block's closing '}', counting from 0. With n=1 and "{a}{b}",
  // the second '{' is the target. A negative n, or one past the last case, lands on the closing
  // '}'.
  for (int32_t i = 0; n >= 0; ++i) {
    const int32_t open = SkipBlock(image, p, '{');
    if (open == kNotFound || open > closing) break;
    if (i == n) {
      target = open;
      break;
    }
    p = open + 1;
  }
  // Reading resumes two bytes past the chosen mark.
  Script.ReadPos = target + 2;
  Script.NeedLine = 1;
  return 0;
}

int TForm1::ModeCommand(const char* arg) {
  const int32_t n = ReadNumber(arg);
  InvalidateWindowImage();  // even when the layout stays: the next page takes the scene afresh
  // Colour S(37) and the text colour are reset on every mode line.
  Banks.S(37) = 0xFFFFFF;
  SetTextColor(0);
  // Any value other than the current S(160) toggles the layout between 0 and 1. "mode 5" with
  // S(160)=0 sets it to 1.
  if (n != Banks.S(160)) {
    ClearPage();
    if (Banks.S(160) == 1) {
      Banks.S(160) = 0;
      SetNovelLayout(false);
      DrawQuickButtons();
    } else {
      Banks.S(160) = 1;
      SetNovelLayout(true);
    }
    UpdateScreen(6);
  }
  Script.NeedLine = 1;
  return 1;
}

// A voice named NAME + "X" stands in for NAME once the player has renamed the characters.
bool TForm1::VoiceVariantExists(const std::string& name) {
  // The variant is searched in the Ogg, Wav and Se archives.
  for (const ArchiveIndex& a : Archives.Ogg) if (a.FindEntry(name) >= 0) return true;
  for (const ArchiveIndex& a : Archives.Wav) if (a.FindEntry(name) >= 0) return true;
  for (const ArchiveIndex& a : Archives.Se) if (a.FindEntry(name) >= 0) return true;
  return false;
}

void TForm1::CvCommand(const char* arg) {
  std::string name = arg;
  // The variant is used only when S(6) is 1 and such an entry exists. The name is still recorded
  // for the page and backlog when skipping suppresses playback.
  if (Banks.S(6) == 1 && VoiceVariantExists(name + "X")) name += "X";
  Script.PageVoiceNames += name + " ";
  if (!State.SkipActive) PlayVoice(name);
  Script.LastVoiceName = name;
  AppendBacklog('@');
  for (char c : name) AppendBacklog(static_cast<uint8_t>(c));
  FinishBacklogLine();
}

void TForm1::SoundEffectCommand(const char* arg, bool looped) {
  // One-shot effects are dropped while skipping with EFX_CUT on. Looped effects always continue.
  if (!looped && State.SkipActive && Settings.EFX_CUT) return;
  std::string name = UpperCaseSjis(arg);
  if (const int category = EffectCategory(name); category >= 0) {
    // A muted category plays nothing. Names without a category always play.
    if (!Settings.SE[category]) return;
    // Looped category-4 effects come in levels: the eleventh character is raised by the level
    // setting that the ninth character names.
    if (looped && category == 4 && name.size() >= 11) {
      // A ninth character of '3' gives k=2, so the eleventh character is raised by SE_LVL[2].
      // Digits outside '1'..'5' leave it unchanged.
      const int k = name[8] - '1';
      if (k >= 0 && k < 5) name[10] = static_cast<char>(name[10] + Settings.SE_LVL[k]);
    }
  }
  PlaySoundByName(name);
}

int EffectCategory(std::string_view upperName) {
  // "SEH2ABC" gives 2. "SEH5" and names shorter than four characters give -1.
  const bool named = upperName.size() >= 4 && upperName.substr(0, 3) == "SEH" && upperName[3] >= '0' &&
                     upperName[3] <= '4';
  return named ? upperName[3] - '0' : -1;
}

void TForm1::MarkCommand(int n) {
  // Numbers outside 0..80000 are ignored entirely.
  if (n < 0 || n > 80000) return;
  Banks.S(25) = n;  // the line a saved game stands on: a load asks whether it was read
  // A line already marked only sets AlreadyRead. A first reading marks it, and with the Seen
  // setting on it also stops skipping and clears S(60).
  if (Banks.ReadMarks.Get(n)) {
    State.AlreadyRead = 1;
    return;
  }
  Banks.ReadMarks.Set(n, true);
  if (Settings.Seen) {
    State.AlreadyRead = 0;
    State.SkipActive = 0;
    Banks.S(60) = 0;
    DrawQuickButtons();
  }
}

void TForm1::GameClearCommand() {
  // The count stops at the largest value rather than wrapping to a negative one.
  const int32_t stored = GameClearStore.ReadInteger("Clear", 0);
  const int32_t count = stored == INT32_MAX ? stored : stored + 1;
  // The stored count is written before S(100) and flag E(999) are set and the system data is
  // synced.
  GameClearStore.WriteSetting("Clear", count);
  Banks.S(100) = count;
  Banks.E.Set(999, true);
  SyncSystemData();
}

void TForm1::OpenExternal(const std::string& target) { host_.OpenExternal(target); }

// A web address opens in the desktop's browser; any other target must be a file inside the game
// folder. Nothing goes through a shell, so script text can never become a command.
void TForm1::WebCommand(const char* arg) {
  std::string target = arg;
  // An empty target does nothing.
  if (target.empty()) return;
  if (IsHttpLike(target)) {
    OpenExternal(target);
    return;
  }
  std::filesystem::path file;
  // A file is opened only when ExistingFileInside resolves it inside the game folder, and the
  // resolved path is passed on.
  if (ExistingFileInside(GameFolder(), target, &file)) OpenExternal(file.string());
}

// A movie that starts ends the step: the script's next lines run once it is over, so that
// nothing draws over the film meanwhile.
int TForm1::MovieCommand(const char* arg) {
  PlayMovie(arg);
  // If PlayMovie leaves MovieTag at 0, 0 is returned and the script goes on at once.
  return State.MovieTag != 0 ? 1 : 0;
}

}  // namespace glomix
