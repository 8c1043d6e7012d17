// Flowchart trees from arbitrary bytes, read as the table reader splits the "seltree" text.
#include <cstdint>
#include <cstdlib>

#include "extras/flowchart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const glomix::FlowchartTrees trees = glomix::ParseFlowchartTrees({data, static_cast<int32_t>(size)});
  for (const auto& tree : trees) {
    if (tree.size() > glomix::kFlowchartEntriesPerTree) std::abort();
    for (const glomix::FlowchartEntry& entry : tree) {
      if (entry.depth < 0 || entry.depth > 9 || entry.title.size() > size || entry.target.size() > size) std::abort();
    }
  }
  return 0;
}
