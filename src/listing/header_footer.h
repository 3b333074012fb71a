// The header and the footer of SUBS_.LST.
#pragma once

#include "include/configuration.h"
#include "listing/list_file.h"

namespace qm {

// Each appends its part to SUBS_.LST; false when it could not be written (logged).
bool header(const Config& config, ListFiles* lists);
bool footer(const Config& config, ListFiles* lists);

}  // namespace qm
