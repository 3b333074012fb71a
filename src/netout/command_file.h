// The sysop's command file QUILMARK.CMD, run instead of the built-in sending.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "include/configuration.h"
#include "netout/outbox.h"

namespace qm {

// The characters of a QUILMARK.CMD line that are read: far beyond any command line a
// sysop writes. A longer line is logged and not run.
constexpr size_t kCommandLine = 65536;

// Runs each command of the network's QUILMARK.CMD, after handing `outbox`'s packets over.
void do_commands(const Config& config, Outbox* outbox);

// Expands %1 %2 %3 (the network's number, name and directory) in one line (whose line
// break, if any, is already removed).
std::string cmd_in(const Config& config, std::string_view s);

// Splits a command at every blank, keeping empty arguments.
std::vector<std::string> split_command(std::string_view cl);

// Runs a command and returns its exit code, or -1 when it could not be started.
int do_it(std::string_view cl);

}  // namespace qm
