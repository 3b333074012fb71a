// config.json and networks.json, the configuration files of a current WWIV system: their
// values as the CONFIG.DAT and NETWORKS.DAT records would hold them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "include/records.h"

namespace qm {

// A larger file is refused before it is parsed: a real one is a few kilobytes.
inline constexpr size_t kMaxJsonFile = 1 << 20;

// config.json: "config" holds "gfilesdir", "datadir" and "sysopname" as strings, written
// into a configrec cut to its field sizes. False with `error` saying what is wrong.
bool parse_config_json(std::string_view text, configrec* config, std::string* error);

// networks.json: "networks" is an array of objects with "name" and "dir" (strings) and
// "sysnum" (0 to 65535), in network number order; strings cut to the record's fields.
bool parse_networks_json(std::string_view text, std::vector<net_networks_rec>* networks,
                         std::string* error);

}  // namespace qm
