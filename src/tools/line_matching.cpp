#include "tools/line_matching.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace glomix {
namespace {

using LinePair = std::pair<int, int>;  // a line of `before`, a line of `after`

// The longest run of `pairs` (ordered by their first line) whose second lines rise too.
std::vector<LinePair> LongestRisingRun(const std::vector<LinePair>& pairs) {
  std::vector<int> tails;  // for each run length, the pair that ends the lowest run found so far
  std::vector<int> previous(pairs.size(), -1);
  for (int i = 0; i < static_cast<int>(pairs.size()); ++i) {
    const auto at = std::lower_bound(tails.begin(), tails.end(), pairs[i].second,
                                     [&](int tail, int line) { return pairs[tail].second < line; });
    if (at != tails.begin()) previous[i] = *(at - 1);
    if (at == tails.end()) tails.push_back(i);
    else *at = i;
  }
  std::vector<LinePair> run(tails.size());
  size_t k = run.size();
  for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[i]) run[--k] = pairs[i];
  return run;
}

struct Stretch {
  int beforeStart, beforeEnd, afterStart, afterEnd;
};

}  // namespace

std::vector<int> MatchUnchangedLines(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<int> matches(after.size(), -1);
  // Stretches still to match, worked through one at a time (no recursion: a script has up to a
  // quarter of a million lines).
  std::vector<Stretch> open{{0, static_cast<int>(before.size()), 0, static_cast<int>(after.size())}};
  while (!open.empty()) {
    auto [b0, b1, a0, a1] = open.back();
    open.pop_back();
    while (b0 < b1 && a0 < a1 && before[b0] == after[a0]) matches[a0++] = b0++;
    while (b0 < b1 && a0 < a1 && before[b1 - 1] == after[a1 - 1]) matches[--a1] = --b1;
    if (b0 == b1 || a0 == a1) continue;

    struct Seen {
      int inBefore = 0, inAfter = 0, afterLine = -1;
    };
    std::unordered_map<std::string_view, Seen> seen;
    for (int b = b0; b < b1; ++b) ++seen[before[b]].inBefore;
    for (int a = a0; a < a1; ++a) {
      const auto it = seen.find(after[a]);
      if (it == seen.end()) continue;
      ++it->second.inAfter;
      it->second.afterLine = a;
    }
    std::vector<LinePair> once;
    for (int b = b0; b < b1; ++b) {
      const Seen& s = seen.at(before[b]);
      if (s.inBefore == 1 && s.inAfter == 1) once.emplace_back(b, s.afterLine);
    }
    const std::vector<LinePair> anchors = LongestRisingRun(once);
    if (anchors.empty()) continue;  // nothing here is left as it was
    int b = b0, a = a0;
    for (const auto& [anchorBefore, anchorAfter] : anchors) {
      matches[anchorAfter] = anchorBefore;
      open.push_back({b, anchorBefore, a, anchorAfter});
      b = anchorBefore + 1, a = anchorAfter + 1;
    }
    open.push_back({b, b1, a, a1});
  }
  return matches;
}

int LineAfterEdit(const std::vector<int>& matches, int beforeCount, int line) {
  const int afterCount = static_cast<int>(matches.size());
  if (line >= beforeCount) return afterCount;
  // The unchanged lines around it: the last one above and the first one below.
  int aboveBefore = -1, aboveAfter = -1, belowAfter = afterCount;
  for (int a = 0; a < afterCount; ++a) {
    if (matches[a] < 0) continue;
    if (matches[a] == line) return a;
    if (matches[a] > line) {
      belowAfter = a;
      break;
    }
    aboveBefore = matches[a], aboveAfter = a;
  }
  const int first = aboveAfter + 1;  // the first line of what replaced the stretch
  return std::min(first + (line - aboveBefore - 1), std::max(first, belowAfter - 1));
}

}  // namespace glomix
