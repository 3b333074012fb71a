// The header block with and without the sysop's files and the ping date, and the footer.
#include "listing/header_footer.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstring>
#include <string>

#include "listing/listing_fixture.h"

namespace qm {
namespace {

// Checks the bytes that header() and footer() append to SUBS_.LST, in the order a list gets them:
// title lines, HEADER1.TXT, flags bar, legend, HEADER2.TXT, and the footer after them. Each test
// first sets up the files it needs, then calls the functions and compares the result. Expected
// text is mostly written with bare line feeds and passed through dos(), which gives the CR LF of
// the list.
const char kLegend[] =
    " A -  ASK..contact the host, certain restrictions may apply.\n"
    " R -  Means that the sub is Auto-Requestable ( > NET29.EXE).\n"
    " N -  Means the sub is set by the host for NETWORK VALIDATION\n"
    " G -  Means the sub is GATED from/to another network.\n"
    " T -  Means this sub does NOT allow TAGLINES\n";

class HeaderFooterTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    run_.config.sysop_name = "Test Sysop";
  }
  // The ASSERT leaves only this helper when it fails, not the test that called it, so a failed
  // call shows up as a failure here and the test runs on.
  void set_mtime(const std::string& name, int64_t seconds) const {
    struct utimbuf t = {static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    ASSERT_EQ(utime(path(name).c_str(), &t), 0);
  }
  static std::string flags_bar() {
    return " " + std::string(33, '\xC4') + "\xB6 Flags \xC7" + std::string(33, '\xC4') + "\n";
  }
};

// Without SUB_.INF the date line has no Ping part. It is then 30 characters long and centred in
// 78, which gives the 24 spaces; with the ping it has 46 and gets 16.
TEST_F(HeaderFooterTest, PlainHeaderWithoutPingOrSysopFiles) {
  std::string why;
  EXPECT_TRUE(header(run_.io, run_.config, &lists_, &why));
  EXPECT_TRUE(footer(run_.io, run_.config, &lists_, &why));
  EXPECT_EQ(read("SUBS_.LST"),
            dos(std::string(26, ' ') + "TESTNET Official SUBS.LST\n" + std::string(24, ' ') +
                "Dated: 05/14/95  Version: 4.40\n" + std::string(25, ' ') +
                "Compiled by Test Sysop #1 @1\n\n" + flags_bar() + kLegend + "\n"));
}

// Every byte is kept but for the line ends, which become the list's CR LF, and a UTF-8
// byte-order mark, which is no text.
TEST_F(HeaderFooterTest, SysopFilesAreCopiedWithTheListsLineEnds) {
  write("SUB_.INF", "x");
  // The ping date comes from the file's modification time; its content does not matter. The value
  // is noon UTC, so the day stays the same in time zones less than twelve hours away.
  set_mtime("SUB_.INF", 791812800);  // 3 February 1995
  write("HEADER1.TXT",
        "\xEF\xBB\xBF"
        "Bare LF\nno final break");
  write("HEADER2.TXT", "Second\r\n");
  // A mark in the middle of the text is kept, as is the Ctrl-Z, and a CR that is not directly
  // before a line feed stays a lone CR.
  write("FOOTER.TXT", "\nBye\n\r\r\n\x1a\xEF\xBB\xBF\n");
  std::string why;
  EXPECT_TRUE(header(run_.io, run_.config, &lists_, &why));
  EXPECT_TRUE(footer(run_.io, run_.config, &lists_, &why));
  // HEADER1.TXT ends without a line break and none is added, so the flags bar follows on the same
  // line.
  EXPECT_EQ(read("SUBS_.LST"),
            dos(std::string(26, ' ') + "TESTNET Official SUBS.LST\n" + std::string(16, ' ') +
                "Dated: 05/14/95  Ping: 02/03/95  Version: 4.40\n" + std::string(25, ' ') +
                "Compiled by Test Sysop #1 @1\n\n") +
                "Bare LF\r\nno final break" + dos(flags_bar() + kLegend) + "Second\r\n\r\n" +
                "\r\nBye\r\n\r\r\n\x1a\xEF\xBB\xBF\r\n");
  auto lines = log_lines();
  EXPECT_EQ(lines, (std::vector<std::string>{"Using user defined HEADER1.TXT for headers.",
                                             "Using user defined HEADER2.TXT for headers.",
                                             "Using user defined FOOTER.TXT for footers."}));
}

TEST_F(HeaderFooterTest, PingYearHasTwoDigits) {
  write("SUB_.INF", "x");
  set_mtime("SUB_.INF", 981201600);  // 3 February 2001
  std::string why;
  EXPECT_TRUE(header(run_.io, run_.config, &lists_, &why));
  const std::string list = read("SUBS_.LST");
  const std::string line =
      std::string(16, ' ') + "Dated: 05/14/95  Ping: 02/03/01  Version: 4.40\r\n";
  // The line end in front ties the match to the start of a line, so extra leading spaces would not
  // pass.
  EXPECT_NE(list.find("\r\n" + line), std::string::npos) << list;
}

}  // namespace
}  // namespace qm
