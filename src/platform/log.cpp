// The log's lines, each in one write, and the date and time texts of its lines.
#include "platform/log.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>

#include "include/quilmark.h"
#include "platform/console.h"
#include "platform/system.h"

namespace qm {

bool Log::open(platform::FileSystem& fs, std::string* error) {
  told_failure_ = false;
  file_ = fs.open_append("QUILMARK.LOG", error);
  return file_ != nullptr;
}

bool Log::lock() {
  // A file system without locks (some network mounts) cannot keep two runs apart; the
  // run goes on as it would have without the lock.
  return file_ == nullptr || file_->try_lock() != platform::AppendFile::Lock::kBusy;
}

void Log::close() {
  file_.reset();
}

// Each line goes out in one write, so the file never holds half a line and a crash
// loses nothing already logged.
void Log::write(Memory memory, std::string_view text) {
  if (file_ == nullptr) return;
  // The text is a C string in the format's sense: it ends at a NUL.
  text = text.substr(0, text.find('\0'));
  if (text.size() > static_cast<size_t>(kMaxLogText)) text = text.substr(0, kMaxLogText);
  // The line as DOS text, composed on the stack: "[<free memory>] " when asked for, the
  // text with each line feed after a CR, and CR LF.
  char line[sizeof "[4294967295] " + 2 * kMaxLogText + 2];
  char* p = line;
  if (memory_figures_ || memory == Memory::kShown) {
    *p++ = '[';
    p = std::to_chars(p, p + 10, system_.free_memory()).ptr;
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
  if (!file_->write(std::string_view(line, static_cast<size_t>(p - line))) && !told_failure_) {
    told_failure_ = true;
    std::fputs("Cannot write QUILMARK.LOG!\n", stderr);
  }
}

void Log::vline(Memory memory, const char* fmt, va_list args) {
  if (file_ == nullptr) return;
  char buf[kMaxLogText + 1];
  int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  if (n < 0) buf[0] = '\0';
  write(memory, buf);
}

void Log::line(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vline(Memory::kWhenAsked, fmt, args);
  va_end(args);
}

void Log::line(Memory memory, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vline(memory, fmt, args);
  va_end(args);
}

void Log::warn(std::string_view text) {
  write(Memory::kWhenAsked, "Warning: " + std::string(text));
  platform::console_warn(text);
}

std::string date_text(const platform::DateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", t.month, t.day, t.year % 100);
  return buf;
}

std::string time_text(const platform::DateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%-2.2d:%-2.2d:%-2.2d", t.hour, t.minute, t.second);
  return buf;
}

}  // namespace qm
