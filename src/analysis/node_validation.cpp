// Node validation before the record checks, and the counts of listed subs per node
// after them; both look node numbers up in a table indexed by number.
#include "analysis/node_validation.h"

#include <vector>

#include "include/quilmark.h"

namespace qm {

namespace {

int node_count(const Tables& tables) {
  if (tables.node_count < 0) return 0;
  return tables.node_count > kMaxNodes ? kMaxNodes : tables.node_count;
}

int record_count(int i) {
  if (i < 0) return 0;
  return i > kMaxRecords ? kMaxRecords : i;
}

}  // namespace

int invalid_nodes(int i, Tables* tables, Faults* faults) {
  i = record_count(i);
  if (i == 0) return 0;
  std::vector<bool> known(65536, false);
  for (int j = 0; j < node_count(*tables); ++j)
    known[tables->nodes[j].node] = true;

  int16_t count = 0;
  uint16_t last_told = 0;
  for (int k = 0; k < i; ++k) {
    subs_inf_rec& r = tables->records[k];
    if (r.newline == 2 || known[r.node]) {
      r.reject = 0;
      continue;
    }
    r.reject = kFaultInvalidNode;
    ++count;
    // A run of records of one host is one fault.
    if (r.node != last_told) {
      faults->push_back({FaultKind::kInvalidNode, kFaultInvalidNode, k});
      last_told = r.node;
    }
  }
  return count;
}

void count_subs_per_node(int count, const Options& options, Tables* tables) {
  count = record_count(count);
  std::vector<int> hosted(65536, 0);
  for (int k = 0; k < count; ++k) {
    const subs_inf_rec& r = tables->records[k];
    if (r.newline != 2 && (r.reject & static_cast<uint32_t>(options.reject_mask)) == 0)
      ++hosted[r.node];
  }
  // A node listed twice gets the count in both entries.
  for (int j = 0; j < node_count(*tables); ++j) {
    noderec& n = tables->nodes[j];
    n.checked = static_cast<int16_t>(n.checked + hosted[n.node]);
  }
}

}  // namespace qm
