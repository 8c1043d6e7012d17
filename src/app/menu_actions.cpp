// The menus' enabling rules and actions, the yes/no panel's handlers and the return to the title.
#include <cstring>
#include <utility>
#include <strings.h>

#include "app/form1.h"

namespace glomix {
namespace {

constexpr const char* kReturnToTitleQuestion =
    "\x83\x5E\x83\x43\x83\x67\x83\x8B\x82\xD6\x96\xDF\x82\xE8\x82\xDC\x82\xB7\x82\xA9\x81\x48";  // タイトルへ戻りますか？
constexpr const char* kQuickLoadQuestion =
    "\x83\x4E\x83\x43\x83\x62\x83\x4E\x83\x8D\x81\x5B\x83\x68\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";  // クイックロードしますか？

constexpr int kConfirmQuickLoad = 1, kConfirmReturnToTitle = 3;

bool Is(std::string_view name, const char* candidate) {
  return name.size() == std::strlen(candidate) && strncasecmp(name.data(), candidate, name.size()) == 0;
}

}  // namespace

void TForm1::RefreshMenus() {
  MenuModel& m = Menus;
  const uint64_t before = m.Revision();
  if (State.MenuLock) {
    m.Enable({"N12", "N22", "N26", "N21", "N20", "N5", "N8", "N9", "N10", "N13", "SpeedButton1",
              "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton5"},
             false);
  } else {
    m.Enable({"N12", "N22", "N26", "N13", "N4", "SpeedButton1", "SpeedButton2", "SpeedButton5"}, true);
    switch (Banks.S(0)) {
      case 0:
        m.Enable({"N21", "N20", "N5", "N8", "N9", "N10", "SpeedButton3", "SpeedButton4"}, true);
        break;
      case 1:  // load only
        m.Enable({"N20", "N5", "N9", "SpeedButton4"}, true);
        m.Enable({"N21", "N8", "N10", "SpeedButton3"}, false);
        break;
      case 2:
      case 3:
        m.Enable({"N21", "N20", "N5", "N8", "N9", "N10", "SpeedButton3", "SpeedButton4"}, false);
        break;
      default: break;  // other values leave the items as they are
    }
    if (Banks.S(28) == 0) m.Enable({"N21", "N8", "N10", "SpeedButton3"}, false);
    if (AnimationRunning()) {
      m.Enable({"N22", "N26", "N21", "N20", "N4", "N5", "N8", "N9", "N10", "N13", "SpeedButton1",
                "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton5"},
               false);
    }
  }
  if (m.Revision() != before) host_.MenusChanged(m);
}

bool TForm1::ChooseMenuItem(std::string_view name) {
  const MenuItem* item = Menus.Find(name);
  if (!item || item->submenu || !Menus.Available(name)) return false;
  const std::string chosen = item->name;
  if (Menus.RootOf(chosen) == "PopupMenu3") State.PopupOpen = 0;
  const std::string_view n = chosen;
  if (Is(n, "N14") || Is(n, "N18") || Is(n, "N6")) {
    host_.RequestClose();
  } else if (Is(n, "N15") || Is(n, "N17") || Is(n, "N7")) {
    AskOnStage(kReturnToTitleQuestion, kConfirmReturnToTitle);
  } else if (Is(n, "N5")) {
    AskOnStage(kQuickLoadQuestion, kConfirmQuickLoad);
  } else if (Is(n, "N1")) {
    StopVoice();
    StopLoopingEffect();
    NextRecollectionScene();
  } else if (Is(n, "N2") || Is(n, "N19")) {
    StopVoice();
    StopLoopingEffect();
    if (State.ReplayMode == Replay::FromRecollection) Recollection.NextScene(*this, true);  // the whole list ends
    else EndReplay();
  } else if (Is(n, "N20") || Is(n, "N9") || Is(n, "SpeedButton4")) {
    MenuSaveDialog(false);
  } else if (Is(n, "N21") || Is(n, "N10") || Is(n, "SpeedButton3")) {
    MenuSaveDialog(true);
  } else if (Is(n, "N23") || Is(n, "SM02")) {
    MenuSkip();
  } else if (Is(n, "N24") || Is(n, "N4")) {
    OpenBacklog();
  } else if (Is(n, "N25") || Is(n, "SM01")) {
    MenuAuto();
  } else if (Is(n, "N27") || Is(n, "SM04")) {
    HideTextWindow();
  } else if (Is(n, "N26") || Is(n, "N13") || Is(n, "SpeedButton2")) {
    OpenSettings();
  } else if (Is(n, "SM05")) {
    ReplayLastVoice();
  } else if (Is(n, "N28") || Is(n, "SM06")) {
    ToggleSelfVoicing();
  } else if (Is(n, "N8")) {
    QuickSave();
  } else if (Is(n, "SpeedButton1")) {
    if (State.Busy) return true;
    StopSkipAndAuto(true);
    host_.ShowPopupMenu("PopupMenu1", 4, 21);
  } else if (Is(n, "Button1")) {
    ShowScriptEditor();
  } else if (Is(n, "Button3")) {
    ShowScriptSelector();
  } else if (Is(n, "Button2")) {
    ShowVariableEditor();
  } else if (Is(n, "CheckBox3")) {
    ToggleEditEnabled();
  } else if (Is(n, "SpeedButton5")) {
    LeaveFullScreen();
    Settings.SMode = 0;
    UserStore.WriteSetting("SMode", 0);
  }
  return true;
}

void TForm1::MenuSkip() {
  StopVoice();
  Banks.S(60) = 2;
  DrawQuickButtons();
  State.SkipActive = 1;
}

void TForm1::MenuAuto() {
  if (Banks.S(27) == 0) Banks.S(27) = 4;
  Banks.S(26) = Banks.S(27);
  DrawQuickButtons();
  DrawAutoIndicator();
}

void TForm1::MenuSaveDialog(bool saving) {
  if (State.EffectRunning) return;
  PlaySystemSound(saving ? "SSE05" : "SSE06");
  OpenSaveDialog(saving);
}

// The settings: the configuration screen, unless something runs that must not be interrupted.
void TForm1::OpenSettings() {
  if (State.Busy) return;
  StopSkipAndAuto(true);
  OpenConfigScreen();
}

void TForm1::OpenRightClickMenu(int x, int y) {
  Menus.Enable({"SM01", "SM02", "SM04", "SM05"}, true);
  host_.ShowPopupMenu("PopupMenu3", x, y);
}

void TForm1::CloseRightClickMenu() { host_.ClosePopupMenu(); }

void TForm1::RightClickMenuClosed() { State.PopupOpen = 0; }

// ---- The yes/no panel.

ConfirmPanelContext TForm1::PanelContext() {
  return {StageSurface, host_, PanelGlyphs, Archives, Config};
}

void TForm1::AskOnStage(std::string_view messageSjis, int kind) {
  // A running effect draws over the stage until it ends: a panel opened now would vanish under
  // it, and its close would put back a stage the effect has replaced since. The player's choice
  // is kept and asked as soon as the effect is over.
  if (State.Busy || State.EffectRunning) {
    State.PendingConfirmKind = kind;
    return;
  }
  State.MenuLock = 1;
  RefreshMenus();
  if (PanelGlyphs.FaceFile().empty()) {
    const std::string& face = Settings.FontName.empty() ? Config.FONT_NAME : Settings.FontName;
    PanelGlyphs.OpenFace(face, Settings.FONTBold != 0);
    PanelGlyphs.SetPointSize(ConfirmPanel::kTextPoints);
  }
  Confirm.Open(PanelContext(), messageSjis);
  State.ConfirmKind = kind;
  Say(SjisToUtf8(messageSjis));
}

void TForm1::AskPendingQuestion() {
  const int kind = std::exchange(State.PendingConfirmKind, 0);
  // Another screen took the stage meanwhile, or the menus no longer offer the question.
  if (State.MenuLock || State.ConfirmKind != 0 || State.ConfigScreenOpen || State.BacklogOpen) return;
  if (kind == kConfirmQuickLoad) AskOnStage(kQuickLoadQuestion, kind);
  else if (kind == kConfirmReturnToTitle) AskOnStage(kReturnToTitleQuestion, kind);
}

void TForm1::ConfirmHover(int x, int y) {
  const int before = Confirm.Hover();
  Confirm.HoverAt(PanelContext(), x, y);
  if (Confirm.Hover() != before && Confirm.Hover() != 0) Say(Confirm.Hover() == 1 ? "はい" : "いいえ");
}

// Closes the panel without acting: the stage under it comes back and its surfaces are freed.
void TForm1::CloseConfirmPanel() {
  Confirm.Close(StageSurface, host_);
  State.MenuLock = 0;
  RefreshMenus();
  DrawQuickButtons();
}

void TForm1::ConfirmClick(MouseButton button, int, int) {
  AnswerOnStage(button == MouseButton::Left && Confirm.Hover() == 1);
}

void TForm1::AnswerOnStage(bool yes) {
  const int kind = State.ConfirmKind;
  CloseConfirmPanel();
  State.ConfirmKind = 0;
  if (!yes) return;
  if (kind == kConfirmQuickLoad) QuickLoad();
  else if (kind == kConfirmReturnToTitle) ReturnToTitle();
}

void TForm1::ReturnToTitle() {
  StopAnimatedBackground();
  Banks.S(4) = 0;
  StopMusicTrack();
  Banks.S(161) = 1;  // the recollection records again, keeping the choices replayed so far
  Banks.S(162) = Banks.S(163);
  Banks.S(35) = 0;
  Menus.Show({"N1", "N2", "N19"}, false);
  State.ReplayMode = 0;
  if (Confirm.IsOpen()) CloseConfirmPanel();
  State.ConfirmKind = 0;
  if ((State.ChoiceKind == 1 || State.ChoiceKind == 2) && Choice.Backup.width == StageSurface.width &&
      Choice.Backup.height == StageSurface.height) {
    StageSurface = Choice.Backup;
  }
  if (State.ChoiceKind == 6) FlowchartScreen.ClosePictures(*this);
  State.ChoiceKind = 0;
  CloseTextWindow();
  ClearCallStack();
  Script.CurrentScriptName = "STITLE";
  LoadScript("STITLE", 1);
  State.ChoiceKind = 0;
  State.WaitState = 0;
  // A sleep or timed wait of the game left behind would hold the title back until a click.
  State.SleepCount = 0;
  State.WaitTicks = 0;
  State.ScreenMode = Screen::Play;
  // The load items come back as far as the rules allow (S000, S028).
  RefreshMenus();
  host_.MenusChanged(Menus);
}

}  // namespace glomix
