// QUILMARK.LOG, the bottom service every step writes to, and the date and time texts of
// its lines. It depends on nothing but the platform: the run creates the one Log, opens
// it and makes it the process's log for as long as the run lasts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qm {

class Log {
 public:
  // Opens QUILMARK.LOG in the current directory for appending; `error` gets the reason.
  bool open(std::string* error);
  // Takes the lock on the open log that makes one run at a time per BBS; false when
  // another run holds it. The lock goes with the process, so a killed run leaves none.
  bool lock();
  void close();

  // Appends one line: "%s\n", or "[%lu] %s\n" with the free-memory figure when `mmck`
  // is not 0 or the figures are on (/K). The text is cut at 160 characters.
  void write(int mmck, std::string_view text);
  void set_memory_figures(bool on) { memory_figures_ = on; }
  bool memory_figures() const { return memory_figures_; }

 private:
  platform::AppendStream file_;
  bool memory_figures_ = false;
  bool told_failure_ = false;
};

// Makes `log` the log that log_it, log_text and warn write to; nullptr: none.
void use_log(Log* log);
Log* current_log();

// One line of the current log (nothing when there is none or it is closed).
void log_it(int mmck, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The same for a ready text, which is never read as a format.
void log_text(int mmck, std::string_view text);

// Something the sysop should mend (a switch that looks mistyped): "Warning: <text>" in
// the log and "quilmark: warning: <text>" on standard error, below the status screen
// when one is up (platform::console_warn).
void warn(std::string_view text);

std::string date();      // "03/14/95", the year's last two digits ("12/20/26")
std::string times();     // "21:07:05"
int get_day(int month);  // today's month when `month` is not 0, else the day of month

}  // namespace qm
