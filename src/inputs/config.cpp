// CONFIG.DAT and NETWORKS.DAT (stub, being written).
#include "inputs/config.h"

#include "include/globals.h"

namespace qm {

int get_config(const char*) { return 1; }
std::string net_file(std::string_view name) { return net_dir + std::string(name); }
std::string gfiles_file(std::string_view name) { return gfiles_dir + std::string(name); }
unsigned coordinator_mark(std::string_view, bool* is_node) {
  *is_node = false;
  return 0;
}

}  // namespace qm
