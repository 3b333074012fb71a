// The header and the footer of SUBS_.LST.
#pragma once

#include <string>
#include <string_view>

#include "include/configuration.h"
#include "include/run_io.h"
#include "listing/list_files.h"

namespace qm {

// The legend of the option letters under the list's "Flags" bar, a line a letter.
inline constexpr std::string_view kFlagLegend =
    " A -  ASK..contact the host, certain restrictions may apply.\n"
    " R -  Means that the sub is Auto-Requestable ( > NET29.EXE).\n"
    " N -  Means the sub is set by the host for NETWORK VALIDATION\n"
    " G -  Means the sub is GATED from/to another network.\n"
    " T -  Means this sub does NOT allow TAGLINES\n";

// Each appends its part to SUBS_.LST, with the sysop's files that belong there; false when
// it could not be written, or a sysop file is there but cannot be read as text (logged;
// `error` then says why).
bool header(const RunIo& io, const Config& config, ListFiles* lists, std::string* error);
bool footer(const RunIo& io, const Config& config, ListFiles* lists, std::string* error);

}  // namespace qm
