// The command-line switches: the parser that turns them into the run's options.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "include/numbers.h"
#include "include/options.h"

namespace qm {

class Log;

// "--quiet": cron's way of running, which mails only what needs the sysop.
bool is_quiet_switch(std::string_view arg);

// How the run shows itself: quiet when --quiet is anywhere on the line; otherwise the
// screen when `terminal` (standard output a terminal that shows one), unless the last of
// --screen and --no-screen decides otherwise.
OutputMode choose_output_mode(const std::vector<std::string>& args, bool terminal);

// Parses `args` (without the program name) into the options, with the command-line
// text (every argument and a blank, at most 80 characters).
// An argument is cut at 99 characters and a network name at 24; "--help" as the
// first argument stands for "/?". The long options but "--help" and "--version" are
// passed over: none of them is part of what the run does. An
// argument that looks mistyped (a number without its colon, a leading "-", a letter that
// is no switch) is read as ever, with a warning.
Options parse_switches(Log& log, const std::vector<std::string>& args);

// Whether `arg` is one of the long options, which are no part of the switches: "--help",
// "--version", "--screen", "--no-screen", "--quiet", "--accept-drop", "--dry-run",
// "--dry-run=DIR" and "--export=DIR".
bool is_long_option(std::string_view arg);

// The line that refuses the first argument that starts with "--" and is no long option, or
// that spells the dry run another way ("-dry-run", "/dry-run", "--dry_run", "--DRY-RUN"):
// such a run must not go ahead as a real one. Empty when there is none.
std::string refused_option(const std::vector<std::string>& args);

}  // namespace qm
