// The configuration and network files, the choice of network and the coordinator's node.
#pragma once

#include <string>
#include <string_view>

#include "include/configuration.h"
#include "platform/disk.h"

namespace qm {

// Reads config.json from the current directory when it is there, else CONFIG.DAT, and
// networks.json from the data directory when it is there, else NETWORKS.DAT.
// 0 loaded; 1 no CONFIG.DAT; 2 no memory; 3 no NETWORKS.DAT; 4 no such network;
// 5 a JSON file that cannot be used (logged with what is wrong).
// `config` is filled afresh for the network named `net_name`.
int get_config(platform::FileSystem& fs, const std::string& net_name, Config* config);

// A file of the selected network's directory ("%sSUBS.INF"), or of the gfiles directory.
std::string net_file(std::string_view name);
std::string gfiles_file(std::string_view name);

// The coordinator mark of one BBSLIST line: the node number when the line is a node
// line whose marker field holds "&", else 0. `is_node` tells whether it is a node line.
unsigned coordinator_mark(std::string_view line, bool* is_node);

}  // namespace qm
