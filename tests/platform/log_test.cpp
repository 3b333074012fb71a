// The log's lines (plain, with the free-memory figure, cut at 160 characters) and the
// date and time texts of its lines.
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/system.h"
#include "support/bbs_tree.h"
#include "support/temp_tree.h"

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

TEST(Log, PlainLinesFigureLinesAndTheCut) {
  TempTree tree;
  platform::System system;
  Log log(system);
  std::string error;
  ASSERT_TRUE(log.open(tree.disk(), &error)) << error;
  log.line("Quilmark operating on: %s", "TESTNET");
  log.line(Log::Memory::kShown, "Running under WWIV (Inst=%d).", 3);
  log.write(Log::Memory::kShown, "a ready text with the figure");
  log.line("%s", std::string(200, 'a').c_str());
  log.text("100% ready %s %n");  // a ready text is never read as a format
  log.set_memory_figures(true);
  log.line("with /K");
  log.set_memory_figures(false);
  // A line feed inside a text gets its CR as any other; a NUL ends the text.
  log.text(std::string_view("two\nlines\0gone", 14));
  log.close();
  log.text("after the close: nowhere");

  const std::string bytes = tree.log_bytes();
  EXPECT_EQ(bytes.substr(0, 32), "Quilmark operating on: TESTNET\r\n");
  EXPECT_EQ(bytes.substr(bytes.size() - 12), "two\r\nlines\r\n");
  const auto lines = tree.log_lines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_TRUE(has_figure(lines[1], "Running under WWIV (Inst=3).")) << lines[1];
  EXPECT_TRUE(has_figure(lines[2], "a ready text with the figure")) << lines[2];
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
    platform::System system;
    system.set_fixed_clock(c.when);
    const platform::DateTime now = system.local_now();
    EXPECT_EQ(date_text(now), c.date);
    EXPECT_EQ(time_text(now), c.times);
    EXPECT_EQ(now.day, c.day);
    EXPECT_EQ(now.month, c.month);
  }
}

}  // namespace
}  // namespace qm
