// The process's surroundings: the clock seam, local time, free memory and child programs.
#include "platform/system.h"

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace qm::platform {
namespace {

TEST(Clock, FixedBySetterOrEnvironment) {
  ::setenv("QUILMARK_CLOCK", "1000000000", 1);
  clear_fixed_clock();  // reads the variable again
  EXPECT_EQ(now(), 1000000000);
  set_fixed_clock(42);
  EXPECT_EQ(now(), 42);  // the setter wins over the environment
  clear_fixed_clock();
  EXPECT_EQ(now(), 1000000000);
  ::setenv("QUILMARK_CLOCK", "12abc", 1);  // not a number: the real clock
  clear_fixed_clock();
  int64_t real = static_cast<int64_t>(std::time(nullptr));
  EXPECT_LE(std::abs(now() - real), 5);
  ::unsetenv("QUILMARK_CLOCK");
  clear_fixed_clock();
  EXPECT_LE(std::abs(now() - real), 5);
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
  EXPECT_GT(free_memory(), 0u);
  ::setenv("QUILMARK_FREE_MEMORY", "123456", 1);
  EXPECT_EQ(free_memory(), 123456u);
  ::setenv("QUILMARK_FREE_MEMORY", "99999999999", 1);
  EXPECT_EQ(free_memory(), 4294967295u);
  set_fixed_free_memory(7);
  EXPECT_EQ(free_memory(), 7u);
  clear_fixed_free_memory();
  ::unsetenv("QUILMARK_FREE_MEMORY");
}

TEST(Environment, ListsEveryVariable) {
  ::setenv("QM_TEST_VAR", "a=b", 1);
  std::vector<std::string> env = environment();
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

}  // namespace
}  // namespace qm::platform
