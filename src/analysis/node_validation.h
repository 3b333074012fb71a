// Node validation before the record checks and the counts of hosted subs after them.
#pragma once

#include "analysis/faults.h"

namespace qm {

// Marks the first `i` records of infr whose host is not a node (bit 1) and clears the
// marks of the others; returns how many. Appends one fault for each run of marked
// records of one host (records of known hosts do not break a run; host 0 is told only
// after another host was).
int invalid_nodes(int i, Faults* faults);

// Counts in nr[].checked the listed subs that each node hosts.
void count_subs_per_node(int infr_db);

}  // namespace qm
