// The command-line switches: the parser that turns them into the run's options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/numbers.h"
#include "include/options.h"

namespace qm {

// Parses `args` (without the program name) into the options, with the command-line
// text (every argument and a blank, at most 80 characters).
// An argument is cut at 99 characters and a network name at 24; "--help" as the
// first argument stands for "/?". "--screen" and "--no-screen" are passed over. An
// argument that looks mistyped (a number without its colon, a leading "-", a letter that
// is no switch) is read as ever, with a warning.
Options parse_switches(const std::vector<std::string>& args);

}  // namespace qm
