// Runs a command and prints its wall time, peak resident memory, exit status, CPU time and
// the bytes it read (rchar of /proc/PID/io, every read(2) counted):
//   quilmark-measure CMD [ARG...]
//     ->  "<seconds> <peak KiB> <status> <user s> <system s> <bytes read>"
// The command's standard output goes to /dev/null.
// Started from this small process, the child's peak is its own, not its launcher's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quilmark-measure CMD [ARG...]\n");
    return 64;
  }
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 1);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  // The child's I/O counters are read while it is a zombie, before it is reaped.
  unsigned long long bytes_read = 0;
  siginfo_t info = {};
  if (pid > 0 && waitid(P_PID, pid, &info, WEXITED | WNOWAIT) == 0) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
    if (FILE* io = std::fopen(path, "r")) {
      char line[128];
      while (std::fgets(line, sizeof line, io)) {
        if (std::strncmp(line, "rchar:", 6) == 0) bytes_read = std::strtoull(line + 6, nullptr, 10);
      }
      std::fclose(io);
    }
  }
  int status = 0;
  struct rusage usage = {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return 1;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  auto secs = [](const struct timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
  std::printf("%.6f %ld %d %.6f %.6f %llu\n", seconds, usage.ru_maxrss, code, secs(usage.ru_utime),
              secs(usage.ru_stime), bytes_read);
  return 0;
}
