// The one way out of a run: the work files, the packets handed over, the closing line,
// the abnormal-exit message, the screen's last words and the errorlevel.
#include "run/exit.h"

#include <cstdio>

#include "console/screen.h"
#include "include/globals.h"
#include "include/quilmark.h"
#include "inputs/config.h"
#include "netout/outbox.h"
#include "netout/ssm.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "run/dry_run.h"
#include "include/run_summary.h"

namespace qm {

void del_files() {
  if (g_config.net_index == -1) return;
  platform::remove_file(net_file("SUBNODEH.DAT"));
  platform::remove_file(net_file("NODEHEAD.DAT"));
  platform::remove_file(net_file("MAINHEAD.DAT"));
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
int noted_failures = 0;
}  // namespace

void note_failure() {
  ++noted_failures;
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
  // A step of the exit (the SSM, the screen) may fail and call exit_me again; the
  // second call only finishes the first one's way out, with the first errorlevel.
  static int stage = 0;
  static int first_val = 0, first_cls = 0;
  if (stage == 0) {
    stage = 1;
    del_files();
    log_ignored_variants();
    // The run's packets go to P100.NET now, in one step, so a failure still counts.
    if (val == kExitOk && !hand_over_packets()) note_failure();
    // A run that went on past a failed write (a message, NO_HOST.NMM, a log line) or a
    // failed copy must not look like a clean one to the batch file.
    if (val == kExitOk && (platform::failed_writes() != 0 || noted_failures != 0)) {
      log_text(0, "Ending with errorlevel 3: a file could not be written.");
      val = kExitConfig;
    }
    log_it(val, "%s", exit_line(platform::now() - g_run_start, val).c_str());
    if (val == kExitOk && platform::failed_writes() != 0) val = kExitConfig;  // that very line
    first_val = val;
    first_cls = cls;
    if (val != 0 && g_config.net_index != -1) {
      ssm(1, g_config.own_node(), "Quilmark Exited abnormally: EL=" + std::to_string(val),
          g_config.net_index);
    }
    hand_over_packets();  // with the notice of the abnormal end, if any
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
  if (dry_run()) first_val = finish_dry_run(first_val);
  platform::exit_process(first_val);
}

}  // namespace qm
