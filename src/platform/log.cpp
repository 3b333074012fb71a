// The log's lines, each in one write, and the date and time texts from the program clock.
#include "platform/log.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>

#include "include/quilmark.h"
#include "platform/console.h"
#include "platform/system.h"

namespace qm {

namespace {

// The one process-wide resource of this file: which Log the steps write to.
Log* g_current_log = nullptr;

platform::DateTime now_local() {
  return platform::local_time(platform::now());
}

}  // namespace

bool Log::open(std::string* error) {
  told_failure_ = false;
  return file_.open("QUILMARK.LOG", error);
}

bool Log::lock() {
  // A file system without locks (some network mounts) cannot keep two runs apart; the
  // run goes on as it would have without the lock.
  return file_.try_lock() != platform::AppendStream::Lock::kBusy;
}

void Log::close() {
  file_.close();
}

// Each line goes out in one write, so the file never holds half a line and a crash
// loses nothing already logged.
void Log::write(int mmck, std::string_view text) {
  if (!file_.is_open()) return;
  // The text is a C string in the format's sense: it ends at a NUL.
  text = text.substr(0, text.find('\0'));
  if (text.size() > static_cast<size_t>(kMaxLogText)) text = text.substr(0, kMaxLogText);
  // The line as DOS text, composed on the stack: "[<free memory>] " when asked for, the
  // text with each line feed after a CR, and CR LF.
  char line[sizeof "[4294967295] " + 2 * kMaxLogText + 2];
  char* p = line;
  if (memory_figures_ || mmck != 0) {
    *p++ = '[';
    p = std::to_chars(p, p + 10, platform::free_memory()).ptr;
    *p++ = ']';
    *p++ = ' ';
  }
  for (char c : text) {
    if (c == '\n') *p++ = '\r';
    *p++ = c;
  }
  *p++ = '\r';
  *p++ = '\n';
  // The log cannot tell of its own failure, so standard error does, once (a full disk
  // fails every line); the run's end turns the errorlevel to 3.
  if (!file_.write(std::string_view(line, static_cast<size_t>(p - line))) && !told_failure_) {
    told_failure_ = true;
    std::fputs("Cannot write QUILMARK.LOG!\n", stderr);
  }
}

void use_log(Log* log) {
  g_current_log = log;
}

Log* current_log() {
  return g_current_log;
}

void log_it(int mmck, const char* fmt, ...) {
  if (g_current_log == nullptr) return;
  char buf[kMaxLogText + 1];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) buf[0] = '\0';
  g_current_log->write(mmck, buf);
}

void log_text(int mmck, std::string_view text) {
  if (g_current_log != nullptr) g_current_log->write(mmck, text);
}

void warn(std::string_view text) {
  log_text(0, "Warning: " + std::string(text));
  platform::console_warn(text);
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

}  // namespace qm
