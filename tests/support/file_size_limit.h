// A disk that fills up, for the tests of the real file system's clean-up after a failed
// write: a child process whose files cannot grow past a limit, so that a write beyond it
// fails part way, as on a full disk.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace qm::testing {

// What `body` returns, run in such a child with the limit `limit` bytes; false when the
// child did not end normally.
inline bool with_file_size_limit(rlim_t limit, const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit size = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qm::testing
