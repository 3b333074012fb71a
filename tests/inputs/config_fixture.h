// What the two configuration tests share: the network name a test asks for, and
// get_config with the coordinator scan on the real files of the test's directory.
#pragma once

#include <string>

#include "inputs/config.h"
#include "platform/disk.h"
#include "support/shared_state.h"

namespace qm {

inline void set_net_name(const char* name) {
  g_config.net_name = name;
}

// 0 when the configuration loaded, else 1, with the cause it gives for the run's end;
// then, as the run does, the coordinator scan.
inline int read_config(std::string* cause = nullptr) {
  platform::RealFileSystem disk;
  std::string why;
  const bool ok = get_config(disk, g_config.net_name, &g_config, &why);
  if (cause != nullptr) *cause = why;
  if (ok) find_coordinator(disk, &g_config, &g_tables, &why);
  return ok ? 0 : 1;
}

}  // namespace qm
