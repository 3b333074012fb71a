// Linux implementation of the clock, free memory, environment, child programs and the
// exit status.
#include "platform/system.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/console.h"

extern char** environ;

namespace qm::platform {

namespace {

constexpr uint64_t kReuseAbove = 2 * uint64_t{4294967295u};

// The monotonic clock in nanoseconds; -1 when it cannot be read.
int64_t monotonic_ns() {
  struct timespec now;
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return -1;
  return now.tv_sec * int64_t{1000000000} + now.tv_nsec;
}

// A whole decimal number, optionally signed; false for anything else.
bool parse_int64(const char* text, int64_t* value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *value = v;
  return true;
}

uint32_t cap_u32(uint64_t bytes) {
  return bytes > 4294967295u ? 4294967295u : static_cast<uint32_t>(bytes);
}

// MemAvailable from /proc/meminfo in bytes; false when the kernel does not tell.
bool meminfo_available(uint64_t* bytes) {
  int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  size_t used = 0;
  while (used < sizeof(buffer) - 1) {
    ssize_t n = ::read(fd, buffer + used, sizeof(buffer) - 1 - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  buffer[used] = '\0';
  const char* line = std::strstr(buffer, "MemAvailable:");
  if (line == nullptr) return false;
  char* end = nullptr;
  unsigned long long kb = std::strtoull(line + std::strlen("MemAvailable:"), &end, 10);
  if (end == line) return false;
  *bytes = kb > UINT64_MAX / 1024 ? UINT64_MAX : kb * 1024;
  return true;
}

// The program `name` would run as, searched along PATH like execvp; empty when none.
std::string find_program(const std::string& name) {
  auto runnable = [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
  const char* path = get_env("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/bin:/usr/bin";
  size_t pos = 0;
  while (true) {
    size_t colon = dirs.find(':', pos);
    std::string dir =
        dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    std::string candidate = dir.empty() ? name : dir + "/" + name;
    if (runnable(candidate)) return candidate;
    if (colon == std::string::npos) return {};
    pos = colon + 1;
  }
}

}  // namespace

System::System() {
  clock_fixed_ = parse_int64(get_env("QUILMARK_CLOCK"), &fixed_clock_);
  int64_t memory = 0;
  if (parse_int64(get_env("QUILMARK_FREE_MEMORY"), &memory) && memory >= 0) {
    memory_fixed_ = true;
    fixed_memory_ = cap_u32(static_cast<uint64_t>(memory));
  }
}

int64_t System::now() const {
  return clock_fixed_ ? fixed_clock_ : static_cast<int64_t>(std::time(nullptr));
}

DateTime System::local_now() const {
  return local_time(now());
}

void System::set_fixed_clock(int64_t seconds) {
  clock_fixed_ = true;
  fixed_clock_ = seconds;
}

void System::set_fixed_free_memory(uint32_t bytes) {
  memory_fixed_ = true;
  fixed_memory_ = bytes;
}

DateTime local_time(int64_t seconds) {
  DateTime when;
  time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  if (::localtime_r(&t, &tm) == nullptr) return when;
  when.year = tm.tm_year + 1900;
  when.month = tm.tm_mon + 1;
  when.day = tm.tm_mday;
  when.hour = tm.tm_hour;
  when.minute = tm.tm_min;
  when.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  return when;
}

uint32_t System::free_memory() {
  if (memory_fixed_) return fixed_memory_;
  const int64_t at = monotonic_ns();
  if (reading_taken_ && reading_bytes_ >= kReuseAbove && at >= reading_at_ns_ &&
      at - reading_at_ns_ < 1000000000) {
    return cap_u32(reading_bytes_);
  }
  uint64_t bytes;
  if (meminfo_available(&bytes)) {
    reading_taken_ = at >= 0;
    reading_at_ns_ = at;
    reading_bytes_ = bytes;
    return cap_u32(bytes);
  }
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages < 0 || page_size < 0) return 0;
  return cap_u32(static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size));
}

const char* get_env(const char* name) {
  return std::getenv(name);
}

std::vector<std::string> environment() {
  std::vector<std::string> vars;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    vars.emplace_back(*e);
  return vars;
}

namespace {

// Lines of a program's output, from bytes as they come, each cut to `limit` bytes.
class OutputLines {
 public:
  OutputLines(const std::function<void(std::string_view)>& output, size_t limit)
      : output_(output), limit_(limit) {}
  void feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const size_t lf = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, lf);
      if (line_.size() < limit_) line_.append(piece.substr(0, limit_ - line_.size()));
      open_ = true;
      if (lf == std::string_view::npos) return;
      finish();
      bytes.remove_prefix(lf + 1);
    }
  }
  void finish() {
    if (!open_) return;
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    output_(line_);
    line_.clear();
    open_ = false;
  }

 private:
  const std::function<void(std::string_view)>& output_;
  size_t limit_;
  std::string line_;
  bool open_ = false;
};

// Reads what `fd` holds now; false at its end.
bool drain(int fd, OutputLines* lines) {
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      lines->feed(std::string_view(buffer, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

bool program_found(const std::string& name) {
  return !find_program(name).empty();
}

ProgramEnd run_program(const std::vector<std::string>& argv,
                       const std::function<void(std::string_view)>& output, size_t line_limit) {
  ProgramEnd end;
  if (argv.empty()) {
    end.why = "not found";
    return end;
  }
  // Looked up first, so a missing program is told apart from one that exits with 127.
  const std::string program = find_program(argv[0]);
  if (program.empty()) {
    end.why = "not found";
    return end;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  console_flush();

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    end.why = std::strerror(errno);
    return end;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  pid_t pid;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    end.why = std::strerror(spawned);
    return end;
  }
  end.started = true;

  // The output is read while the program runs, so it never blocks on a full pipe; once it
  // has ended, what is left is read without waiting for a program it started that keeps
  // the pipe open.
  OutputLines lines(output, line_limit);
  ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  int status = 0;
  bool open = true;
  while (true) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    if (done != 0) {
      if (open) drain(pipe_fds[0], &lines);
      if (done < 0) status = -1;
      break;
    }
    if (open) {
      struct pollfd p = {pipe_fds[0], POLLIN, 0};
      ::poll(&p, 1, 100);
      open = drain(pipe_fds[0], &lines);
    } else {
      sleep_ms(10);
    }
  }
  lines.finish();
  ::close(pipe_fds[0]);
  if (WIFEXITED(status)) {
    end.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // Killed by a signal: reported the way a shell does.
    end.status = 128 + WTERMSIG(status);
  } else {
    end.status = -1;
  }
  return end;
}

std::string current_directory() {
  char buf[4096];
  if (::getcwd(buf, sizeof buf) == nullptr) return ".";
  return buf;
}

int process_id() {
  return static_cast<int>(::getpid());
}

bool process_running(int pid, std::string_view name) {
  if (pid <= 0) return false;
  // EPERM: it runs, under another user.
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  // "pid (name) state ...": the name may hold blanks and parentheses itself. Read in one
  // go, by its exact name: nothing of /proc is worth a directory listing.
  char buffer[512];
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  if (n <= 0) return true;
  const std::string_view stat(buffer, static_cast<size_t>(n));
  const size_t name_at = stat.find('('), name_end = stat.rfind(')');
  if (name_at == std::string_view::npos || name_end == std::string_view::npos ||
      name_end < name_at || name_end + 2 >= stat.size()) {
    return true;
  }
  // A process killed a moment ago stays a zombie until its parent reaps it, and still
  // answers kill(): it no longer runs.
  const char state = stat[name_end + 2];
  if (state == 'Z' || state == 'X' || state == 'x') return false;
  // The id may have gone to another program since (after a reboot, say); the kernel keeps
  // 15 bytes of the name.
  return stat.substr(name_at + 1, name_end - name_at - 1) == name.substr(0, 15);
}

void sleep_ms(int milliseconds) {
  struct timespec left;
  left.tv_sec = milliseconds / 1000;
  left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void tune_allocator() {
  // Without this, every buffer above 128 KB (the outbox, a list file) got pages of its
  // own, given back when freed, and the heap was cut back whenever its top came free:
  // about a third of a full-size run's page faults. Its peak stays a few megabytes.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  ::mallopt(M_TOP_PAD, 1 << 20);
}

void exit_process(int status) {
  console_flush();
  release_warnings();
  std::exit(status);
}

}  // namespace qm::platform
