// The usage text of --help: plain text for a Linux user, beside the DOS help screen that
// /? shows.
#pragma once

#include <string>

namespace qm {

// Every switch and long option with its meaning, the errorlevels and a nightly line that
// works as written; lines of at most 80 columns, ending in '\n'.
std::string usage_text();

}  // namespace qm
