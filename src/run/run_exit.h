// The one way out of a run: what is left to do at the end (the work files, the packets,
// the closing line, the abnormal-exit message, the screen) and the errorlevel.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "include/configuration.h"
#include "include/quilmark.h"
#include "include/run_io.h"
#include "netout/messenger.h"
#include "netout/semaphore.h"
#include "platform/log.h"

namespace qm {

// Deletes SUBNODEH.DAT, NODEHEAD.DAT and MAINHEAD.DAT of the selected network.
void remove_header_files(const RunIo& io, const Config& config);

// "Exiting Program (Time: %5.2f %s): ErrorLevel %d." for a run of `seconds`.
std::string exit_line(int64_t seconds, int val);

// How a run ends, as the step that ends it says.
struct RunEnd {
  int errorlevel = kExitOk;
  // What standard error names; when empty, the cause a step told the run summary, else the
  // first write that failed, else a pointer to the log.
  std::string cause;
  // A run that cannot be sure of what it would send (an input there but not readable as
  // text, a list file that cannot be made whole, an update held back): nothing it made
  // goes out but the abnormal-exit message.
  bool unsent = false;
  bool keep_screen = false;  // the help screen stands: it is not cleared

  static RunEnd with(int errorlevel) { return RunEnd{errorlevel, {}, false, false}; }
  static RunEnd refused(int errorlevel, std::string cause) {
    return RunEnd{errorlevel, std::move(cause), true, false};
  }
};

// The run's way out. The run makes it once it has its configuration (filled later), its
// messenger, whose outbox holds its packets, its start and the semaphore it holds on
// SUBS.INF.
class RunExit {
 public:
  RunExit(const RunIo& io, const Config& config, Messenger* messenger, int64_t start,
          HeldSemaphore* subs_semaphore);

  // Ends the run as `end` says, once: the work files, the hand-over of the packets, the exit
  // line, the abnormal-exit message, the closing lines. An errorlevel other than 0 and 5
  // also writes one line to standard error, "quilmark: <cause>". In plain mode the closing
  // line is followed by the summary's lines. The errorlevel the process ends with.
  int finish(const RunEnd& end);

 private:
  RunIo io_;
  const Config& config_;
  Messenger* messenger_;
  int64_t start_;  // seconds since 1970
  HeldSemaphore* subs_semaphore_;
};

}  // namespace qm
