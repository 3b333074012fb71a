// The command-line switches: the parser that turns them into the run's options.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// Whether `arg` is one of the long options, which are no part of the switches: "--help",
// "--version", "--screen", "--no-screen", "--accept-drop", "--dry-run" and "--dry-run=DIR".
bool is_long_option(std::string_view arg);

// The line that refuses the first argument that starts with "--" and is no long option, or
// that spells the dry run another way ("-dry-run", "/dry-run", "--dry_run", "--DRY-RUN"):
// such a run must not go ahead as a real one. Empty when there is none.
std::string refused_option(const std::vector<std::string>& args);

}  // namespace qm
