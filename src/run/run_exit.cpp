// The one way out of a run: the work files, the packets handed over, the closing line,
// the abnormal-exit message, the screen's last words and the errorlevel.
#include "run/run_exit.h"

#include <cstdio>

#include "console/screen.h"
#include "include/quilmark.h"
#include "include/run_io.h"
#include "include/run_summary.h"
#include "netout/messenger.h"
#include "netout/outbox.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm {

RunExit::RunExit(const RunIo& io, const Config& config, Messenger* messenger, int64_t start,
                 HeldSemaphore* subs_semaphore)
    : io_(io),
      config_(config),
      messenger_(messenger),
      start_(start),
      subs_semaphore_(subs_semaphore) {}

void remove_header_files(const RunIo& io, const Config& config) {
  if (config.net_index == -1) return;
  io.fs.remove_file(config.net_file("SUBNODEH.DAT"));
  io.fs.remove_file(config.net_file("NODEHEAD.DAT"));
  io.fs.remove_file(config.net_file("MAINHEAD.DAT"));
}

std::string exit_line(int64_t seconds, int val) {
  // The run time is a 32-bit count of seconds.
  double t = static_cast<int32_t>(seconds) / 60.0;
  const char* unit = "minutes";
  if (t < 1.0) {
    t *= 60.0;
    unit = "seconds";
  }
  char buf[kMaxLogText + 1];
  std::snprintf(buf, sizeof buf, "Exiting Program (Time: %5.2f %s): ErrorLevel %d.", t, unit, val);
  return buf;
}

namespace {

// Logs each file left alone because another case variant of it is the one used.
void log_ignored_variants(const RunIo& io) {
  for (const platform::IgnoredVariant& v : io.fs.take_ignored_variants()) {
    io.log.line("Ignoring %s: %s is the one used.", v.path.c_str(), v.used.c_str());
  }
}

std::string failure_cause(platform::FileSystem& fs, const RunSummary& summary, int val) {
  if (!summary.cause().empty()) return summary.cause();
  std::string path, reason;
  if (fs.first_failed_write(&path, &reason)) return "cannot write " + path + ": " + reason;
  return "ended with errorlevel " + std::to_string(val) + ": QUILMARK.LOG says why";
}

}  // namespace

int RunExit::finish(const RunEnd& end) {
  int val = end.errorlevel;
  if (end.unsent) messenger_->outbox().discard();
  if (!end.cause.empty()) messenger_->summary().set_cause(end.cause);
  // Whichever step ends the run, the network software may append to SUBS.INF again.
  subs_semaphore_->release();
  remove_header_files(io_, config_);
  log_ignored_variants(io_);
  // The run's packets go to P100.NET now, in one step, so a failure still counts. A run
  // that went on past a failed write (a message, NO_HOST.NMM, a log line) or a failed copy
  // must not look like a clean one to the batch file.
  const bool handed_over = val != kExitOk || messenger_->outbox().hand_over();
  if (val == kExitOk && io_.fs.failed_writes() != 0) {
    io_.log.text("Ending with errorlevel 3: a file could not be written.");
    val = kExitConfig;
  } else if (val == kExitOk && !handed_over) {
    io_.log.text("Ending with errorlevel 3: the packets could not be handed over.");
    val = kExitConfig;
  }
  io_.log.write(val != 0 ? Log::Memory::kShown : Log::Memory::kWhenAsked,
                exit_line(io_.system.now() - start_, val));
  if (val == kExitOk && io_.fs.failed_writes() != 0) val = kExitConfig;  // that very line
  // A network directory that is not there takes no message.
  if (val != 0 && config_.net_index != -1 &&
      (config_.net_dir.empty() || io_.fs.is_directory(config_.net_dir))) {
    messenger_->ssm(1, config_.own_node(), "Quilmark Exited abnormally: EL=" + std::to_string(val),
                    config_.net_index);
  }
  messenger_->outbox().hand_over();  // with the notice of the abnormal end, if any

  if (!end.keep_screen) io_.screen.clear();
  const std::string thanks = std::string("Thank you for using Quilmark v") + kVersion + "!!";
  const RunSummary& summary = messenger_->summary();
  // What --quiet lets through: not a normal end, nor the night after an update, whose
  // SUBS.INF comes back with the first host's reply.
  const bool tell_sysop = val != kExitOk && val != kExitNoSubsInf;
  io_.screen.show_run_end(thanks, summary.lines(val), tell_sysop);
  io_.log.close();
  // After the screen, so that clearing it cannot hide the line on a terminal.
  if (val != kExitOk && val != kExitHelp && (tell_sysop || io_.screen.mode() != OutputMode::kQuiet))
    std::fprintf(stderr, "quilmark: %s\n",
                 platform::guard_text(failure_cause(io_.fs, summary, val)).c_str());
  return val;
}

}  // namespace qm
