// The switch parser: every switch form with its defaults, overrides and log lines, the
// command-line text and its limits, and the number reader behind the values.
#include "run/switches.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "include/globals.h"
#include "run/log.h"
#include "support/temp_log.h"

namespace qm {
namespace {

// Everything the parser may set, so each case checks that nothing else moved.
struct Settings {
  int automode = -1, day = 0, misc_cat = -1, individual = 0, changes = 0, headers = 3;
  int nodelist = 0, all_ssm_always = 0, ssm_day = 0, send = -2, send_end = 0;
  int extrn_netup = 0, nc_ssm = 1, ssmup = 1, censor = 0, mem_chk = 0, nmmail = 0, help = 0;
  int32_t error_ssm = 0, reject = 0, error_to_log = 0;
  std::string net_name;
  bool net_name_given = false;
  bool operator==(const Settings&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Settings& s) {
  return os << "automode=" << s.automode << " day=" << s.day << " misc_cat=" << s.misc_cat
            << " individual=" << s.individual << " changes=" << s.changes
            << " headers=" << s.headers << " nodelist=" << s.nodelist
            << " all_ssm_always=" << s.all_ssm_always << " ssm_day=" << s.ssm_day
            << " send=" << s.send << " send_end=" << s.send_end << " extrn_netup=" << s.extrn_netup
            << " nc_ssm=" << s.nc_ssm << " ssmup=" << s.ssmup << " censor=" << s.censor
            << " mem_chk=" << s.mem_chk << " nmmail=" << s.nmmail << " help=" << s.help
            << " error_ssm=" << s.error_ssm << " reject=" << s.reject
            << " error_to_log=" << s.error_to_log << " net_name='" << s.net_name
            << "' given=" << s.net_name_given;
}

Settings settings_now(const RunValues& rv) {
  Settings s;
  s.automode = automode, s.day = day, s.misc_cat = rv.misc_cat, s.individual = individual;
  s.changes = rv.changes, s.headers = headers, s.nodelist = rv.nodelist;
  s.all_ssm_always = rv.all_ssm_always, s.ssm_day = ssm_day, s.send = rv.send;
  s.send_end = rv.send_end, s.extrn_netup = rv.extrn_netup, s.nc_ssm = rv.nc_ssm;
  s.ssmup = rv.ssmup, s.censor = censor, s.mem_chk = mem_chk, s.nmmail = nmmail;
  s.help = rv.help, s.error_ssm = error_ssm, s.reject = reject, s.error_to_log = error_to_log;
  s.net_name = net_name, s.net_name_given = rv.net_name_given;
  return s;
}

constexpr const char kConflict[] = "The /D and /A switch cannot be used on the same command line.";
constexpr const char kDayDefault[] = "/D:<day> defaults to 1 if not specified.";

struct Case {
  std::vector<std::string> args;
  std::function<void(Settings&)> expect;  // changes from the start values
  std::vector<std::string> log = {};
};

TEST(ParseSwitches, EveryFormSetsItsValueAndNothingElse) {
  const std::vector<Case> cases = {
      {{}, [](Settings&) {}},
      {{"/d:15"}, [](Settings& s) { s.day = 15; }},
      {{"/D:31"}, [](Settings& s) { s.day = 1; }, {kDayDefault}},
      {{"/D:0"}, [](Settings& s) { s.day = 1; }, {kDayDefault}},
      {{"/D:x"}, [](Settings& s) { s.day = 1; }, {kDayDefault}},
      {{"/D"}, [](Settings& s) { s.day = 1; }, {kDayDefault}},
      {{"/D:28"}, [](Settings& s) { s.day = 28; }},
      {{"/A:7", "/D:3"}, [](Settings& s) { s.day = 3; }, {kConflict}},
      {{"/D:3", "/A:7"}, [](Settings& s) { s.automode = 7; }, {kConflict}},
      {{"/A:-1", "/D:3"}, [](Settings& s) { s.day = 3; }},
      {{"/A"}, [](Settings& s) { s.automode = 0; }},
      {{"/A:"}, [](Settings& s) { s.automode = 0; }},
      {{"/C"}, [](Settings& s) { s.misc_cat = 0; }},
      {{"/C:5"}, [](Settings& s) { s.misc_cat = 5; }},
      {{"/E"}, [](Settings& s) { s.error_ssm = 62; }},
      {{"/E:0"}, [](Settings& s) { s.error_ssm = 62; }},
      {{"/E:40"}, [](Settings& s) { s.error_ssm = 40; }},
      {{"/E:-1"}, [](Settings& s) { s.error_ssm = -1; }},  // 16 bits sign-extended
      {{"/O"}, [](Settings& s) { s.reject = 63; }},
      {{"/O:8"}, [](Settings& s) { s.reject = 8; }},
      {{"/R"}, [](Settings& s) { s.error_to_log = 63; }},
      {{"/I"}, [](Settings& s) { s.individual = 1; }},
      {{"/I:3"}, [](Settings& s) { s.individual = 3; }},
      {{"/I+"}, [](Settings& s) { s.individual = -1; }},
      {{"/I-"}, [](Settings& s) { s.individual = 1; }},
      {{"/G"}, [](Settings& s) { s.changes = 1; }},
      {{"/G+"}, [](Settings& s) { s.changes = 2; }},
      {{"/G-"}, [](Settings& s) { s.changes = 3; }},
      {{"/Gx"}, [](Settings& s) { s.changes = 1; }},
      {{"/H"}, [](Settings& s) { s.headers = 0; }},
      {{"/H+"}, [](Settings& s) { s.headers = 1; }},
      {{"/H-"}, [](Settings& s) { s.headers = 2; }},
      {{"/L"}, [](Settings& s) { s.nodelist = 1; }},
      {{"/L+"}, [](Settings& s) { s.nodelist = 1; }},
      {{"/L-"}, [](Settings& s) { s.nodelist = 2; }},
      {{"/L-", "/Lx"}, [](Settings& s) { s.nodelist = 2; }},
      {{"/S"}, [](Settings& s) { s.all_ssm_always = 1; }},
      {{"/S+"}, [](Settings& s) { s.all_ssm_always = 1; }},
      {{"/S-"}, [](Settings& s) { s.all_ssm_always = 2; }},
      {{"/S", "/SSM:5"}, [](Settings& s) { s.ssm_day = 5; }},
      {{"/SSM:5", "/S"}, [](Settings& s) { s.ssm_day = 5, s.all_ssm_always = 1; }},
      {{"/SSM"}, [](Settings& s) { s.ssm_day = 1; }},
      {{"/ssm:12"}, [](Settings& s) { s.ssm_day = 12; }},
      {{"/SSM:40"}, [](Settings& s) { s.ssm_day = 28; }},
      {{"/SSM:0"}, [](Settings& s) { s.ssm_day = 0; }},
      {{"/SEND"}, [](Settings& s) { s.send = -1; }},
      {{"/send:0"}, [](Settings& s) { s.send = 0; }},
      {{"/SEND:3"}, [](Settings& s) { s.send = 3; }},
      {{"/SEND:2-5"}, [](Settings& s) { s.send = 2, s.send_end = 5; }},
      {{"/SEND:-5"}, [](Settings& s) { s.send = 0, s.send_end = 5; }},
      {{"/S-", "/SEND"}, [](Settings& s) { s.send = -1; }},  // /SEND is also the letter S
      {{"/Send"}, [](Settings&) {}},
      {{"/N:WWIVnet"}, [](Settings& s) { s.net_name = "WWIVnet", s.net_name_given = true; }},
      {{"/n"}, [](Settings& s) { s.extrn_netup = 1; }},
      {{"/N:WWIVnet", "/N"},
       [](Settings& s) { s.net_name = "WWIVnet", s.net_name_given = true, s.extrn_netup = 1; }},
      {{"/N:"}, [](Settings&) {}},
      {{"/N:" + std::string(30, 'x')},
       [](Settings& s) { s.net_name = std::string(24, 'x'), s.net_name_given = true; }},
      {{"/B", "/U", "/K", "/M", "/V"},
       [](Settings& s) { s.nc_ssm = 0, s.ssmup = 0, s.mem_chk = 1, s.nmmail = 1, s.censor = 1; }},
      {{"/N:X", "/VERSION"},
       [](Settings& s) { s.net_name = "X", s.net_name_given = true, s.censor = 1; }},
      {{"/D:3", "/A:7", "/Q"},
       [](Settings& s) { s.automode = 7, s.help = 1; },
       {kConflict, "Warning: /Q is no switch: it shows the help screen."}},
      {{"/?"}, [](Settings& s) { s.help = 1; }},
      {{"--help"}, [](Settings& s) { s.help = 1; }},
      {{"/N:X", "--help"}, [](Settings& s) { s.net_name = "X", s.net_name_given = true; }},
      {{"/z"},
       [](Settings& s) { s.help = 1; },
       {"Warning: /z is no switch: it shows the help screen."}},
      {{"-A:7", "A:7", "/", "/1", "/:A"},
       [](Settings&) {},
       {"Warning: -A:7 is ignored: switches start with /."}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args)
      shown += a + " ";
    SCOPED_TRACE("args: " + shown);
    TempLog log;
    RunValues rv;
    std::string cmdline;
    parse_switches(c.args, &rv, &cmdline);
    Settings want;
    c.expect(want);
    EXPECT_EQ(settings_now(rv), want);
    EXPECT_EQ(log.lines(), c.log);
    EXPECT_EQ(cmdline, shown);
  }
}

// A mistyped switch keeps the reading batch files rely on and gets one warning line.
TEST(ParseSwitches, WarnsOfMistypedSwitchesAndReadsThemAsEver) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> warnings;
  } cases[] = {
      {{"/A7"}, {"/A7 has no colon before its number: write /A:7."}},
      {{"/D15", "/e40"},
       {"/D15 has no colon before its number: write /D:15.",
        "/e40 has no colon before its number: write /e:40."}},
      {{"/SSM25", "/send3"},
       {"/SSM25 has no colon before its number: write /SSM:25.",
        "/send3 has no colon before its number: write /send:3."}},
      {{"-A:7", "--verbose", "-"},
       {"-A:7 is ignored: switches start with /.", "--verbose is ignored: switches start with /.",
        "- is ignored: switches start with /."}},
      {{"/W", "/t:3"},
       {"/W is no switch: it shows the help screen.",
        "/t:3 is no switch: it shows the help screen."}},
      {{"/A:7", "/SSM:25", "/SEND:1-3", "/I+", "/S-", "/E", "/?", "/N:RUSH1", "/VERSION", "A7"},
       {}},
      {{"--help", "--version", "--screen", "--no-screen"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TempLog log;
    RunValues rv;
    std::string cmdline;
    parse_switches(c.args, &rv, &cmdline);
    std::vector<std::string> want;
    for (const std::string& w : c.warnings)
      want.push_back("Warning: " + w);
    std::vector<std::string> got;
    for (const std::string& line : log.lines())
      if (line.rfind("Warning: ", 0) == 0) got.push_back(line);
    EXPECT_EQ(got, want);
  }

  // The readings stay: /A7 is /A (every run), /D15 is day 5.
  TempLog log;
  RunValues rv;
  std::string cmdline;
  parse_switches({"/A7"}, &rv, &cmdline);
  EXPECT_EQ(automode, 0);
  parse_switches({"/D15", "--screen", "--no-screen"}, &rv, &cmdline);
  EXPECT_EQ(day, 5);
  EXPECT_EQ(cmdline, "/A7 /D15 ");  // how the run is shown is not logged
}

TEST(ParseSwitches, CutsLongArgumentsAndTheCommandLine) {
  TempLog log;
  RunValues rv;
  std::string cmdline;
  // Only the first 99 characters of an argument count: the /SSM here is the 100th on.
  const std::string long_arg = std::string(96, 'x') + "/S" + "SSM:9";
  parse_switches({"/N:NET", long_arg, "/V"}, &rv, &cmdline);
  EXPECT_EQ(ssm_day, 0);
  EXPECT_EQ(censor, 1);  // later arguments are still parsed
  EXPECT_EQ(cmdline, ("/N:NET " + long_arg).substr(0, 80));

  cmdline.clear();
  std::vector<std::string> many(30, "/R");
  parse_switches(many, &rv, &cmdline);
  EXPECT_EQ(cmdline.size(), 80u);
  EXPECT_EQ(cmdline.substr(0, 6), "/R /R ");
}

TEST(ReadNumber, ReadsLikeTheProgramEverywhere) {
  const struct {
    const char* text;
    int16_t value;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"42", 42},
      {"  \t17x", 17},
      {"-3", -3},
      {"+8", 8},
      {"- 3", 0},
      {"12.Music", 12},
      {"65537", 1},
      {"70000", 4464},
      {"65535", -1},
      {"32768", -32768},
      {"~5", 0},
      // Digit strings far past 64 bits keep their low 16 bits (10^26 and 10^29 are
      // multiples of 65536).
      {"99999999999999999999999999", -1},
      {"-100000000000000000000000000042", -42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_number(c.text), c.value);
  }
}

}  // namespace
}  // namespace qm
