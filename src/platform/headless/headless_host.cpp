#include "platform/headless/headless_host.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/form1.h"
#include "audio/pcm_sound.h"
#include "gfx/png_file.h"
#include "platform/process_signals.h"
#include "platform/text_encoding.h"
#include "player/save_dialog.h"

namespace glomix {
namespace {
constexpr uint32_t kTimerPeriodMs = 55;
constexpr uint32_t kDefaultAudioRate = 44100;

// The words of an answer that is the rest of its line, joined by single blanks.
std::string JoinWords(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}
}  // namespace

HeadlessHost::HeadlessHost() : window_(kStageWidth, kStageHeight) {}

HeadlessHost::~HeadlessHost() {
  if (audioOut_) std::fclose(audioOut_);
}

// The tap: the engine's sound device on the headless host.
class MixerTap : public AudioDevice {
 public:
  MixerTap(HeadlessHost& host, uint32_t rate) : host_(host), rate_(rate) {}
  ~MixerTap() override { host_.DetachAudio(); }
  uint32_t Rate() const override { return rate_; }
  void Start() override {}

 private:
  HeadlessHost& host_;
  uint32_t rate_;
};

std::unique_ptr<AudioDevice> HeadlessHost::OpenAudio(AudioSource& source, uint32_t wantedRate) {
  if (audioSource_ || wantedRate == 0) return nullptr;
  audioRate_ = wantedRate;
  // Time before the device opened is silence: the recording's clock is the virtual clock.
  const uint64_t silent = uint64_t(now_) * audioRate_ / 1000;
  if (audioOut_ && silent > audioFrames_) {
    std::vector<int16_t> zeros(4096 * 2, 0);
    for (uint64_t left = silent - audioFrames_; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, 4096));
      if (std::fwrite(zeros.data(), 4, n, audioOut_) != n) audioOutFailed_ = true;
      audioOutBytes_ += n * 4;
      left -= n;
    }
  }
  audioFrames_ = silent;
  audioSource_ = &source;
  return std::make_unique<MixerTap>(*this, wantedRate);
}

void HeadlessHost::DetachAudio() {
  PullAudio();
  audioSource_ = nullptr;
}

void HeadlessHost::PullAudio() {
  if (!audioSource_) return;
  const uint64_t target = uint64_t(now_) * audioRate_ / 1000;
  if (audioBuffer_.empty()) audioBuffer_.resize(4096 * 2);
  while (audioFrames_ < target) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(target - audioFrames_, 4096));
    audioSource_->Pull(audioBuffer_.data(), n);
    if (audioOut_) {
      // WAV data is little-endian; so is every machine we build for, but say so.
      static_assert(std::endian::native == std::endian::little);
      if (std::fwrite(audioBuffer_.data(), 4, n, audioOut_) != n) audioOutFailed_ = true;
      audioOutBytes_ += n * 4;
    }
    audioFrames_ += n;
  }
}

bool HeadlessHost::SetAudioOut(const std::string& file) {
  if (audioOut_) std::fclose(audioOut_);
  audioOut_ = std::fopen(file.c_str(), "wb");
  audioOutBytes_ = 0;
  audioOutFailed_ = audioOut_ == nullptr;
  if (audioOut_) {
    const uint8_t header[44] = {};
    if (std::fwrite(header, 1, 44, audioOut_) != 44) audioOutFailed_ = true;  // filled in at the end
  }
  return !audioOutFailed_;
}

bool HeadlessHost::FinishAudioOut() {
  if (!audioOut_) return !audioOutFailed_;
  PullAudio();
  const uint32_t rate = audioRate_ ? audioRate_ : kDefaultAudioRate;
  const uint32_t dataBytes = static_cast<uint32_t>(std::min<uint64_t>(audioOutBytes_, UINT32_MAX - 36));
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  WriteLe32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  WriteLe32(h + 16, 16);
  WriteLe16(h + 20, 1);
  WriteLe16(h + 22, 2);
  WriteLe32(h + 24, rate);
  WriteLe32(h + 28, rate * 4);
  WriteLe16(h + 32, 4);
  WriteLe16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  WriteLe32(h + 40, dataBytes);
  if (std::fseek(audioOut_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, 44, audioOut_) != 44) {
    audioOutFailed_ = true;
  }
  if (std::fclose(audioOut_) != 0) audioOutFailed_ = true;
  audioOut_ = nullptr;
  return !audioOutFailed_;
}

bool HeadlessHost::Run(uint32_t limitMs) {
  const uint32_t end = now_ + limitMs;
  if (!started_) {
    started_ = true;
    nextTick_ = now_ + kTimerPeriodMs;
  }
  RunDueInput();
  while (!closed_ && now_ < end) {
    if (TerminationSignal() != 0) {
      CloseForSignal();
      break;
    }
    uint32_t due = form_->AppIdle();
    if (closed_) break;
    if (waitingForPlayer_ && (form_->WaitingForPlayer() || now_ >= untilWaitDeadline_)) {
      waitingForPlayer_ = false;
      inputTime_ = now_;
    }
    AdvanceTo(std::min(std::max(due, now_), end));
  }
  if (!closed_ && now_ >= timeLimit_) ReachTimeLimit(false);
  return !shotFailed_;
}

void HeadlessHost::ReachTimeLimit(bool insideWait) {
  if (timeLimitReached_) return;
  timeLimitReached_ = true;
  if (onTimeLimit_) onTimeLimit_(insideWait);
}

uint32_t HeadlessHost::NextInputTime() const {
  uint32_t next = kNever;
  if (inputPos_ < input_.size() && !waitingForPlayer_ && !NextInputWaitsForGame()) next = inputTime_;
  if (waitingForPlayer_) next = std::min(next, untilWaitDeadline_);
  for (const TimedShot& s : shots_) next = std::min(next, s.at);
  return next;
}

void HeadlessHost::AdvanceTo(uint32_t t) {
  while (!closed_) {
    if (pendingMove_) {
      pendingMove_ = false;
      form_->PBMouseMove(cursorX_, cursorY_);
      continue;
    }
    const uint32_t input = NextInputTime();
    const uint32_t next = std::min(nextTick_, input);
    if (next > t) break;
    now_ = std::max(now_, next);
    PullAudio();  // play positions are up to date before the tick or the input reads them
    if (input <= nextTick_) RunDueInput();
    else DeliverTick();
  }
  now_ = std::max(now_, t);
  PullAudio();
}

// A termination signal closes the game here too, as the window's event loop does, so that every
// wait inside a command (an effect the script made a day long) ends at once.
void HeadlessHost::ProcessMessages() {
  if (TerminationSignal() != 0 && !closed_) {
    CloseForSignal();
    return;
  }
  AdvanceTo(now_);
}

// A timer tick that is overdue is delivered once, as the desktop does with timer messages.
void HeadlessHost::DeliverTick() {
  do nextTick_ += kTimerPeriodMs;
  while (nextTick_ <= now_);
  form_->Timer1Timer();
}

void HeadlessHost::RunDueInput() {
  for (size_t i = 0; i < shots_.size();) {
    if (shots_[i].at <= now_) {
      WriteShot(shots_[i].file);
      shots_.erase(shots_.begin() + i);
    } else {
      ++i;
    }
  }
  if (waitingForPlayer_ && now_ >= untilWaitDeadline_) {
    waitingForPlayer_ = false;
    inputTime_ = now_;
  }
  while (!closed_ && !waitingForPlayer_ && inputPos_ < input_.size() && inputTime_ <= now_) {
    if (NextInputWaitsForGame()) {
      inputHeld_ = true;
      break;
    }
    // The commands after a held one keep their distances from the moment it ran.
    if (inputHeld_) inputTime_ = now_;
    inputHeld_ = false;
    RunCommand(input_[inputPos_++]);
  }
}

// The save list's commands act as the player, who cannot open the list while the game is busy
// (a save or load under way, whose banner and transition pump input, a transition, an effect,
// an animation) or while its menus are locked (a banner, the backlog, the page review, the
// configuration screen): they wait until that is over, and the commands after them wait with
// them. Other input reaches the engine at once, which decides itself what to do with it.
bool HeadlessHost::NextInputWaitsForGame() const {
  if (inputPos_ >= input_.size()) return false;
  const InputCommand::Kind kind = input_[inputPos_].kind;
  if (kind != InputCommand::Save && kind != InputCommand::Load) return false;
  const EngineState& s = form_->State;
  return s.Busy != 0 || s.EffectRunning != 0 || s.MenuLock != 0;
}

void HeadlessHost::RunCommand(const InputCommand& c) {
  auto moveTo = [&](int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
    form_->PBMouseMove(x, y);
  };
  const bool closesPopup = c.kind == InputCommand::Click || c.kind == InputCommand::RightClick || c.kind == InputCommand::Press ||
                          ((c.kind == InputCommand::Key || c.kind == InputCommand::KeyDown) &&
                           c.keyCode == Key::Escape);
  if (!popupMenu_.empty() && closesPopup) {
    ClosePopupMenu();
    return;
  }
  switch (c.kind) {
    case InputCommand::Wait: inputTime_ += c.a; break;
    case InputCommand::Move: moveTo(c.a, c.b); break;
    case InputCommand::Click:
    case InputCommand::RightClick: {
      if (c.hasPosition) moveTo(c.a, c.b);
      MouseButton button = c.kind == InputCommand::Click ? MouseButton::Left : MouseButton::Right;
      form_->PBMouseDown(button, cursorX_, cursorY_);
      if (!closed_) form_->PBMouseUp(button, cursorX_, cursorY_);
      break;
    }
    case InputCommand::Press:
      if (c.hasPosition) moveTo(c.a, c.b);
      form_->PBMouseDown(MouseButton::Left, cursorX_, cursorY_);
      break;
    case InputCommand::Release:
      if (c.hasPosition) moveTo(c.a, c.b);
      form_->PBMouseUp(MouseButton::Left, cursorX_, cursorY_);
      break;
    case InputCommand::Wheel: form_->FormMouseWheel(c.a); break;
    case InputCommand::Key:
      if (c.keyCode) form_->FormKeyDown(c.keyCode);
      if (c.keyChar && !closed_) form_->FormKeyPress(c.keyChar);
      if (c.keyCode && !closed_) form_->FormKeyUp(c.keyCode);
      break;
    case InputCommand::KeyDown:
      if (c.keyCode) form_->FormKeyDown(c.keyCode);
      if (c.keyChar && !closed_) form_->FormKeyPress(c.keyChar);
      break;
    case InputCommand::KeyUp:
      if (c.keyCode) form_->FormKeyUp(c.keyCode);
      break;
    case InputCommand::UntilWait:
      if (!form_->WaitingForPlayer()) {
        waitingForPlayer_ = true;
        untilWaitDeadline_ = c.hasLimit ? now_ + static_cast<uint32_t>(c.a) : kNever;
      }
      break;
    case InputCommand::Shot: WriteShot(c.text); break;
    case InputCommand::Answer:
      if (c.text == "name") {
        nameAnswers_.push_back(c.words);
        break;
      }
      if (c.text == "slotname") {
        slotNameAnswers_.push_back(JoinWords(c.words));
        break;
      }
      if (c.text == "folder") break;  // the folder dialog takes its answers as it asks
      if (c.text == "setting") {
        settingAnswers_.push_back(c.words);
        break;
      }
      // The yes/no panel on the stage takes the answer at once; a question box takes it later.
      if (form_->Confirm.IsOpen()) {
        form_->AnswerOnStage(c.text == "yes" || c.text == "ok");
        break;
      }
      answers_.push_back(c.text == "ok" ? MessageResult::Ok
                         : c.text == "cancel" ? MessageResult::Cancel
                         : c.text == "yes" ? MessageResult::Yes : MessageResult::No);
      break;
    case InputCommand::Menu: ChooseMenu(c.text); break;
    case InputCommand::Save:
    case InputCommand::Load:
      // The list opens and the slot is chosen in it, as the player would.
      listSlot_ = c.a;
      form_->ShowSaveDialog(c.kind == InputCommand::Save);
      listSlot_ = 0;
      break;
    case InputCommand::Pad:
    case InputCommand::PadHold:
      if (!popupMenu_.empty()) PadInPopupMenu(c.pad);
      else if (c.kind == InputCommand::Pad) form_->PadPress(c.pad);
      else form_->PadHold(c.pad);
      break;
    case InputCommand::PadRelease: form_->PadRelease(c.pad); break;
    case InputCommand::Close: RequestClose(); break;
    case InputCommand::Dev:
      if (c.text == "set") {
        DevSet(c.words[0], c.words[1]);
        break;
      }
      if (c.text == "select") {
        // `dev select NAME`: the selector opens from its button and NAME is chosen in it.
        selectorChoice_ = c.words[0];
        ChooseMenu("Button3");
        selectorChoice_.clear();
        break;
      }
      // `dev edit`, `dev save`, `dev restart-back`: the editor opens from its button.
      editorCommand_ = &c;
      ChooseMenu("Button1");
      editorCommand_ = nullptr;
      break;
  }
}

void HeadlessHost::PlaceWindow(int left, int top) {
  constexpr int kScreenWidth = 1920, kScreenHeight = 1080, kWindowWidth = 800, kWindowHeight = 604;
  const bool onScreen = left >= 0 && top >= 0 && left < kScreenWidth && top < kScreenHeight;
  windowLeft_ = onScreen ? left : (kScreenWidth - kWindowWidth) / 2;
  windowTop_ = onScreen ? top : (kScreenHeight - kWindowHeight) / 2;
}

void HeadlessHost::ClosePopupMenu() {
  if (popupMenu_.empty()) return;
  popupMenu_.clear();
  form_->RightClickMenuClosed();
}

// An item of a popup menu can be chosen while that menu is open, the tool strip's buttons in
// full screen, the menu bar's items always; then the engine decides whether it is available.
void HeadlessHost::ChooseMenu(const std::string& name) {
  const MenuModel& menus = form_->Menus;
  const std::string root = menus.RootOf(name);
  const bool popupItem = root == "PopupMenu3" || root == "PopupMenu1";
  const char* why = nullptr;
  if (!menus.Find(name)) why = "there is no such menu item";
  else if (popupItem && popupMenu_ != root) why = "its menu is not open";
  else if (root == "Panel1" && !form_->State.FullScreenOn) why = "the tool strip shows only in full screen";
  else if (!menus.Available(name) || menus.Find(name)->submenu) why = "it is hidden or disabled";
  if (!why) {
    if (popupItem) popupMenu_.clear();  // a chosen item closes its menu first
    form_->ChooseMenuItem(name);
    if (popupItem) form_->RightClickMenuClosed();
  }
  if (why) std::fprintf(stderr, "glomix: menu %s not taken: %s\n", name.c_str(), why);
}

void HeadlessHost::PadInPopupMenu(PadButton button) {
  const MenuModel& menus = form_->Menus;
  std::vector<const MenuItem*> items;
  for (const MenuItem* item : menus.Children(popupMenu_)) {
    if (menus.Available(item->name) && !item->submenu) items.push_back(item);
  }
  if (button == PadButton::B || button == PadButton::Start) return ClosePopupMenu();
  if (button == PadButton::A) {
    if (!popupFocus_.empty()) ChooseMenu(popupFocus_);
    return;
  }
  if (items.empty() || (button != PadButton::Up && button != PadButton::Down)) return;
  auto at = std::find_if(items.begin(), items.end(), [&](const MenuItem* i) { return i->name == popupFocus_; });
  const int count = static_cast<int>(items.size());
  int index = at == items.end() ? (button == PadButton::Down ? 0 : count - 1)
                                : static_cast<int>(at - items.begin()) + (button == PadButton::Down ? 1 : -1);
  index = (index + count) % count;  // the desktop's menus wrap round
  popupFocus_ = items[index]->name;
  form_->Say(items[index]->caption);
}

bool HeadlessHost::SetSpeechOutFile(const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  speechOutFile_ = file;
  return true;
}

void HeadlessHost::Speak(std::string_view utf8, bool) {
  if (speechOutFile_.empty()) return;
  std::string line(utf8);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::ofstream out(speechOutFile_, std::ios::binary | std::ios::app);
  if (!(out << line << '\n').flush()) speechOutFailed_ = true;
}

bool HeadlessHost::WriteShot(const std::string& file) {
  if (WritePng(file, window_)) return true;
  std::fprintf(stderr, "glomix: cannot write %s\n", file.c_str());
  shotFailed_ = true;
  return false;
}

void HeadlessHost::Present(const Surface& stage, const Rect& area) {
  ++presentCount_;
  Rect r = ClipRect(area, std::min(stage.width, window_.width), std::min(stage.height, window_.height));
  for (int y = r.y; y < r.y + r.h; ++y) {
    std::copy_n(stage.Row(y) + r.x * 3, r.w * 3, window_.Row(y) + r.x * 3);
  }
}

void HeadlessHost::RequestClose() {
  if (closed_ || closing_) return;
  closing_ = true;
  bool allowed = form_->FormCloseQuery();
  closing_ = false;
  if (!allowed) return;
  closed_ = true;
  form_->FormDestroy();
}

void HeadlessHost::CloseForSignal() {
  form_->CloseForSignal();
  closed_ = true;
  form_->FormDestroy();
}

WindowControl HeadlessHost::ControlUnderCursor() {
  if (toolStrip_ && cursorY_ < 21) return WindowControl::ToolStrip;
  return WindowControl::Stage;
}

void HeadlessHost::MoveCursorToStage(int x, int y) {
  cursorX_ = x;
  cursorY_ = y;
  pendingMove_ = true;  // the desktop reports a moved cursor as a mouse move
}

MessageResult HeadlessHost::ShowMessage(std::string_view textSjis, std::string_view captionSjis,
                                        MessageIcon, MessageButtons buttons) {
  MessageResult answer = buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  if (buttons == MessageButtons::Ok) answer = MessageResult::Ok;
  Message m{SjisToUtf8(textSjis), SjisToUtf8(captionSjis), answer};
  if (echoMessages_) std::fprintf(stderr, "%s: %s\n", m.captionUtf8.c_str(), m.textUtf8.c_str());
  messages_.push_back(std::move(m));
  return answer;
}

// Each waiting pair of names is typed and "ＯＫ" pressed, until the dialog closes; when the
// answers run out with the dialog still open (no two valid names), it is left as it is.
void HeadlessHost::ShowNameDialog(TForm2& dialog) {
  while (dialog.IsOpen() && !nameAnswers_.empty()) {
    const std::vector<std::string> names = std::move(nameAnswers_.front());
    nameAnswers_.pop_front();
    if (dialog.SetEditUtf8(1, names[0]) && dialog.SetEditUtf8(2, names[1])) dialog.Button1Click();
    if (dialog.IsOpen() && echoMessages_) {
      std::fprintf(stderr, "glomix: name dialog refused %s %s\n", names[0].c_str(), names[1].c_str());
    }
  }
  if (dialog.IsOpen() && echoMessages_) std::fprintf(stderr, "glomix: name dialog left without new names\n");
}

// The next waiting text is typed and OK pressed; without one the dialog closes as it was.
void HeadlessHost::ShowSlotNameDialog(TForm6& dialog) {
  if (slotNameAnswers_.empty()) return dialog.FormClose();
  dialog.SetEditUtf8(slotNameAnswers_.front());
  slotNameAnswers_.pop_front();
  dialog.BitBtn1Click();
}

void HeadlessHost::ShowSettingsDialog(TForm11& dialog) {
  for (const std::vector<std::string>& answer : settingAnswers_) {
    std::string problem;
    if (!dialog.ChangeByName(answer[0], answer.size() > 1 ? answer[1] : "", &problem) && echoMessages_) {
      std::fprintf(stderr, "glomix: setting %s not changed: %s\n", answer[0].c_str(), problem.c_str());
    }
  }
  settingAnswers_.clear();
  dialog.Button2Click();
}

void HeadlessHost::ShowSaveDialog(TForm9& dialog) {
  int slot = listSlot_;
  // A list the game opened takes the next input command when that is its own `save N` or
  // `load N`, or Escape; anything else finds it closed.
  if (slot == 0 && PadInSaveList(dialog)) return;
  if (slot == 0 && inputPos_ < input_.size()) {
    const InputCommand& next = input_[inputPos_];
    const bool own = next.kind == (dialog.Saving() ? InputCommand::Save : InputCommand::Load);
    if (own) slot = next.a;
    if (own || (next.kind == InputCommand::Key && next.keyCode == Key::Escape)) ++inputPos_;
  }
  if (slot == 0) return;
  dialog.Select(dialog.RowOfSlot(slot));
  const char* verb = dialog.Saving() ? "save" : "load";
  if (!dialog.Choose() && echoMessages_) {
    std::fprintf(stderr, "glomix: %s %d not done: the slot is empty\n", verb, slot);
  } else if (!form_->SaveProblem().empty() && echoMessages_) {
    std::fprintf(stderr, "glomix: %s %d not done: %s\n", verb, slot, form_->SaveProblem().c_str());
  }
}

// The editor carries out the `dev` command that opened it and the editor commands right after
// it; then it closes (an edit without a `dev save` is dropped, as "閉じる" drops it).
void HeadlessHost::ShowScriptEditor(TForm3& editor) {
  auto isEditorCommand = [](const InputCommand& c) { return c.kind == InputCommand::Dev && c.text != "select"; };
  const InputCommand* c = editorCommand_;
  if (!c && inputPos_ < input_.size() && isEditorCommand(input_[inputPos_])) c = &input_[inputPos_++];
  while (c && editor.IsOpen()) {
    if (c->text == "edit") {
      if (!editor.EditLine(c->a, c->words[0]) && echoMessages_) {
        std::fprintf(stderr, "glomix: dev edit %d not done: the source has %zu lines\n", c->a, editor.Memo1().size());
      }
    } else if (c->text == "save") {
      if (!editor.Modified() && echoMessages_) std::fprintf(stderr, "glomix: dev save not done: nothing was edited\n");
      editNote_ = c->words[0];
      editor.Button2Click();
      editNote_.clear();
    } else if (c->text == "restart-back") {
      editor.Button3Click(c->a);
    }
    c = inputPos_ < input_.size() && isEditorCommand(input_[inputPos_]) ? &input_[inputPos_++] : nullptr;
  }
}

// The edit log saves with the note of the `dev save` that showed it; a refusal is reported as a
// message (the dialog then stays open and the editor cancels it).
void HeadlessHost::ShowEditLog(TForm7& dialog) {
  if (!editNote_.empty()) dialog.Edit1Change(editNote_);
  std::string problem;
  if (!dialog.Button1Click(&problem))
    ShowMessage(Utf8ToSjis(problem), Utf8ToSjis("保存"), MessageIcon::Warning, MessageButtons::Ok);
}

// The pad's presses that follow at once move the list's selection: up and down a row, A chooses,
// B closes. False when no pad press follows.
bool HeadlessHost::PadInSaveList(TForm9& dialog) {
  bool used = false;
  while (inputPos_ < input_.size() && input_[inputPos_].kind == InputCommand::Pad) {
    const PadButton button = input_[inputPos_++].pad;
    used = true;
    const int rows = static_cast<int>(dialog.Rows().size());
    const int row = dialog.SelectedRow();
    if (button == PadButton::Down) dialog.Select(row < 0 ? 0 : std::min(row + 1, rows - 1));
    else if (button == PadButton::Up) dialog.Select(std::max(row - 1, 0));
    else if (button == PadButton::B) return true;
    else if (button == PadButton::A && dialog.Choose()) return true;
  }
  return used;
}

// Only a `dev select` chooses; a selector opened any other way closes without a choice.
void HeadlessHost::ShowScriptSelector(TForm5& dialog) {
  if (selectorChoice_.empty()) return;
  if (dialog.SelectName(Utf8ToSjis(selectorChoice_))) {
    dialog.Button1Click();
  } else if (echoMessages_) {
    std::fprintf(stderr, "glomix: dev select %s not done: the script archive has no such entry\n",
                 selectorChoice_.c_str());
  }
}

// `dev set NAME VALUE`: the variable editor opens from its button, if it is not open yet, and
// stays open as the window does.
void HeadlessHost::DevSet(const std::string& name, const std::string& value) {
  if (!form_->VariableEditor.IsOpen()) ChooseMenu("Button2");
  if (!form_->VariableEditor.IsOpen()) return;
  std::string problem;
  if (!form_->VariableEditor.SetByName(name, value, &problem) && echoMessages_) {
    std::fprintf(stderr, "glomix: dev set %s %s not done: %s\n", name.c_str(), value.c_str(), problem.c_str());
  }
}

// The folder dialog takes the next input command when that is an `answer folder`; anything else
// finds it cancelled.
std::filesystem::path HeadlessHost::ChooseFolder(std::string_view, const std::filesystem::path&) {
  if (inputPos_ >= input_.size()) return {};
  const InputCommand& next = input_[inputPos_];
  if (next.kind != InputCommand::Answer || next.text != "folder") return {};
  ++inputPos_;
  return JoinWords(next.words);
}

bool HeadlessHost::SetTextExportFile(const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) return false;
  textExportFile_ = file;
  return true;
}

void HeadlessHost::CopyTextToClipboard(std::string_view utf8) {
  if (textExportFile_.empty()) return;
  std::ofstream out(textExportFile_, std::ios::binary | std::ios::app);
  out.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
  out << (utf8.empty() || utf8.back() != '\n' ? "\n\n" : "\n");  // the page, then a blank line
}

}  // namespace glomix
