// Runs another program (a script, CMake, cpack) for the tests of what a sysop installs
// and schedules: exactly the environment given, in a given directory, output captured.
#pragma once

#include <string>
#include <vector>

namespace qm::testing {

struct CommandResult {
  int status = -1;  // exit status, or 128 + the signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `argv` (argv[0] looked up along the PATH of `env`) in `dir` with the environment
// `env` alone and standard input from /dev/null.
CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& dir = ".");

// The environment of this process, with `changes` ("NAME=value") put in place of the
// variables of the same name or added.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);

// Whether a program is found along this process's PATH.
bool on_path(const std::string& program);

// A whole file's bytes; "" when it cannot be read.
std::string read_text(const std::string& path);

// What the install rules put under the prefix (the package's is /usr): the programs, their
// man pages and the scheduling examples.
inline const std::vector<std::string> kInstalledFiles = {
    "bin/quilmark",
    "bin/quilmark-pkt",
    "share/man/man1/quilmark.1",
    "share/man/man1/quilmark-pkt.1",
    "share/doc/quilmark/examples/systemd/quilmark.service",
    "share/doc/quilmark/examples/systemd/quilmark.timer",
    "share/doc/quilmark/examples/cron/quilmark",
};

}  // namespace qm::testing
