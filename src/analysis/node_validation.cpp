// Node validation before the record checks, and the counts of listed subs per node
// after them; both look node numbers up in a table indexed by number.
#include "analysis/node_validation.h"

#include <vector>

#include "include/globals.h"
#include "include/quilmark.h"

namespace qm {

namespace {

int node_count() {
  if (g_tables.node_count < 0) return 0;
  return g_tables.node_count > kMaxNodes ? kMaxNodes : g_tables.node_count;
}

int record_count(int i) {
  if (i < 0) return 0;
  return i > kMaxRecords ? kMaxRecords : i;
}

}  // namespace

int invalid_nodes(int i, Faults* faults) {
  i = record_count(i);
  if (i == 0) return 0;
  std::vector<bool> known(65536, false);
  for (int j = 0; j < node_count(); ++j)
    known[g_tables.nodes[j].node] = true;

  int16_t count = 0;
  uint16_t last_told = 0;
  for (int k = 0; k < i; ++k) {
    subs_inf_rec& r = g_tables.records[k];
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

void count_subs_per_node(int infr_db) {
  infr_db = record_count(infr_db);
  std::vector<int> hosted(65536, 0);
  for (int k = 0; k < infr_db; ++k) {
    const subs_inf_rec& r = g_tables.records[k];
    if (r.newline != 2 && (r.reject & static_cast<uint32_t>(g_options.reject_mask)) == 0)
      ++hosted[r.node];
  }
  // A node listed twice gets the count in both entries.
  for (int j = 0; j < node_count(); ++j) {
    g_tables.nodes[j].checked =
        static_cast<int16_t>(g_tables.nodes[j].checked + hosted[g_tables.nodes[j].node]);
  }
}

}  // namespace qm
