// The one way out of a run: what is left to do at the end (the work files, the packets,
// the closing line, the abnormal-exit message, the screen) and the errorlevel.
#pragma once

#include <cstdint>
#include <string>

#include "include/configuration.h"
#include "netout/ssm.h"
#include "run/dry_run.h"

namespace qm {

// What the way out needs of the run: its configuration, the messenger whose outbox holds
// its packets, its start (for the closing line's time) and the dry run, if any. Set before any step
// can end the run.
void prepare_exit(const Config& config, Messenger* messenger, int64_t start, const DryRun& dry_run);

// Deletes SUBNODEH.DAT, NODEHEAD.DAT and MAINHEAD.DAT of the selected network.
void del_files(const Config& config);

// Logs each file left alone because another case variant of it is the one used.
void log_ignored_variants();

// "Exiting Program (Time: %5.2f %s): ErrorLevel %d." for a run of `seconds`.
std::string exit_line(int64_t seconds, int val);

// A step that went on after a failure it could not mend (logged by the step): the run
// then ends with errorlevel 3 rather than 0, as after a failed write.
void note_failure();

// Ends the run. An errorlevel other than 0 and 5 also writes one line to standard error,
// "quilmark: <cause>": the cause a step set in the run summary, else the first write that
// failed, else a pointer to the log. In plain mode the closing line is followed by the
// summary's lines.
[[noreturn]] void exit_me(int val, int cls);

}  // namespace qm
