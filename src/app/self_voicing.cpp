// Self-voicing: for players who cannot read the screen, the pages, choices, questions, banners and
// what the pad's focus or the mouse stands on are spoken through the desktop's speech service.
#include <algorithm>

#include "app/form1.h"
#include "platform/text_encoding.h"
#include "text/char_encoding.h"

namespace glomix {

bool TForm1::SelfVoicingOn() const { return Settings.SelfVoicing != 0; }

void TForm1::ToggleSelfVoicing() {
  Settings.SelfVoicing = Settings.SelfVoicing ? 0 : 1;
  if (!UserStore.WriteSetting("SelfVoicing", Settings.SelfVoicing)) ReportDataWriteProblem("SelfVoicing");
  RefreshMenus();
  // The switch says itself, also when it was just turned off.
  if (host_.SpeechAvailable()) host_.Speak(Settings.SelfVoicing ? "読み上げ オン" : "読み上げ オフ", true);
  lastUtterance_.clear();
}

void TForm1::Say(std::string_view utf8) {
  if (!SelfVoicingOn() || utf8.empty() || utf8 == lastUtterance_) return;
  lastUtterance_ = std::string(utf8);
  host_.Speak(utf8, playerActed_);
  playerActed_ = false;
}

void TForm1::SayGameText(std::string_view text) { Say(GameTextToUtf8(Config.ENCODING, text)); }

// At a click wait: the page's lines not read yet, one utterance, the speaker's name first when
// the speaker is new to this page.
void TForm1::SayFinishedPage() {
  if (!SelfVoicingOn() || State.SkipActive) return;
  const bool novel = NovelLayout();
  std::string body;
  const std::string page = PageTextUtf8(TextWindow, novel, Config.ENCODING);
  size_t start = 0;
  // The adventure layout's first line is the name plate's 【name】, read from the speaker below.
  if (!novel && page.rfind("\xE3\x80\x90", 0) == 0) start = page.find('\n') + 1;
  for (size_t end; start < page.size() && (end = page.find('\n', start)) != std::string::npos; start = end + 1) {
    if (!body.empty()) body += ' ';
    body.append(page, start, end - start);
  }
  std::string fresh = body;
  if (!spokenPage_.empty() && body.rfind(spokenPage_, 0) == 0) fresh = body.substr(spokenPage_.size());
  while (!fresh.empty() && fresh.front() == ' ') fresh.erase(0, 1);
  spokenPage_ = body;
  if (fresh.empty()) return;
  const std::string speaker = GameTextToUtf8(Config.ENCODING, Script.SpeakerName);
  if (!speaker.empty() && speaker != spokenSpeaker_) fresh = speaker + ": " + fresh;
  spokenSpeaker_ = speaker;
  Say(fresh);
}

}  // namespace glomix
