// The BBS's configuration as the configuration readers leave it: the sysop, the mapped
// directories, the networks, the selected one and this BBS's node in it, the
// coordinator, and the network that also gets the usage notice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "include/records.h"

namespace qm {

struct Config {
  std::string sysop_name;
  std::string gfiles_dir;  // mapped for this system, ending in '/'
  std::vector<net_networks_rec> networks;
  std::string net_name;      // the /N name as typed
  int net_index = -1;        // the selected network, -1 when none
  std::string net_dir;       // its directory, mapped for this system, ending in '/'
  uint16_t coordinator = 0;  // 0 when no BBSLIST file marks one
  int alt_net_index = -1;    // the network with a fixed contact, -1 when none
  uint16_t alt_node = 0;
  bool wwiv5 = false;  // read from config.json, as WWIV 5 writes its configuration

  bool has_network() const {
    return net_index >= 0 && static_cast<size_t>(net_index) < networks.size();
  }
  // This BBS's node in the selected network, 0 when none is selected.
  uint16_t own_node() const { return has_network() ? networks[net_index].sysnum : 0; }
  // The selected network's name as the network table spells it, empty when none.
  std::string network_name() const { return has_network() ? networks[net_index].name : ""; }

  // A file of the selected network's directory ("%sSUBS.INF"), or of the gfiles directory.
  std::string net_file(std::string_view name) const { return net_dir + std::string(name); }
  std::string gfiles_file(std::string_view name) const { return gfiles_dir + std::string(name); }
};

}  // namespace qm
