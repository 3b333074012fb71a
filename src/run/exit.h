// The one way out of a run: what is left to do at the end (the work files, the packets,
// the closing line, the abnormal-exit message, the screen) and the errorlevel.
#pragma once

#include <cstdint>
#include <string>

#include "include/configuration.h"
#include "netout/semaphore.h"
#include "netout/ssm.h"
#include "run/dry_run.h"

namespace qm {

// Deletes SUBNODEH.DAT, NODEHEAD.DAT and MAINHEAD.DAT of the selected network.
void del_files(const Config& config);

// "Exiting Program (Time: %5.2f %s): ErrorLevel %d." for a run of `seconds`.
std::string exit_line(int64_t seconds, int val);

// The run's way out. The run makes it once it has its configuration (filled later), its
// messenger, whose outbox holds its packets, its start, its dry run and the semaphore it
// holds on SUBS.INF; the run sequence alone calls exit_me.
class RunExit {
 public:
  RunExit(const Config& config, Messenger* messenger, int64_t start, const DryRun& dry_run,
          HeldSemaphore* subs_semaphore);

  // Ends the run. An errorlevel other than 0 and 5 also writes one line to standard error,
  // "quilmark: <cause>": the cause a step set in the run summary, else the first write
  // that failed, else a pointer to the log. In plain mode the closing line is followed by
  // the summary's lines. `cls` clears the screen first.
  [[noreturn]] void exit_me(int val, int cls);

  // Ends a run that cannot be sure of what it would send: an input there but not readable
  // as text, a list file that cannot be made whole, an update held back. Nothing it made
  // goes out but the abnormal-exit message; `cause` is what standard error says.
  [[noreturn]] void stop_unsent(int val, const std::string& cause);

 private:
  const Config& config_;
  Messenger* messenger_;
  int64_t start_;  // seconds since 1970
  DryRun dry_run_;
  HeldSemaphore* subs_semaphore_;
};

}  // namespace qm
