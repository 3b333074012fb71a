// The configuration and network files, the choice of network and the coordinator's node.
#pragma once

#include <string>
#include <string_view>

#include "include/configuration.h"
#include "platform/disk.h"

namespace qm {

// Reads config.json from the current directory when it is there, else CONFIG.DAT, and
// networks.json from the data directory when it is there, else NETWORKS.DAT, and fills
// `config` afresh for the network named `net_name`, with the coordinator found in its
// BBSLIST files. False when a file is missing or cannot be used, no memory is left, or
// there is no such network: logged, and `cause` says why for the run's end.
bool get_config(platform::FileSystem& fs, const std::string& net_name, Config* config,
                std::string* cause);

// The coordinator mark of one BBSLIST line: the node number when the line is a node
// line whose marker field holds "&", else 0. `is_node` tells whether it is a node line.
unsigned coordinator_mark(std::string_view line, bool* is_node);

}  // namespace qm
