#pragma once
// Which lines of a text an edit left as they were. Saving a script source asks it twice: a line
// left as it was is written back with the bytes the file held (Shift-JIS has two codes for some
// characters, and their UTF-8 form keeps only one), and the game goes on at the same line of text
// when lines above it were inserted or deleted.
#include <string>
#include <vector>

namespace glomix {

// For each line of `after`, the line of `before` it is, unchanged, or -1 for a line the edit
// made; the matched lines keep their order on both sides. The lines both texts begin and end with
// match first; between them, lines that stand exactly once on each side and in the same order,
// and so on again in each stretch between those.
std::vector<int> MatchUnchangedLines(const std::vector<std::string>& before, const std::vector<std::string>& after);

// Where line `line` of a text of `beforeCount` lines stands after the edit `matches` describes
// (0-based; `beforeCount` itself stands for the end): at its own place when it is unchanged; else
// among the lines that replaced the stretch it was in, as far in as it was (the last of them at
// the most), or at the line that follows a stretch that was deleted.
int LineAfterEdit(const std::vector<int>& matches, int beforeCount, int line);

}  // namespace glomix
