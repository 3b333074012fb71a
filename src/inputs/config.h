// The configuration and network files, the choice of network and the coordinator's node.
#pragma once

#include <string>
#include <string_view>

#include "include/configuration.h"
#include "include/run_io.h"
#include "include/tables.h"

namespace qm {

// Reads config.json from the current directory when it is there, else CONFIG.DAT, and
// networks.json from the data directory when it is there, else NETWORKS.DAT, and fills
// `config` afresh for the network named `net_name` (all but the coordinator). False when a file is
// missing or cannot be used, no memory is left, or there is no such network: logged, and `cause`
// says why for the run's end.
bool get_config(const RunIo& io, const std::string& net_name, Config* config, std::string* cause);

// The coordinator: the first node marked "&" in the selected network's BBSLIST files, in
// the order the directory search gives them (logged once), 0 when none. The node numbers of
// each file are kept in `tables` on the way, up to one more than the node table takes.
// False when a BBSLIST file cannot be read as text (logged; `error` says why).
bool find_coordinator(const RunIo& io, Config* config, Tables* tables, std::string* error);

// The coordinator mark of one BBSLIST line: the node number when the line is a node
// line whose marker field holds "&", else 0. `is_node` tells whether it is a node line.
unsigned coordinator_mark(std::string_view line, bool* is_node);

}  // namespace qm
