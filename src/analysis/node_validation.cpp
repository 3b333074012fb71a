// Node validation before the record checks, and the counts of listed subs per node
// after them; both look node numbers up in a table indexed by number.
#include "analysis/node_validation.h"

#include <cstddef>
#include <cstdint>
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
    if (r.state == RecordState::kDeleted || known[r.node]) {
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
  const int nodes = node_count(*tables);
  // The counts go in an open-addressed table of the node table's numbers, at most half
  // full: a count for each of the 65536 numbers cost more to clear than all the counting.
  int bits = 4;
  while ((size_t{1} << bits) < 2 * static_cast<size_t>(nodes))
    ++bits;
  const size_t size = size_t{1} << bits;
  std::vector<uint32_t> keys(size, 0);  // node number + 1; 0 for a free slot
  std::vector<int> hosted(size, 0);
  // The slot of `node`, or the free one where it would go.
  auto slot_of = [&](uint16_t node) {
    size_t i = (node * 2654435769u) >> (32 - bits);  // the product's top bits spread best
    while (keys[i] != 0 && keys[i] != node + 1u)
      i = (i + 1) & (size - 1);
    return i;
  };
  for (int j = 0; j < nodes; ++j)
    keys[slot_of(tables->nodes[j].node)] = tables->nodes[j].node + 1u;
  for (int k = 0; k < count; ++k) {
    const subs_inf_rec& r = tables->records[k];
    if (r.state == RecordState::kDeleted ||
        (r.reject & static_cast<uint32_t>(options.reject_mask)) != 0)
      continue;
    const size_t i = slot_of(r.node);
    if (keys[i] != 0) ++hosted[i];
  }
  // A node listed twice gets the count in both entries.
  for (int j = 0; j < nodes; ++j) {
    noderec& n = tables->nodes[j];
    n.checked = static_cast<int16_t>(n.checked + hosted[slot_of(n.node)]);
  }
}

}  // namespace qm
