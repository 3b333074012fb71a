// The node list: BBSLIST.NET and BBSLIST.<n> into `nr`, and NODELIST.TXT.
#pragma once

#include <cstddef>
#include <string>

#include "platform/disk.h"

namespace qm {

// The characters of a BBSLIST line that are read: the node number and the marker field
// come first on every line the network's software writes.
constexpr size_t kBbslistLine = 1024;

// The node number of a BBSLIST line, or -1 when it is not a node line.
long bbslist_node(const std::string& line);

// Appends the nodes of one BBSLIST file, and with `nodelist` set writes them to
// NODELIST.TXT.
void get_nodes(platform::FileSystem& fs, const std::string& fn, int nodelist);

}  // namespace qm
