// The node list (stub, being written).
#include "inputs/node_list.h"

namespace qm {

long bbslist_node(const std::string&) { return -1; }
void get_nodes(const std::string&, int) {}

}  // namespace qm
