// The sysop's command file QUILMARK.CMD, run instead of the built-in sending.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The characters of a QUILMARK.CMD line that are read: far beyond any command line a
// sysop writes. A longer line is logged and not run.
constexpr size_t kCommandLine = 65536;

void do_commands();

// Expands %1 %2 %3 in one line (whose line break, if any, is already removed).
std::string cmd_in(std::string_view s);

// Splits a command at every blank, keeping empty arguments.
std::vector<std::string> split_command(std::string_view cl);

// Runs a command and returns its exit code, or -1 when it could not be started.
int do_it(std::string_view cl);

}  // namespace qm
