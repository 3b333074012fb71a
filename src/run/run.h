// The whole run, from opening the log to the exit: the run object, which owns the run's
// state and services, and its entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "include/configuration.h"
#include "include/options.h"
#include "include/random.h"
#include "include/run_io.h"
#include "include/run_summary.h"
#include "include/tables.h"
#include "netout/messenger.h"
#include "netout/outbox.h"
#include "netout/semaphore.h"
#include "platform/command_runner.h"
#include "platform/dry_run_file_system.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "run/dry_run.h"
#include "run/run_exit.h"

namespace qm {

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
// process with. An unknown long option, --help and --version are answered before any
// run is made.
int run_quilmark(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 const RunServices& services);

// One run: its services (the file system and command runner it was given, or a dry run's
// in their place; the clock; the log and the screen) and its state (the options, the
// configuration, the tables, the summary, the outbox and messenger, network2.bsy and the
// way out), made with it and passed down to every step. A run is made once and run once.
class Run {
 public:
  Run(const std::vector<std::string>& args, const std::vector<std::string>& environment,
      const RunServices& services);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Runs, and returns the errorlevel the process ends with.
  int errorlevel();

 private:
  // From the banner to the export: how the run ends.
  RunEnd steps();

  const std::vector<std::string> args_;
  const std::vector<std::string> environment_;
  Screen screen_;
  const DryRun dry_run_;
  platform::FileSystem& real_fs_;
  platform::System& system_;
  // A dry run's file system over the real one, and its command runner.
  std::optional<platform::DryRunFileSystem> held_;
  platform::RecordingCommandRunner recorded_;
  Log log_{system_};
  const RunIo io_;

  Options options_;  // from the switches
  Config config_;
  Tables tables_;
  Random random_{1};
  // What the run did, for its closing lines and the cause of a failure.
  RunSummary summary_;
  // The run's packets wait in the outbox until the way out hands them over.
  Outbox outbox_;
  Messenger messenger_;
  // network2.bsy, held from before SUBS.INF is read until it is moved or the run ends.
  HeldSemaphore subs_semaphore_;
  RunExit run_exit_;
};

}  // namespace qm
