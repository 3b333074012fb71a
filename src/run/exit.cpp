// The one way out of a run: the work files, the packets handed over, the closing line,
// the abnormal-exit message, the screen's last words and the errorlevel.
#include "run/exit.h"

#include <cstdio>

#include "console/screen.h"
#include "include/quilmark.h"
#include "include/run_summary.h"
#include "netout/outbox.h"
#include "netout/ssm.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "run/dry_run.h"

namespace qm {

namespace {

// What the way out knows of the run: the one object of this file, set up by the run
// before any step can end it.
struct RunEnd {
  const Config* config = nullptr;
  Messenger* messenger = nullptr;
  int64_t start = 0;  // seconds since 1970
  DryRun dry_run;
  int noted_failures = 0;
  // A step of the exit (the SSM, the screen) may fail and call exit_me again; the
  // second call only finishes the first one's way out, with the first errorlevel.
  int stage = 0;
  int first_val = 0;
  int first_cls = 0;
};

RunEnd& run_end() {
  static RunEnd end;
  return end;
}

}  // namespace

void prepare_exit(const Config& config, Messenger* messenger, int64_t start,
                  const DryRun& dry_run) {
  RunEnd& end = run_end();
  end = RunEnd{};
  end.config = &config;
  end.messenger = messenger;
  end.start = start;
  end.dry_run = dry_run;
}

void del_files(const Config& config) {
  if (config.net_index == -1) return;
  platform::remove_file(config.net_file("SUBNODEH.DAT"));
  platform::remove_file(config.net_file("NODEHEAD.DAT"));
  platform::remove_file(config.net_file("MAINHEAD.DAT"));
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

void note_failure() {
  ++run_end().noted_failures;
}

namespace {

std::string failure_cause(int val) {
  if (!run_summary().cause().empty()) return run_summary().cause();
  std::string path, reason;
  if (platform::first_failed_write(&path, &reason)) return "cannot write " + path + ": " + reason;
  return "ended with errorlevel " + std::to_string(val) + ": QUILMARK.LOG says why";
}

}  // namespace

void log_ignored_variants() {
  for (const platform::IgnoredVariant& v : platform::take_ignored_variants()) {
    log_it(0, "Ignoring %s: %s is the one used.", v.path.c_str(), v.used.c_str());
  }
}

void exit_me(int val, int cls) {
  RunEnd& end = run_end();
  int& stage = end.stage;
  int& first_val = end.first_val;
  int& first_cls = end.first_cls;
  Messenger* const messenger = end.messenger;
  if (stage == 0) {
    stage = 1;
    if (end.config != nullptr) del_files(*end.config);
    log_ignored_variants();
    // The run's packets go to P100.NET now, in one step, so a failure still counts.
    if (val == kExitOk && messenger != nullptr && !messenger->outbox().hand_over()) {
      note_failure();
    }
    // A run that went on past a failed write (a message, NO_HOST.NMM, a log line) or a
    // failed copy must not look like a clean one to the batch file.
    if (val == kExitOk && (platform::failed_writes() != 0 || end.noted_failures != 0)) {
      log_text(0, "Ending with errorlevel 3: a file could not be written.");
      val = kExitConfig;
    }
    log_it(val, "%s", exit_line(platform::now() - end.start, val).c_str());
    if (val == kExitOk && platform::failed_writes() != 0) val = kExitConfig;  // that very line
    first_val = val;
    first_cls = cls;
    if (val != 0 && messenger != nullptr && messenger->config().net_index != -1) {
      const Config& config = messenger->config();
      messenger->ssm(1, config.own_node(), "Quilmark Exited abnormally: EL=" + std::to_string(val),
                     config.net_index);
    }
    // With the notice of the abnormal end, if any.
    if (messenger != nullptr) messenger->outbox().hand_over();
  }
  if (stage == 1) {
    stage = 2;
    if (first_cls != 0) clear_screen();
    const std::string thanks = std::string("Thank you for using Quilmark v") + kVersion + "!!";
    if (plain_output()) {
      plain_line(thanks);
      for (const std::string& line : run_summary().lines(first_val))
        plain_line(line);
    } else {
      platform::console_write("\n\n" + thanks + "\n");
    }
  }
  stage = 3;
  platform::console_flush();
  if (Log* log = current_log()) log->close();
  // After the screen, so that clearing it cannot hide the line on a terminal.
  if (first_val != kExitOk && first_val != kExitHelp)
    std::fprintf(stderr, "quilmark: %s\n", platform::guard_text(failure_cause(first_val)).c_str());
  // The log is whole now: its last line is part of the preview.
  if (end.dry_run.on) first_val = finish_dry_run(end.dry_run, run_summary(), first_val);
  platform::exit_process(first_val);
}

}  // namespace qm
