// The header and the footer of SUBS_.LST.
#pragma once

#include <string>

#include "include/configuration.h"
#include "listing/list_file.h"

namespace qm {

// Each appends its part to SUBS_.LST, with the sysop's files that belong there; false when
// it could not be written, or a sysop file is there but cannot be read as text (logged;
// `error` then says why).
bool header(const Config& config, ListFiles* lists, std::string* error);
bool footer(const Config& config, ListFiles* lists, std::string* error);

}  // namespace qm
