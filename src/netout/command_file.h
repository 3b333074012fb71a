// The sysop's command file QUILMARK.CMD, run instead of the built-in sending: read before
// anything of the run is moved or sent, so a missing or unreadable one changes nothing,
// and run after the update's commit, each program's output kept in the log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "include/configuration.h"
#include "include/run_io.h"
#include "netout/outbox.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm {

// The characters of a QUILMARK.CMD line that are read: far beyond any command line a
// sysop writes. A longer line is logged and not run.
constexpr size_t kCommandLine = 65536;

// The lines of the network's QUILMARK.CMD, as read.
struct CommandFile {
  std::string path;
  std::vector<platform::TextLine> lines;
};

// Reads the network's QUILMARK.CMD. False when it is missing or cannot be read as text
// (logged; `error` says why, for the run's end).
bool read_command_file(const RunIo& io, const Config& config, CommandFile* file,
                       std::string* error);

// Runs each command of `file` but comments, after handing `outbox`'s packets over, and
// logs what each program writes. False when a line could not run or its program ended
// with a status other than 0 (each logged; `error` names the first).
bool run_command_file(const RunIo& io, const Config& config, const CommandFile& file,
                      Outbox* outbox, std::string* error);

// Expands %1 %2 %3 (the network's number, name and directory) in one line (whose line
// break, if any, is already removed).
std::string expand_command(const RunIo& io, const Config& config, std::string_view s);

// Splits a command at every blank, keeping empty arguments.
std::vector<std::string> split_command(std::string_view cl);

// Runs a command, its output logged a line each, and tells how it ended.
platform::ProgramEnd run_command_line(const RunIo& io, std::string_view cl);

}  // namespace qm
