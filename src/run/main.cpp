// Entry point of quilmark.
#include <string>
#include <vector>

#include "platform/command_runner.h"
#include "platform/real_file_system.h"
#include "platform/system.h"
#include "run/run.h"

int main(int argc, char** argv) {
  qm::platform::tune_allocator();
  const std::vector<std::string> args(argv + 1, argv + argc);
  qm::platform::System system;
  qm::platform::RealFileSystem disk;
  qm::platform::SystemCommandRunner programs;
  const int errorlevel =
      qm::run_quilmark(args, qm::platform::environment(), {disk, system, programs});
  // The one place the process ends, with the run's errorlevel.
  qm::platform::exit_process(errorlevel);
}
