// QUILMARK.LOG, the bottom service every step writes to, and the date and time texts of
// its lines. It depends on nothing but the platform: the run makes the one Log, opens it
// and hands it down with the other services it runs on.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qm {

namespace platform {
class System;
}

class Log {
 public:
  // The free-memory figures of the lines come from `system`.
  explicit Log(platform::System& system) : system_(system) {}
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Opens QUILMARK.LOG in the current directory of `fs` for appending; `error` gets the
  // reason.
  bool open(platform::FileSystem& fs, std::string* error);
  // Takes the lock on the open log that makes one run at a time per BBS; false when
  // another run holds it. The lock goes with the process, so a killed run leaves none.
  bool lock();
  void close();

  // Whether a line starts with the free-memory figure "[<bytes>] ": when the figures are
  // on (/K), or always.
  enum class Memory { kWhenAsked, kShown };
  // Appends one line (nothing while the log is closed). The text is cut at 160
  // characters and is never read as a format.
  void write(Memory memory, std::string_view text);
  void text(std::string_view text) { write(Memory::kWhenAsked, text); }
  // The same for a printf format.
  void line(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void line(Memory memory, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  // Something the sysop should mend (a switch that looks mistyped): "Warning: <text>" in
  // the log and "quilmark: warning: <text>" on standard error, below the status screen
  // when one is up (platform::console_warn).
  void warn(std::string_view text);

  void set_memory_figures(bool on) { memory_figures_ = on; }
  bool memory_figures() const { return memory_figures_; }

 private:
  void vline(Memory memory, const char* fmt, va_list args);

  platform::System& system_;
  std::unique_ptr<platform::AppendFile> file_;
  bool memory_figures_ = false;
  bool told_failure_ = false;
};

std::string date_text(const platform::DateTime& t);  // "03/14/95", the year's last two digits
std::string time_text(const platform::DateTime& t);  // "21:07:05"

}  // namespace qm
