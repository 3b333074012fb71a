// The whole run, from opening the log to the exit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

namespace platform {
class CommandRunner;
class FileSystem;
class System;
}  // namespace platform

// The build date and time, "Feb 28 1995, 13:18:17".
const char* compile_date();

// One "NAME=value" environment string as the /K listing shows it: the value of a
// variable whose name looks like a credential (PASS, SECRET, TOKEN, KEY, AUTH,
// CREDENTIAL, COOKIE, any case) or that holds a URL with a password is replaced by "*****".
std::string mask_env_entry(std::string_view entry);

// What a run is made on: main gives it the tree, the system's clock and free memory and
// the programs' starter; a test may give others (a file system that fails, a fixed clock).
struct RunServices {
  platform::FileSystem& fs;
  platform::System& system;
  platform::CommandRunner& programs;
};

// The whole run for the arguments `args` (the program's name not among them), with the
// environment's "NAME=value" strings for the /K listing; the errorlevel to end the
// process with.
int run_quilmark(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 const RunServices& services);

}  // namespace qm
