#pragma once
// The text backlog: the last typed lines listed over a darkened picture of the scene, with a
// scroll bar, held-button repeat, the wheel, and a replay button beside every voiced line. The
// screen keeps its own pictures and state while it is open; TForm1 routes input to it.
#include <array>
#include <string>

#include "app/focus.h"
#include "gfx/surface.h"

namespace glomix {

struct ArchiveSet;
struct GameConfig;
struct ScriptState;
class GlyphRenderer;
class Host;
class TextShaper;

// What the backlog draws with and on.
struct BacklogContext {
  Surface& stage;
  const Surface& scene;
  Host& host;
  GlyphRenderer& font;  // the text font; lines are drawn at LOG_FONTSIZE points
  const ArchiveSet& archives;
  const GameConfig& config;
  const ScriptState& script;  // BacklogStore and BacklogCount
  // Under PROPORTIONAL: the text face at the backlog's size and its shaper, so that each record
  // stands at the measured advances its page line was typed at. Null otherwise.
  GlyphRenderer* measuredFont = nullptr;
  TextShaper* measuredShaper = nullptr;
};

class BacklogScreen {
 public:
  static constexpr int kMaxRows = 64;

  bool IsOpen() const { return open_; }
  void Open(BacklogContext c);
  // Puts back the stage as it was at opening and frees the pictures.
  void Close(Surface& stage, Host& host);

  // A left click: the scroll buttons, the thumb's track, or a voiced row (its voice name is
  // returned; empty when the click hit none).
  std::string Click(BacklogContext c, int x, int y);
  void Move(BacklogContext c, int x, int y);
  void Release();
  // The scroll buttons and the voiced rows' replay buttons, for the pad's focus.
  void ListFocusTargets(const GameConfig& config, FocusTargets& targets) const;
  void RepeatTick(BacklogContext c);  // every idle pass while open
  void Wheel(BacklogContext c, int delta);  // positive: away from the player, older lines

  // Records from the newest that are scrolled off the bottom (0: the newest at the bottom).
  int Offset() const { return offset_; }
  int MaxOffset(const BacklogContext& c) const;
  // Where the thumb stands (for tests); negative when none is drawn.
  int ThumbY() const { return thumbY_; }
  const std::string& RowVoice(int row) const { return rowVoices_[row]; }

 private:
  enum Drag { None = 0, UpHeld = 1, DownHeld = 2, Thumb = 3 };
  void Draw(BacklogContext c);
  void ScrollBy(BacklogContext c, int records);
  void OffsetFromPointer(BacklogContext c, int y);
  int Travel(const BacklogContext& c) const;  // the thumb's travel; 0: no dragging
  void DrawButton(BacklogContext c, bool up, bool lit);

  bool open_ = false;
  Surface backdrop_, savedStage_;
  Surface bar_, thumb_, voice_, voiceLit_, up_, upLit_, down_, downLit_;
  int offset_ = 0;
  int drag_ = None;
  int repeat_ = 0;
  int hoveredRow_ = -1;
  int litButton_ = 0;  // 1 up, 2 down
  int thumbY_ = -1;
  std::array<std::string, kMaxRows> rowVoices_;
};

}  // namespace glomix
