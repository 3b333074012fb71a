// Node validation before the record checks and the counts of hosted subs after them.
#pragma once

namespace qm {

// Marks records whose host is not a node (bit 1); returns how many.
int invalid_nodes(int i);

// Counts in nr[].checked the listed subs that each node hosts.
void count_subs_per_node(int infr_db);

}  // namespace qm
