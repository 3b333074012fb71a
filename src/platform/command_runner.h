// How the run starts the programs of QUILMARK.CMD: through a runner the run is given, so
// that the dry run records the command lines instead of starting anything.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace qm::platform {

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs argv[0] (searched along PATH) with `argv` as its arguments and waits; see
  // run_program.
  virtual ProgramEnd run(const std::vector<std::string>& argv,
                         const std::function<void(std::string_view)>& output,
                         size_t line_limit) = 0;
};

// Starts the programs.
class SystemCommandRunner : public CommandRunner {
 public:
  ProgramEnd run(const std::vector<std::string>& argv,
                 const std::function<void(std::string_view)>& output, size_t line_limit) override {
    return run_program(argv, output, line_limit);
  }
};

// Starts nothing: every command line is kept, words joined by one blank, and a program
// that is found counts as one that succeeded, as it would on the night.
class RecordingCommandRunner : public CommandRunner {
 public:
  ProgramEnd run(const std::vector<std::string>& argv,
                 const std::function<void(std::string_view)>& output, size_t line_limit) override;
  const std::vector<std::string>& commands() const { return commands_; }

 private:
  std::vector<std::string> commands_;
};

}  // namespace qm::platform
