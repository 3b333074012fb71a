// The dry run's command runner.
#include "platform/command_runner.h"

namespace qm::platform {

ProgramEnd RecordingCommandRunner::run(const std::vector<std::string>& argv,
                                       const std::function<void(std::string_view)>&, size_t) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i)
    line += (i == 0 ? "" : " ") + argv[i];
  // Kept before the program is looked for, so a command whose program is not found is listed as
  // well.
  commands_.push_back(std::move(line));
  ProgramEnd end;
  // The empty check comes first because argv[0] needs at least one word.
  if (argv.empty() || !program_found(argv[0])) {
    end.why = "not found";
    return end;
  }
  end.started = true;
  return end;
}

}  // namespace qm::platform
