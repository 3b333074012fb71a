// The node list: BBSLIST.NET and BBSLIST.<n> into the node table, and NODELIST.TXT.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "include/configuration.h"
#include "include/run_io.h"
#include "include/tables.h"
#include "inputs/input_status.h"

namespace qm {

// The characters of a BBSLIST line that are read: the node number and the marker field
// come first on every line the network's software writes.
constexpr size_t kBbslistLine = 1024;

// The node number of a BBSLIST line, or -1 when it is not a node line.
long bbslist_node(std::string_view line);

// Appends the nodes of one BBSLIST file to the node table, and with `write_node_list` writes
// them to the network's NODELIST.TXT. kNoRoom when they do not fit, kUnreadable when the
// file cannot be read (logged; `error` says why, for the run's end): nothing of the file
// is stored then.
InputStatus read_bbslist(const RunIo& io, const Config& config, const std::string& fn,
                         bool write_node_list, Tables* tables, std::string* error);

}  // namespace qm
