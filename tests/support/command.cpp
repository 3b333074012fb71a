// Starting another program with its output in temporary files, read back when it ends.
#include "support/command.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

// Runs a child program to completion and returns its exit status and output. Each output stream
// goes to its own temporary file rather than a pipe, so the parent can simply wait: a child that
// prints a lot never blocks on a full pipe. The files are read and deleted after the wait. The
// other functions build an environment for such a run or probe the PATH.
extern char** environ;

namespace qm::testing {

namespace {

// Reads by name, not through `fd`: the child shares that descriptor's offset, which its writes
// have moved forward.
std::string take_file(int fd, const std::string& name) {
  close(fd);
  std::string text = read_text(name);
  unlink(name.c_str());
  return text;
}

int temp_file(std::string* name) {
  const char* t = std::getenv("TMPDIR");
  std::string templ = std::string(t != nullptr && *t != '\0' ? t : "/tmp") + "/qm-cmd-XXXXXX";
  // mkstemp replaces the X's in place, so the name is copied out only afterwards.
  int fd = mkstemp(templ.data());
  *name = templ;
  return fd;
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& dir) {
  CommandResult result;
  std::string out_name, err_name;
  int out_fd = temp_file(&out_name);
  int err_fd = temp_file(&err_name);
  if (out_fd < 0 || err_fd < 0 || argv.empty()) {
    ADD_FAILURE() << "cannot make a temporary file: " << std::strerror(errno);
    return result;
  }
  // execvp takes mutable char pointers, hence the copies; the pointers below stay valid only while
  // these strings are left unchanged.
  std::vector<std::string> argv_s = argv, env_s = env;
  std::vector<char*> args, envp;
  for (std::string& a : argv_s)
    args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& e : env_s)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int in_fd = open("/dev/null", O_RDONLY);
    if (in_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
        chdir(dir.c_str()) != 0)
      _exit(127);
    environ = envp.data();  // execvp searches the PATH of the new environment
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
  } else {
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGKILL (9) gives 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  result.out = take_file(out_fd, out_name);
  result.err = take_file(err_fd, err_name);
  return result;
}

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The name keeps its '=', so a change "HOMEDIR=/x" does not replace "HOME=/root".
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& c : changes)
      replaced = replaced || c.compare(0, name.size(), name) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace qm::testing
