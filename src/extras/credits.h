#pragma once
// The two credit screens. The text scroll (`sroll`) moves the lines of the "sroll" text upward
// through a window on a black stage. The staff roll (`roll NAME`) plays a small timed script of
// its own: pictures, music and blocks of text faded in and out of a window, each step waiting for
// the roll's clock. Both run to their end inside their command, letting window messages run.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"
#include "script/script_image.h"

namespace glomix {

class TForm1;
class GlyphRenderer;

// The lines of a scroll text: from the start up to a line that is exactly "}" (or the end).
std::vector<std::string> ReadScrollLines(ImageView text);

// One line of a staff roll script: a command ('*' or '@', its word upper-cased, at most 10
// characters, and the rest of the line) or a line of text.
struct StaffRollLine {
  bool command = false;
  std::string word;  // commands only
  std::string text;  // the command's argument, or the text line itself
};
std::vector<StaffRollLine> ParseStaffRollScript(ImageView script);

// The text window of the roll: the default, or four comma-separated numbers, clipped to the stage.
// False (window unchanged) when the argument does not hold four numbers.
bool ParseRollWindow(std::string_view argument, Rect* window);
// CENTER's letters: X centres lines, R right-aligns them (the later wins), Y centres the block.
struct RollPlacement {
  int horizontal = 1;  // 0 left, 1 centre, 2 right
  bool vertical = true;
};
RollPlacement ParseRollPlacement(std::string_view letters);
// GRA's argument: the picture's name (upper-cased, at most 64 bytes) and its effect (default 1).
void ParseRollPicture(std::string_view argument, std::string* name, int* effect);

class TextScroll {
 public:
  TextScroll();
  ~TextScroll();
  void Play(TForm1& form);
  // A forced request always ends the scroll; the player's click only once flag E999 is set.
  void Skip(TForm1& form, bool forced);

  // For tests and the state dump.
  bool Running() const { return running_; }
  int Position() const { return position_; }
  int LineCount() const { return lineCount_; }

 private:
  void ShowStrip(TForm1& form, int top);
  void DrawBand(TForm1& form, int top);

  std::unique_ptr<GlyphRenderer> gothic_;
  std::vector<std::string> lines_;
  Surface strip_;  // a band of the text's rows from bandTop_ (-1: none drawn yet)
  int bandTop_ = -1;
  bool running_ = false, skip_ = false;
  int position_ = 0, lineCount_ = 0;
};

class StaffRoll {
 public:
  StaffRoll();
  ~StaffRoll();
  void Play(TForm1& form, const std::string& name);
  // 1 stops the roll, 2 pauses it, 3 resumes it.
  void Control(int request);

  // For tests and the state dump.
  bool Running() const { return running_; }
  const std::string& Name() const { return name_; }
  int Line() const { return line_; }
  const Rect& Window() const { return window_; }

 private:
  void RunCommand(TForm1& form, const StaffRollLine& line);
  void ShowPicture(TForm1& form, std::string_view argument);
  void ComposeBlock(TForm1& form);
  // Blends the window's rows of the stage toward `target` (the block or the scene) and shows them.
  void FadeWindow(TForm1& form, const Surface& target, int targetX, int targetY, bool stoppable);
  void PutText(TForm1& form, int how);
  void EraseText(TForm1& form, int how);
  void Wait(TForm1& form, int tenths);
  void ShowStage(TForm1& form);

  std::unique_ptr<GlyphRenderer> mincho_;
  std::string name_;
  bool running_ = false, stop_ = false, pause_ = false;
  int line_ = 0;
  Rect window_;
  RollPlacement placement_;
  std::vector<std::string> block_;
  bool blockOpen_ = false;  // the last line was text: the next text line joins the same block
  bool timeBaseSet_ = false;
  uint32_t timeBase_ = 0;
  Surface composed_;
};

}  // namespace glomix
