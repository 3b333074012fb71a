// The node list: BBSLIST.NET and BBSLIST.<n> into `nr`, NODEHEAD.DAT and NODELIST.TXT.
#pragma once

#include <string>

namespace qm {

// The node number of a BBSLIST line, or -1 when it is not a node line.
long bbslist_node(const std::string& line);

// Appends the nodes of one BBSLIST file.
void get_nodes(const std::string& fn, int nodelist);

}  // namespace qm
