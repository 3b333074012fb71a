// Runs a command and prints its wall time, peak resident memory, exit status and CPU time:
//   quilmark-measure CMD [ARG...]   ->  "<seconds> <peak KiB> <status> <user s> <system s>"
// The command's standard output goes to /dev/null.
// Started from this small process, the child's peak is its own, not its launcher's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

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
  int status = 0;
  struct rusage usage = {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return 1;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  auto secs = [](const struct timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
  std::printf("%.6f %ld %d %.6f %.6f\n", seconds, usage.ru_maxrss, code, secs(usage.ru_utime),
              secs(usage.ru_stime));
  return 0;
}
