// The BBS names of the node list, which only the exported list shows: the BBSLIST files
// are read for them only when the run exports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "include/configuration.h"
#include "include/run_io.h"

namespace qm {

// The BBS name of a BBSLIST node line, as the network writes it at the line's end in double
// quotes (@2 *650-000-0002 #33600 ! [11259] "Rush's Workshop"): the text between the
// line's first and last '"'. Empty when the line is no node line or names no BBS.
std::string_view bbslist_name(std::string_view line);

// Node number to BBS name (CP437 bytes, as in the file).
using NodeNames = std::unordered_map<uint16_t, std::string>;

// The names of the node lines of BBSLIST.NET and BBSLIST.<n> in the network directory,
// BBSLIST.NET first and the others by number; a node named twice keeps its first name.
NodeNames read_node_names(const RunIo& io, const Config& config);

}  // namespace qm
