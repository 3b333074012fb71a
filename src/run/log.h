// QUILMARK.LOG, the date and time texts, the packet work files and the one way out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// Opens QUILMARK.LOG in the current directory for appending; `error` gets the reason.
bool open_log(std::string* error);
// Takes the lock on the open log that makes one run at a time per BBS; false when
// another run holds it. The lock goes with the process, so a killed run leaves none.
bool lock_log();
// Closes the log (exit_me does it; tests use it to start over).
void close_log();

// Appends one line: "%s\n", or "[%lu] %s\n" with the free-memory figure when `mmck`
// is not 0 or /K is on. The text is cut at 160 characters.
void log_it(int mmck, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The same for a ready text, which is never read as a format.
void log_text(int mmck, std::string_view text);

std::string date();      // "03/14/95", the year's last two digits ("12/20/26")
std::string times();     // "21:07:05"
int get_day(int month);  // today's month when `month` is not 0, else the day of month

// Deletes SUBNODEH.DAT, NODEHEAD.DAT and MAINHEAD.DAT of the selected network.
void del_files();

// Logs each file left alone because another case variant of it is the one used.
void log_ignored_variants();

// "Exiting Program (Time: %5.2f %s): ErrorLevel %d." for a run of `seconds`.
std::string exit_line(int64_t seconds, int val);

// A step that went on after a failure it could not mend (logged by the step): the run
// then ends with errorlevel 3 rather than 0, as after a failed write.
void note_failure();

// A switch that looks mistyped: "Warning: <text>" in the log and "quilmark: warning:
// <text>" on standard error.
void warn(std::string_view text);

// Ends the run. An errorlevel other than 0 and 5 also writes one line to standard error,
// "quilmark: <cause>": the cause a step set in the run summary, else the first write that
// failed, else a pointer to the log. In plain mode the closing line is followed by the
// summary's lines.
[[noreturn]] void exit_me(int val, int cls);

}  // namespace qm
