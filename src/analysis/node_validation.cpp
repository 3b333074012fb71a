// Node validation and counts (stub, being written).
#include "analysis/node_validation.h"

namespace qm {

int invalid_nodes(int) { return 0; }
void count_subs_per_node(int) {}

}  // namespace qm
