#pragma once
// The yes/no panel laid over the stage for questions that would interrupt play ("タイトルへ戻りま
// すか？"). Two looks: a darkened strip across the stage with the words drawn in it, or the
// game's "sys_panel" pictures when its configuration asks for them. The panel keeps a copy of
// the stage under it and puts it back when it closes, whoever closes it.
#include <string>
#include <string_view>

#include "app/focus.h"
#include "gfx/surface.h"

namespace glomix {

struct ArchiveSet;
class GlyphRenderer;
class Host;
struct GameConfig;

// What the panel draws with and on.
struct ConfirmPanelContext {
  Surface& stage;             // the stage surface; the panel is drawn into it
  Host& host;                 // the panel is shown at once
  GlyphRenderer& font;        // the text font at the panel's size
  const ArchiveSet& archives; // the "sys_panel" pictures
  const GameConfig& config;   // PANEL_USE, PANEL_BASE, PANEL_YES, PANEL_NO
};

class ConfirmPanel {
 public:
  // The point size of the panel's words.
  static constexpr int kTextPoints = 24;

  bool IsOpen() const { return open_; }
  // Draws the panel with `messageSjis` and shows it.
  void Open(ConfirmPanelContext c, std::string_view messageSjis);
  // Mouse over the panel: which word is under (x, y) in stage pixels; redraws on a change.
  void HoverAt(ConfirmPanelContext c, int x, int y);
  // 0 nothing, 1 "はい" under the mouse, 2 "いいえ" (the picture panel only).
  int Hover() const { return hover_; }
  // Puts back what the panel covered, shows it and frees the work surfaces. Nothing when closed.
  void Close(Surface& stage, Host& host);

  // Its two words, "はい" and "いいえ", for the pad's focus.
  void ListFocusTargets(FocusTargets& targets) const;

  // Where the panel lies on the stage (for tests and the state dump).
  Rect Area() const { return area_; }

 private:
  void DrawStripWords(ConfirmPanelContext c);
  // Builds the picture panel with the question on it; false when a picture is missing or the
  // panel would not lie wholly on the stage.
  bool LoadPanelPictures(ConfirmPanelContext c, std::string_view messageSjis);

  bool open_ = false;
  bool pictures_ = false;  // the "sys_panel" look
  int hover_ = 0;
  Rect area_{};
  Rect yes_{}, no_{};      // the picture panel's buttons, in stage pixels
  Surface under_;          // the stage as it was under the panel
  Surface panel_;          // the panel as drawn, without any highlight
  Surface yesHot_, noHot_; // the picture panel's highlighted buttons
};

}  // namespace glomix
