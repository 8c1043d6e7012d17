#pragma once
// The variable editor: the script banks drawn one at a time as a grid of text on an 873 x 441
// picture, the integer banks V and S as numbers (500 a page), the bit banks F, E, CG and R as
// filled and hollow squares (50 a row). A press changes the entry under the pointer (the left
// button sets a bit or adds 1, any other button clears or subtracts 1), and dragging with the
// button held changes every cell the pointer enters. It works on the engine's banks directly while
// the game runs; the drawing follows only the editor's own actions, never a script's changes.
//
// Bits of the banks the system data keeps (E, CG, R) would come back from "save0.dat" at the next
// merge, so when a press or drag that changed one ends, PersistentBanksEdited writes the banks
// as they are (the read marks kept) through the save-data writer.
//
// Texts (the drawing, the hovered entry's name) are Shift-JIS: the grid is laid out at 8 pixels a
// single-byte character and 16 a double-byte one, which is what the hit test counts on.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace glomix {

struct VariableBanks;

class TForm4 {
 public:
  // The views, by item of the view group.
  enum View { ViewF, ViewV, ViewS, ViewE, ViewT, ViewG, ViewR, ViewG2, ViewG3, kViewCount };
  static const char* ViewCaption(int view);  // "F", "V", "S", "E", "T", "G", "R", "G2", "G3"
  static bool IsBitView(int view) { return view != ViewV && view != ViewS && view != ViewT; }
  static constexpr int kPictureWidth = 873, kPictureHeight = 441;
  static constexpr int kNarrowPixels = 8;   // a single-byte character of the grid
  static constexpr int kPageEntries = 500;  // of a number view
  enum PaintModes { NoPaint = 0, PaintSet = 1, PaintClear = 2 };

  // One line of the drawing: Shift-JIS text written in white at (x, y) on the blue picture.
  struct TextLine {
    int x = 0, y = 0;
    std::string text;
    bool operator==(const TextLine&) const = default;
  };

  explicit TForm4(VariableBanks& banks) : banks_(banks) {}

  // The names shown for entries of the views "G", "G2", "G3" (the gallery's seen-picture list)
  // and "R" (the recollection's scene scripts); a view without its list shows "未登録".
  void SetNameLists(const std::vector<std::string>* seenPictures, const std::vector<std::string>* recollectionScripts);
  // Called when a press or drag that changed a bit of E, CG or R ends.
  std::function<void()> PersistentBanksEdited;

  // Showing keeps the view, page, selection and edit box of the last showing and draws.
  void FormShow();
  void FormClose();  // the border's close button: the window only hides
  bool IsOpen() const { return open_; }

  int RadioGroup2() const { return view_; }  // the view
  void RadioGroup2Click(int view);
  int RadioGroup1() const { return page_; }  // the page of the number views: 0 "+0", 1 "+500"
  void RadioGroup1Click(int page);
  void Button1Click() { Draw(); }  // "refresh"

  // The edit box: disabled until the first press on a number cell. Every change of its text
  // stores it in the views "V" and "S"; text that is not a decimal number of 32 bits (the empty
  // box or a lone "-" while typing) stores nothing and the entry keeps its value. False then.
  const std::string& Edit1() const { return edit_; }
  bool Edit1Enabled() const { return editEnabled_; }
  bool Edit1Change(std::string_view text);
  bool Button2Click();  // "Enter": the same store, then a redraw
  const std::string& Label2() const { return label_; }  // the hovered entry's name

  // The picture's mouse handlers, in picture pixels.
  void Image1MouseDown(MouseButton button, int x, int y);
  void Image1MouseMove(int x, int y);
  void Image1MouseUp();
  const std::vector<TextLine>& Image1() const { return drawing_; }
  uint64_t DrawCount() const { return drawCount_; }  // grows at every redraw

  int SelectedEntry() const { return selected_; }
  int PaintMode() const { return paintMode_; }
  int HoveredEntry() const { return hovered_; }

  // The entry number n of the view under (x, y) (the page counted, the view's offset of 1000 or
  // 2000 not); -1 outside the view's area. Bit views reach five undrawn rows below the grid.
  int HitTest(int x, int y) const;
  // The name shown for entry n of a view.
  std::string EntryName(int view, int n) const;

  // `dev set NAME VALUE` of the headless runner, done with the controls: V000-V999 and S000-S999
  // take any number (the cell is pressed, then the box holds VALUE); the bits F, E, G (bank CG,
  // also written CG) and R take 1 (a left press) or 0 (a right press) on the view that shows
  // them. False, with the reason, for a name no view reaches or a value the entry cannot take.
  bool SetByName(std::string_view name, std::string_view value, std::string* problem);

 private:
  void Draw();
  void ChangeBit(int n, bool on);  // n in the view, before the view's offset
  int32_t* NumberEntry(int n);     // nullptr beyond the bank's 1000 entries or in view "T"
  void FinishGesture();

  VariableBanks& banks_;
  const std::vector<std::string>* seenPictures_ = nullptr;
  const std::vector<std::string>* recollectionScripts_ = nullptr;
  bool open_ = false;
  int view_ = ViewF;
  int page_ = 0;
  int selected_ = 0;
  int paintMode_ = NoPaint;
  int hovered_ = 0;
  std::string edit_;
  bool editEnabled_ = false;
  std::string label_;
  std::vector<TextLine> drawing_;
  uint64_t drawCount_ = 0;
  bool persistentEdited_ = false;  // a bit of E, CG or R changed since the gesture began
};

}  // namespace glomix
