// The pad: its buttons stand for the mouse and keys the player would use, and its directions move
// a focus between the things on the stage that can be clicked. The focus moves the pointer, so
// each screen draws it as it draws the mouse's hover, and the mouse can take over at any time.
#include <algorithm>
#include <cstdint>

#include "app/form1.h"
#include "platform/text_encoding.h"

namespace glomix {
namespace {

// The pixel of a colour area nearest to the middle of all its pixels: a click there takes the
// area even when it is not convex. False when no pixel has the area's colour.
bool ColourAreaPoint(const Surface& sheet, uint32_t key, int* x, int* y) {
  auto matches = [&](int px, int py) {
    const uint8_t* p = sheet.Row(py) + px * 3;
    return ((static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0]) & 0xF0F0F0) == key;
  };
  int64_t sumX = 0, sumY = 0, count = 0;
  for (int py = 0; py < sheet.height; ++py) {
    for (int px = 0; px < sheet.width; ++px) {
      if (matches(px, py)) sumX += px, sumY += py, ++count;
    }
  }
  if (count == 0) return false;
  const int64_t cx = sumX / count, cy = sumY / count;
  int64_t best = INT64_MAX;
  for (int py = 0; py < sheet.height; ++py) {
    for (int px = 0; px < sheet.width; ++px) {
      const int64_t d = (px - cx) * (px - cx) + (py - cy) * (py - cy);
      if (d < best && matches(px, py)) best = d, *x = px, *y = py;
    }
  }
  return true;
}

}  // namespace

void TForm1::ListChoiceTargets(FocusTargets& targets) {
  const ChoiceState& c = Choice;
  const int kind = State.ChoiceKind;
  if (kind == 1 || kind == 2) {
    for (int i = 1; i <= c.Count; ++i) {
      AddAreaTarget(targets, "choice " + std::to_string(i), SelectRowArea(i), SjisToUtf8(c.Text[i]));
    }
  } else if (kind == 4) {
    for (int k = 1; k <= c.Count; ++k) {
      if (!c.Active[k]) continue;
      const ChoiceArea& a = c.Areas[k];
      const std::string label = SjisToUtf8(ChoiceLabel(k));
      if (a.kind == AreaKind::Colour) {
        int x = 0, y = 0;
        if (ColourAreaPoint(PartsSheet, a.colourKey, &x, &y)) targets.push_back({"choice " + std::to_string(k), x, y, label});
      } else {
        AddAreaTarget(targets, "choice " + std::to_string(k), {a.x1, a.y1, a.x2 - a.x1, a.y2 - a.y1}, label);
      }
    }
  }
}

void TForm1::ListQuickButtonTargets(FocusTargets& targets) {
  static const char* const kLabels[kQuickButtonCount] = {
      "スキップ", "オート", "ウィンドウ消去", "クイックセーブ", "クイックロード", "バックログ", "音声再生", "", "", "", "", ""};
  if (!QuickBarTakesPointer()) return;
  const int left = Config.TXW_OFS_X + QuickButtons::kBarX, top = Config.TXW_OFS_Y + QuickButtons::kBarY;
  for (int n = 1; n <= kQuickButtonCount; ++n) {
    const QuickButtonPlace& p = kQuickButtonPlaces[n - 1];
    if (p.x < 0) continue;
    const int x = left + p.x + p.width / 2, y = top + p.y + p.height / 2;
    // Only a button that can act now lights under the pointer; the others are not offered.
    if (QuickButtonUnder(x, y) == n) targets.push_back({"quick " + std::to_string(n), x, y, kLabels[n - 1]});
  }
}

FocusTargets TForm1::CollectFocusTargets() {
  FocusTargets targets;
  const EngineState& s = State;
  if (s.MovieTag != 0 || s.Busy || s.EffectRunning) return targets;
  if (s.ConfirmKind != 0) {
    Confirm.ListFocusTargets(targets);
  } else if (s.ConfigScreenOpen) {
    SettingsScreen.ListFocusTargets(Config, targets);
  } else if (s.BacklogOpen) {
    Backlog.ListFocusTargets(Config, targets);
  } else if (s.ScreenMode == Screen::Play && s.ChoiceKind == 6) {
    FlowchartScreen.ListFocusTargets(targets);
  } else if (s.ScreenMode == Screen::Play) {
    // The page itself is a target too: a click on it moves the story on.
    if (s.ChoiceKind == 0 && s.TextWindowShown) {
      const bool novel = Banks.S(160) == 1;
      targets.push_back({"page", novel ? 400 : Config.TXW_OFS_X + QuickButtons::kBarX / 2,
                         novel ? 300 : Config.TXW_OFS_Y + 60, ""});
    }
    ListChoiceTargets(targets);
    ListQuickButtonTargets(targets);
  } else if (s.ScreenMode == Screen::PageReview) {
    ListQuickButtonTargets(targets);
  } else if (s.ScreenMode == Screen::Map) {
    MapView.ListFocusTargets(*this, targets);
  } else if (s.ScreenMode == Screen::Viewer) {
    Gallery.ListFocusTargets(targets);
  } else if (s.ScreenMode == Screen::PlugBoard) {
    PlugBoardScreen.ListFocusTargets(*this, targets);
  } else if (s.ScreenMode == Screen::Recollection) {
    Recollection.ListFocusTargets(*this, targets);
  }
  return targets;
}

std::string TForm1::FocusedItem() const {
  // A popup menu the host shows over the stage holds the pad's focus while it is open.
  if (std::string item = host_.FocusedMenuItem(); !item.empty()) return "menu " + item;
  const bool pointerStayed = State.LastMouseX == PadFocus.X && State.LastMouseY == PadFocus.Y;
  return pointerStayed ? PadFocus.Item : std::string();
}

void TForm1::MoveFocus(PadDirection direction) {
  const FocusTargets targets = CollectFocusTargets();
  if (targets.empty()) return;
  // The focused target, or else the one the pointer was left on (a new menu drawn where the
  // last one was taken).
  const std::string focused = FocusedItem();
  int current = -1;
  for (int i = 0; i < static_cast<int>(targets.size()) && current < 0; ++i) {
    const bool pointerOn = targets[i].x == State.LastMouseX && targets[i].y == State.LastMouseY;
    if (focused.empty() ? pointerOn : targets[i].name == focused) current = i;
  }
  // Without a focus the move starts where the mouse left the pointer.
  const int x = current >= 0 ? targets[current].x : State.LastMouseX;
  const int y = current >= 0 ? targets[current].y : State.LastMouseY;
  int next = NearestInDirection(targets, x, y, direction, current);
  if (next < 0) {
    if (current >= 0) return;  // the focus stays at the edge
    const bool backwards = direction == PadDirection::Up || direction == PadDirection::Left;
    next = backwards ? static_cast<int>(targets.size()) - 1 : 0;
  }
  const FocusTarget& target = targets[next];
  PadFocus = {target.name, target.x, target.y};
  host_.MoveCursorToStage(target.x, target.y);
  PBMouseMove(target.x, target.y);
  if (!target.label.empty()) Say(target.label);
}

void TForm1::PadPress(PadButton button) {
  playerActed_ = true;
  EngineState& s = State;
  switch (button) {
    case PadButton::Up: return MoveFocus(PadDirection::Up);
    case PadButton::Down: return MoveFocus(PadDirection::Down);
    case PadButton::Left: return MoveFocus(PadDirection::Left);
    case PadButton::Right: return MoveFocus(PadDirection::Right);
    case PadButton::A: {
      if (s.ScreenMode == Screen::Recollection && Recollection.PadTakeOrDrop(*this, State.LastMouseX, State.LastMouseY)) {
        return;
      }
      // The focus stands where the pointer is, so A is a click there.
      const std::string focused = FocusedItem();
      ClickAtLastMouse(MouseButton::Left);
      if (focused.empty()) return;
      const FocusTargets after = CollectFocusTargets();
      const bool stays = std::any_of(after.begin(), after.end(), [&](const FocusTarget& t) { return t.name == focused; });
      if (!stays) PadFocus = {};  // a choice taken, a screen closed: nothing is focused
      return;
    }
    case PadButton::B:
      if (s.ScreenMode == Screen::Recollection && Recollection.PadPutBack(*this)) return;
      return ClickAtLastMouse(MouseButton::Right);
    case PadButton::X: return FormKeyPress('w');
    case PadButton::Y: return FormKeyPress('\b');
    case PadButton::L1:
      PadHold(button);
      return PadRelease(button);
    case PadButton::R1: return FormKeyPress(' ');
    case PadButton::Back: return FormKeyPress('c');
    case PadButton::Start:
      if (s.PopupOpen) {
        CloseRightClickMenu();
        s.PopupOpen = 0;
        return;
      }
      if (s.ScreenMode != Screen::Play || s.MovieTag != 0 || s.Busy || s.EffectRunning || s.ConfirmKind != 0 ||
          s.BacklogOpen || s.ConfigScreenOpen || s.ChoiceKind == 4 || s.ChoiceKind == 6) {
        return;
      }
      return OpenMenuAtPointer();
  }
}

// The left shoulder is the skip key: skipping runs while it is held, whatever key CS_SWAP makes
// the skip key (the swap is its own inverse).
void TForm1::PadHold(PadButton button) {
  if (button == PadButton::L1) FormKeyDown(SwapShiftAndCtrl(Key::Control));
  else PadPress(button);
}

void TForm1::PadRelease(PadButton button) {
  if (button == PadButton::L1) FormKeyUp(SwapShiftAndCtrl(Key::Control));
}

}  // namespace glomix
