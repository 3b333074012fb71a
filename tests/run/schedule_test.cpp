// The update decision of /D and /A on a table of dates: today's date from a fixed
// clock, the file dates set on SUBS.LST, QUILMARK.LOG and SUB_.INF.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system.h"
#include "run/schedule.h"
#include "support/temp_tree.h"
#include "support/test_run.h"

namespace qm {
namespace {

// The first test gives each row a directory of its own, stamps the files with the row's dates,
// fixes the clock and calls decide_schedule; the returned Schedule, the Options it may change and
// the log are then compared. A Date left at its zeros means that the file is not made at all. The
// second test fills Options and Schedule by hand, so error_ssm_today needs neither files nor a
// clock.
struct Date {
  int y = 0, m = 0, d = 0;  // all 0: no such file
  bool none() const { return y == 0; }
};

// Noon UTC of a date.
int64_t noon(Date date) {
  // Zeroed so that minutes, seconds and the fields not set below are 0. timegm reads the result as
  // UTC whatever TZ says.
  struct tm tm = {};
  // struct tm counts years from 1900 and months from 0: June 2025 is 125 and 5.
  tm.tm_year = date.y - 1900;
  tm.tm_mon = date.m - 1;
  tm.tm_mday = date.d;
  tm.tm_hour = 12;
  return static_cast<int64_t>(timegm(&tm));
}

// A file that exists keeps its contents and only gets new times; a missing one is made with a
// single byte. Its directory must exist already, as ofstream makes none. ASSERT_EQ needs the
// function to return void.
void file_dated(const std::string& path, Date date) {
  if (date.none()) return;
  if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary) << "x";
  struct timespec times[2];
  // Entry 0 is the time of last access, entry 1 that of last modification; both get the same noon.
  times[0].tv_sec = static_cast<time_t>(noon(date));
  times[0].tv_nsec = 0;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Local time is made UTC so that noon falls on the date written in the table: thirteen hours east
// of UTC it would already be the next day.
class ScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// An /A update is due once the list's age reaches the switch's number; otherwise the rest is
// logged, as 7 - 4 = 3 days. Under /D an update made today is not repeated, but one on the same
// day of an earlier month or year does not count. With both switches either can match: on the 3rd,
// a list 14 days old is enough.
TEST_F(ScheduleTest, DecisionOnATableOfDates) {
  const Date none;
  struct Case {
    const char* what;
    // Day 0, automode -1 and send -2 stand for a switch not given.
    int16_t day, automode, send;
    Date today, list, log, last_update;
    Update update;
    // Days from the date of SUBS.LST to that of the log: 28 February to 2 March 2023 is 2.
    int slst;
    const char* log_line;  // nullptr: nothing logged
  } cases[] = {
      // clang-format off
      {"/D:15 on the 14th", 15, -1, -2, {2025, 6, 14}, none, none, none,
       Update::kNotDue, 0, "AutoUpdate Mode: Day not matched (14<>15)."},
      {"/D:15, SUB_.INF of the 10th", 15, -1, -2, {2025, 6, 15}, none, none, {2025, 6, 10},
       Update::kDue, 0, "AutoUpdate Mode: Day matched."},
      {"/D:15 on the 15th, no SUB_.INF", 15, -1, -2, {2025, 6, 15}, none, none, none,
       Update::kDue, 0, "AutoUpdate Mode: Day matched."},
      {"/D:15, updated today", 15, -1, -2, {2025, 6, 15}, none, none, {2025, 6, 15},
       Update::kMadeToday, 0, "AutoUpdate Mode: Day not matched (same day)."},
      {"/D:15, updated a year ago", 15, -1, -2, {2025, 6, 15}, none, none, {2024, 6, 15},
       Update::kDue, 0, "AutoUpdate Mode: Day matched."},
      {"/D:15, updated last month", 15, -1, -2, {2025, 6, 15}, none, none, {2025, 5, 15},
       Update::kDue, 0, "AutoUpdate Mode: Day matched."},
      {"/A:7, list 4 days old", 0, 7, -2, {2025, 6, 14}, {2025, 6, 10}, {2025, 6, 14}, none,
       Update::kNotDue, 4, "AutoUpdate Mode: 3 days to match."},
      {"/A:7, list 7 days old", 0, 7, -2, {2025, 6, 14}, {2025, 6, 7}, {2025, 6, 14}, none,
       Update::kDue, 7, "AutoUpdate Mode: Dates matched."},
      {"/A:7, a day after", 0, 7, -2, {2025, 6, 14}, {2025, 6, 13}, {2025, 6, 14}, {2025, 6, 13},
       Update::kNotDue, 1, "AutoUpdate Mode: 6 days to match."},
      {"/A:7, 28 February to 2 March", 0, 7, -2, {2023, 3, 2}, {2023, 2, 28}, {2023, 3, 2}, none,
       Update::kNotDue, 2, "AutoUpdate Mode: 5 days to match."},
      {"/A:3 over a year end", 0, 3, -2, {2026, 1, 2}, {2025, 12, 30}, {2026, 1, 2}, none,
       Update::kDue, 3, "AutoUpdate Mode: Dates matched."},
      // The age runs to the log's date, not to today's.
      {"/A:3, log older than today", 0, 3, -2, {2025, 6, 20}, {2025, 6, 10}, {2025, 6, 12}, none,
       Update::kNotDue, 2, "AutoUpdate Mode: 1 days to match."},
      {"/A:0 looks at no dates", 0, 0, -2, {2025, 6, 14}, {2025, 6, 1}, {2025, 6, 14}, none,
       Update::kDue, 0, "AutoUpdate Mode: Dates matched."},
      {"/A:7 without SUBS.LST", 0, 7, -2, {2025, 6, 14}, none, {2025, 6, 14}, none,
       Update::kDue, 0, "AutoUpdate Mode: Dates matched."},
      {"/D:15 and /A:7, matched by age", 15, 7, -2, {2025, 6, 3}, {2025, 5, 20}, {2025, 6, 3}, none,
       Update::kDue, 14, "AutoUpdate Mode: Day matched."},
      {"/SEND with /D:15 on the 15th", 15, -1, -1, {2025, 6, 15}, none, none, none,
       Update::kNotDue, 0, nullptr},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    TestRun run(tree.disk());
    std::string error;
    ASSERT_TRUE(run.log.open(run.io.fs, &error)) << error;
    std::filesystem::create_directory("NET");
    Config config;
    config.net_dir = "NET/";
    Options options;
    options.update_day = c.day;
    options.update_age = c.automode;
    // Here 10 and below 4 are neither the start values nor what an update day sets, so a change by
    // decide_schedule shows.
    options.ssm_day = 10;
    options.ssm_mask = 4;
    options.send = c.send;
    options.usage_notice = 0;
    file_dated("NET/SUBS.LST", c.list);
    file_dated("QUILMARK.LOG", c.log);
    file_dated("NET/SUB_.INF", c.last_update);
    run.system.set_fixed_clock(noon(c.today));

    const Schedule schedule = decide_schedule(run.io, config, &options);

    EXPECT_EQ(schedule.update, c.update);
    EXPECT_EQ(schedule.list_age, c.slst);
    // With /SEND no decision is made, and today stays 0.
    EXPECT_EQ(schedule.today, c.log_line != nullptr ? c.today.d : 0);
    const bool update = c.update == Update::kDue;
    // A due update overrides /SSM and /E: day 0 lets error_ssm_today say yes on any date, and 62
    // is the mask of a plain /E.
    EXPECT_EQ(options.ssm_day, update ? 0 : 10);
    EXPECT_EQ(options.ssm_mask, update ? 62 : 4);
    EXPECT_EQ(options.usage_notice, 0);  // /B holds on an update day too
    std::vector<std::string> want;
    if (c.log_line != nullptr) want.push_back(c.log_line);
    EXPECT_EQ(tree.log_lines(), want);
  }
}

// Under /D the SSM day is compared with today's day, under /A with the list's age: 7 matches an
// age of 7 though today is the 3rd. With neither switch a day other than 0 never matches, even
// where today and the age are both 15.
TEST(ErrorSsmToday, SsmDayWithTheSchedule) {
  struct Day {
    int16_t ssm_day, today, update_day, list_age, update_age;
    bool sends;
  };
  // clang-format off
  const Day days[] = {
      {0, 5, 0, 0, -1, true},      // no /SSM
      {15, 15, 15, 0, -1, true},   // /SSM:15 /D on the 15th
      {15, 14, 15, 0, -1, false},  // /D on another day
      {15, 15, 0, 15, -1, false},  // /SSM without /D or /A: never
      {7, 3, 0, 7, 0, true},       // /A: the list's age is the day
      {7, 3, 0, 7, 3, true},
      {7, 3, 0, 6, 3, false},
  };
  // clang-format on
  for (const Day& d : days) {
    SCOPED_TRACE(testing::Message()
                 << "ssm_day " << d.ssm_day << " today " << d.today << " day " << d.update_day
                 << " list_age " << d.list_age << " age " << d.update_age);
    Options options;
    options.ssm_day = d.ssm_day;
    options.update_day = d.update_day;
    options.update_age = d.update_age;
    Schedule schedule;
    schedule.today = d.today;
    schedule.list_age = d.list_age;
    EXPECT_EQ(error_ssm_today(options, schedule), d.sends);
  }
}

}  // namespace
}  // namespace qm
