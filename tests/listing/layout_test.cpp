// Centring, fill runs and title bars.
#include "listing/layout.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

// Checks the three line-building helpers against tables of input and exact output, including texts
// too long for the line. rep() builds the expected fill runs; center() returns a new string, while
// append_rule() and title() write into the one they are given.
std::string rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

// The left margin is half of what is missing to 78 columns, rounded down: 49 characters give 29 /
// 2 = 14. Colour codes do not count, and text of 78 or more gets no margin.
TEST(LayoutTest, Center) {
  const std::string warning = "= Wrong CATEG.NET file OR BAD //BOARDEDIT info =";
  const std::string coloured =
      "\x03"
      "2" +
      std::string(48, 'x');  // 50 bytes, 48 shown
  const std::string x49(49, 'x'), x78(78, 'x'), x80(80, 'x');
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", std::string(39, ' ')},
      {warning, std::string(15, ' ') + warning},
      {x49, std::string(14, ' ') + x49},
      {coloured, std::string(15, ' ') + coloured},
      {x78, x78},
      {x80, x80},
  };
  for (const auto& c : cases)
    EXPECT_EQ(center(c.in), c.out) << c.in;
}

// The run has one fill fewer than max, so 4 gives three. The text already in the string is not
// counted, and a max of 1 or less adds no fill.
TEST(LayoutTest, Lline) {
  struct Case {
    int max;
    std::string fill, start;
    int cr;
    std::string out;
  } cases[] = {
      {78, "=", "", 0, std::string(77, '=')},
      {1, "=", "ab", 1, "ab\n"},
      {0, "=", "", 1, "\n"},
      {-5, "=", "", 0, ""},
      {4, "\xCD", " [7] ", 1, " [7] \xCD\xCD\xCD\n"},
  };
  for (const auto& c : cases) {
    std::string s = c.start;
    append_rule(c.max, c.fill, c.cr, &s);
    EXPECT_EQ(s, c.out) << c.max;
  }
}

TEST(LayoutTest, Title) {
  const std::string begin = "[ Begin Analyzing of SUBS/VSUBS.INF ]";
  const std::string done = "[ Completed Analyzing of SUBS/VSUBS.INF ]";
  const std::string t20(20, 'T'), t76(76, 'T'), t81(81, 'T'), t84(84, 'T');
  struct Case {
    std::string fill, text;
    int cr;
    std::string out;
  } cases[] = {
      {"-", begin, 0, " " + rep("-", 19) + begin + rep("-", 19)},
      {"-", done, 1, " " + rep("-", 17) + done + rep("-", 17) + "\n"},
      {"\xC4", t20, 0, " " + rep("\xC4", 27) + t20 + rep("\xC4", 28)},
      {"-", t76, 0, " " + t76},
      {"-", t81, 0, " " + t81},
      {"-", t84, 0, " -" + t84 + "--"},
      {"-", "", 0, " " + rep("-", 37) + rep("-", 38)},
  };
  for (const auto& c : cases) {
    // The old text must vanish: title() replaces the string, where append_rule() adds to it.
    std::string s = "old text";
    title(c.fill, c.text, c.cr, &s);
    EXPECT_EQ(s, c.out) << c.text;
  }
  std::string bar;
  title("-", begin, 0, &bar);
  EXPECT_EQ(bar.size(), 76u);
}

}  // namespace
}  // namespace qm
