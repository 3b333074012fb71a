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

}  // namespace qm::testing
