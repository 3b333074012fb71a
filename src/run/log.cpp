// QUILMARK.LOG, the date and time texts, the packet work files and exit_me, the one
// way out of a run, which hands the run's packets over.
#include "run/log.h"

#include <cstdarg>
#include <cstdio>

#include "console/screen.h"
#include "include/globals.h"
#include "include/quilmark.h"
#include "inputs/config.h"
#include "netout/outbox.h"
#include "netout/ssm.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "run/dry_run.h"
#include "run/summary.h"

namespace qm {

namespace {

platform::AppendStream g_log;

// Each line goes out in one write, so the file never holds half a line and a crash
// loses nothing already logged.
void write_line(int mmck, std::string_view text) {
  if (!g_log.is_open()) return;
  // The text is a C string in the format's sense: it ends at a NUL.
  text = text.substr(0, text.find('\0'));
  if (text.size() > static_cast<size_t>(kMaxLogText)) text = text.substr(0, kMaxLogText);
  std::string line;
  if (g_options.memory_report == 1 || mmck != 0) {
    line = "[" + std::to_string(platform::free_memory()) + "] ";
  }
  line.append(text);
  line.push_back('\n');
  // The log cannot tell of its own failure, so standard error does, once (a full disk
  // fails every line); exit_me turns the errorlevel to 3.
  static bool told = false;
  if (!g_log.write(platform::to_dos_text(line)) && !told) {
    told = true;
    std::fputs("Cannot write QUILMARK.LOG!\n", stderr);
  }
}

platform::DateTime now_local() {
  return platform::local_time(platform::now());
}

}  // namespace

bool open_log(std::string* error) {
  return g_log.open("QUILMARK.LOG", error);
}

bool lock_log() {
  // A file system without locks (some network mounts) cannot keep two runs apart; the
  // run goes on as it would have without the lock.
  return g_log.try_lock() != platform::AppendStream::Lock::kBusy;
}

void close_log() {
  g_log.close();
}

void log_it(int mmck, const char* fmt, ...) {
  char buf[kMaxLogText + 1];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) buf[0] = '\0';
  write_line(mmck, buf);
}

void log_text(int mmck, std::string_view text) {
  write_line(mmck, text);
}

std::string date() {
  platform::DateTime t = now_local();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", t.month, t.day, t.year % 100);
  return buf;
}

std::string times() {
  platform::DateTime t = now_local();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%-2.2d:%-2.2d:%-2.2d", t.hour, t.minute, t.second);
  return buf;
}

int get_day(int month) {
  platform::DateTime t = now_local();
  return month != 0 ? t.month : t.day;
}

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

void warn(std::string_view text) {
  log_text(0, "Warning: " + std::string(text));
  std::fprintf(stderr, "quilmark: warning: %s\n", platform::guard_text(text).c_str());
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
  close_log();
  // After the screen, so that clearing it cannot hide the line on a terminal.
  if (first_val != kExitOk && first_val != kExitHelp)
    std::fprintf(stderr, "quilmark: %s\n", platform::guard_text(failure_cause(first_val)).c_str());
  // The log is whole now: its last line is part of the preview.
  if (dry_run()) first_val = finish_dry_run(first_val);
  platform::exit_process(first_val);
}

}  // namespace qm
