#pragma once
// Faults of a game's data that play survives: an entry that is there but cannot be used (a
// picture that cannot be decoded, say). Play goes on as if the entry were missing, but unlike a
// missing entry the author must hear of it, so each fault is written once per archive and entry to
// standard error, the log of the window and of the headless runner alike:
//   glomix: gz_gjp.gmz: entry BG01: the picture cannot be decoded (why)
#include <string>
#include <string_view>
#include <vector>

namespace glomix {

// Reports a fault of the entry `entry` of the archive file `archive` (a path or a name; only the
// file name is shown). A second report of the same entry is dropped. Any thread.
void ReportDataFault(std::string_view archive, std::string_view entry, std::string_view what);

// The lines reported so far in this process, without the "glomix: " prefix, in order.
std::vector<std::string> ReportedDataFaults();

}  // namespace glomix
