// Node validation before the record checks and the counts of hosted subs after them.
#pragma once

#include "analysis/faults.h"
#include "include/options.h"
#include "include/tables.h"

namespace qm {

// Marks the first `i` records whose host is not a node (bit 1) and clears the
// marks of the others; returns how many. Appends one fault for each run of marked
// records of one host (records of known hosts do not break a run; host 0 is told only
// after another host was).
int invalid_nodes(int i, Tables* tables, Faults* faults);

// Counts in each node's `checked` the subs among the first `count` records that it hosts
// and that stand in the list.
void count_subs_per_node(int count, const Options& options, Tables* tables);

}  // namespace qm
