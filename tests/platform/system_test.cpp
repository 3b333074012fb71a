// The process's surroundings: the clock seam, local time, free memory and child programs.
#include "platform/system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace qm::platform {
namespace {

TEST(Clock, FixedBySetterOrEnvironment) {
  ::setenv("QUILMARK_CLOCK", "1000000000", 1);
  System fixed;  // reads the variable when it is made
  EXPECT_EQ(fixed.now(), 1000000000);
  ::unsetenv("QUILMARK_CLOCK");
  EXPECT_EQ(fixed.now(), 1000000000);
  fixed.set_fixed_clock(42);
  EXPECT_EQ(fixed.now(), 42);              // the setter wins over the environment
  ::setenv("QUILMARK_CLOCK", "12abc", 1);  // not a number: the real clock
  System garbled;
  const int64_t real = static_cast<int64_t>(std::time(nullptr));
  EXPECT_LE(std::abs(garbled.now() - real), 5);
  ::unsetenv("QUILMARK_CLOCK");
  System unset;
  EXPECT_LE(std::abs(unset.now() - real), 5);
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  unset.set_fixed_clock(951782400);
  EXPECT_EQ(unset.local_now().day, 29);  // 29 February 2000
  ::unsetenv("TZ");
  ::tzset();
}

TEST(Clock, LocalTimeHonoursTz) {
  struct Case {
    const char* tz;
    int64_t seconds;
    DateTime want;
  } cases[] = {
      {"UTC0", 0, {1970, 1, 1, 0, 0, 0}},
      {"EST5", 0, {1969, 12, 31, 19, 0, 0}},
      {"UTC0", 951782400, {2000, 2, 29, 0, 0, 0}},
      {"CET-1", 803224859, {1995, 6, 15, 15, 0, 59}},
  };
  // A POSIX TZ offset counts hours west of UTC. EST5 therefore turns second 0 into 19:00 on the
  // day before, and CET-1 turns 14:00:59 UTC into 15:00:59. The zone must be set and tzset()
  // called before local_time() converts.
  for (const Case& c : cases) {
    ::setenv("TZ", c.tz, 1);
    ::tzset();
    DateTime d = local_time(c.seconds);
    EXPECT_EQ(d.year, c.want.year) << c.tz << " " << c.seconds;
    EXPECT_EQ(d.month, c.want.month) << c.tz << " " << c.seconds;
    EXPECT_EQ(d.day, c.want.day) << c.tz << " " << c.seconds;
    EXPECT_EQ(d.hour, c.want.hour) << c.tz << " " << c.seconds;
    EXPECT_EQ(d.minute, c.want.minute) << c.tz << " " << c.seconds;
    EXPECT_EQ(d.second, c.want.second) << c.tz << " " << c.seconds;
  }
  ::unsetenv("TZ");
  ::tzset();
}

TEST(FreeMemory, ReportsFixesAndCaps) {
  ::unsetenv("QUILMARK_FREE_MEMORY");
  EXPECT_GT(System().free_memory(), 0u);
  ::setenv("QUILMARK_FREE_MEMORY", "123456", 1);
  EXPECT_EQ(System().free_memory(), 123456u);
  ::setenv("QUILMARK_FREE_MEMORY", "99999999999", 1);
  System capped;
  EXPECT_EQ(capped.free_memory(), 4294967295u);
  capped.set_fixed_free_memory(7);
  EXPECT_EQ(capped.free_memory(), 7u);
  ::unsetenv("QUILMARK_FREE_MEMORY");
}

TEST(Environment, ListsEveryVariable) {
  ::setenv("QM_TEST_VAR", "a=b", 1);
  std::vector<std::string> env = environment();
  // The value has an equals sign of its own, so only the first one parts name from value.
  EXPECT_NE(std::find(env.begin(), env.end(), "QM_TEST_VAR=a=b"), env.end());
  EXPECT_STREQ(get_env("QM_TEST_VAR"), "a=b");
  ::unsetenv("QM_TEST_VAR");
  EXPECT_EQ(get_env("QM_TEST_VAR"), nullptr);
}

TEST(RunProgram, ExitCodesAndPrograms) {
  struct Case {
    std::vector<std::string> argv;
    int want;
  } cases[] = {
      {{"true"}, 0},
      {{"sh", "-c", "exit 3"}, 3},
      {{"sh", "-c", "exit 127"}, 127},  // the program's own 127 is no start failure
      {{"/bin/sh", "-c", "exit 200"}, 200},
      // Arguments reach the program as they are: no shell in between.
      {{"sh", "-c", "test \"$1\" = 'a b;$(x)*'", "sh", "a b;$(x)*"}, 0},
      {{"qm-no-such-program"}, -1},
      {{"/nonexistent/qm-program"}, -1},
      {{"/tmp"}, -1},  // a directory
      {{""}, -1},
      {{}, -1},
  };
  for (const Case& c : cases) {
    const ProgramEnd end = run_program(
        c.argv, [](std::string_view) {}, 80);
    EXPECT_EQ(end.started ? end.status : -1, c.want) << (c.argv.empty() ? "(none)" : c.argv.back());
    EXPECT_EQ(end.why.empty(), end.started);
  }
  EXPECT_EQ(run_program(
                {"qm-no-such-program"}, [](std::string_view) {}, 80)
                .why,
            "not found");
}

// A program's output comes back a line at a time, both of its streams, each line cut to
// the limit; one it leaves running with the output still open is not waited for.
TEST(RunProgram, OutputComesBackLineByLine) {
  std::vector<std::string> lines;
  auto keep = [&](std::string_view line) { lines.emplace_back(line); };
  const ProgramEnd end = run_program(
      {"sh", "-c", "echo one; echo two >&2; printf 'abcdefghij\\r\\n'; printf 'last'; exit 4"},
      keep, 5);
  EXPECT_TRUE(end.started);
  EXPECT_EQ(end.status, 4);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "abcde", "last"}));

  lines.clear();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_program({"sh", "-c", "echo left; sleep 30 & exit 0"}, keep, 80).status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(lines, std::vector<std::string>{"left"});
}

// The state letter of /proc/<pid>/stat, after the parenthesised name.
char process_state(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  const size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// Waits up to two seconds for `pid` to be in `state`.
bool reaches_state(int pid, char state) {
  for (int i = 0; i < 2000 && process_state(pid) != state; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return process_state(pid) == state;
}

// The owner of a semaphore runs while its process runs under the name: not once it is
// a zombie nobody has reaped yet, nor once it is gone, nor under another program's name.
TEST(Processes, RunningOnlyWhileAliveUnderItsName) {
  EXPECT_FALSE(process_running(0, "quilmark"));
  EXPECT_FALSE(process_running(-1, "quilmark"));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::prctl(PR_SET_NAME, "qm-owner-probe-x");  // cut to 15 bytes by the kernel
    ::pause();
    ::_exit(0);
  }
  for (int i = 0; i < 2000 && !process_running(child, "qm-owner-probe-x"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(process_running(child, "qm-owner-probe-x"));
  EXPECT_FALSE(process_running(child, "qm-owner-probe"));
  EXPECT_FALSE(process_running(child, "quilmark"));

  ASSERT_EQ(::kill(child, SIGKILL), 0);
  ASSERT_TRUE(reaches_state(child, 'Z'));
  EXPECT_EQ(::kill(child, 0), 0);  // a zombie still answers
  EXPECT_FALSE(process_running(child, "qm-owner-probe-x"));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(process_running(child, "qm-owner-probe-x"));
}

}  // namespace
}  // namespace qm::platform
