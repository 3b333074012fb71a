// The log's lines (plain, with the free-memory figure, cut at 160 characters) and the
// date and time texts of the program clock.
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/system.h"
#include "support/bbs_tree.h"
#include "support/temp_log.h"

namespace qm {
namespace {

// Whether `line` is "[digits] " followed by `text`.
bool has_figure(const std::string& line, const std::string& text) {
  size_t i = 1;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9')
    ++i;
  return line.size() > 1 && line[0] == '[' && i > 1 && line.compare(i, 2, "] ") == 0 &&
         line.substr(i + 2) == text;
}

TEST(LogIt, PlainLinesFigureLinesAndTheCut) {
  TempLog log;
  log_it(0, "Quilmark operating on: %s", "TESTNET");
  log_it(1, "Running under WWIV (Inst=%d).", 3);
  log_it(4, "%s", "any other first argument gives the figure");
  log_it(0, "%s", std::string(200, 'a').c_str());
  log_text(0, "100% ready %s %n");  // a ready text is never read as a format
  current_log()->set_memory_figures(true);
  log_it(0, "with /K");
  current_log()->set_memory_figures(false);
  // A line feed inside a text gets its CR as any other; a NUL ends the text.
  log_text(0, std::string_view("two\nlines\0gone", 14));

  const std::string bytes = log.bytes();
  EXPECT_EQ(bytes.substr(0, 32), "Quilmark operating on: TESTNET\r\n");
  EXPECT_EQ(bytes.substr(bytes.size() - 12), "two\r\nlines\r\n");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_TRUE(has_figure(lines[1], "Running under WWIV (Inst=3).")) << lines[1];
  EXPECT_TRUE(has_figure(lines[2], "any other first argument gives the figure")) << lines[2];
  EXPECT_EQ(lines[3], std::string(160, 'a'));
  EXPECT_EQ(lines[4], "100% ready %s %n");
  EXPECT_TRUE(has_figure(lines[5], "with /K")) << lines[5];
}

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override { platform::clear_fixed_clock(); }
};

TEST_F(ClockTest, DateTimesAndDay) {
  const struct {
    int64_t when;
    const char* date;
    const char* times;
    int day, month;
  } cases[] = {
      {testing::utc_seconds(1995, 3, 14, 21, 7, 5), "03/14/95", "21:07:05", 14, 3},
      {testing::utc_seconds(2000, 1, 5, 9, 5, 0), "01/05/00", "09:05:00", 5, 1},
      {testing::utc_seconds(2026, 12, 20, 12, 0, 0), "12/20/26", "12:00:00", 20, 12},
      {testing::utc_seconds(1999, 12, 31, 0, 0, 9), "12/31/99", "00:00:09", 31, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    platform::set_fixed_clock(c.when);
    EXPECT_EQ(date(), c.date);
    EXPECT_EQ(times(), c.times);
    EXPECT_EQ(get_day(0), c.day);
    EXPECT_EQ(get_day(1), c.month);
  }
}

}  // namespace
}  // namespace qm
