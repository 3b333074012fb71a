// The switch parser: every switch form with its defaults, overrides and log lines, the
// command-line text and its limits, and the number reader behind the values.
#include "run/switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "include/options.h"
#include "platform/log.h"
#include "support/temp_tree.h"
#include "support/test_run.h"

namespace qm {

// How a failed comparison shows the options.
std::ostream& operator<<(std::ostream& os, const Options& s) {
  // GoogleTest finds this operator because it stands in the same namespace as Options; without it
  // a mismatch would be printed as raw bytes. The enum fields are cast to int, so they show as
  // numbers.
  return os << "update_age=" << s.update_age << " update_day=" << s.update_day
            << " misc_cat=" << s.misc_cat << " individual=" << s.individual
            << " changes=" << static_cast<int>(s.changes)
            << " headers=" << static_cast<int>(s.headers)
            << " nodelist=" << static_cast<int>(s.nodelist)
            << " kudos=" << static_cast<int>(s.kudos) << " ssm_day=" << s.ssm_day
            << " send=" << s.send << " send_end=" << s.send_end
            << " external_send=" << s.external_send << " usage_notice=" << s.usage_notice
            << " announce=" << s.announce << " censor=" << s.censor
            << " memory_report=" << s.memory_report << " no_host_mail=" << s.no_host_mail
            << " help=" << s.help << " ssm_mask=" << s.ssm_mask << " reject_mask=" << s.reject_mask
            << " log_mask=" << s.log_mask << " net_name='" << s.net_name
            << "' given=" << s.net_name_given << " command_line='" << s.command_line << "'";
}

namespace {

// The switches read as a run reads them, with a log of their own in a fresh directory.
class Parser {
 public:
  // The log must be open before parse() is called, since parse_switches writes its warnings there.
  // EXPECT_TRUE is used because GoogleTest's ASSERT macros cannot stand in a constructor.
  Parser() {
    std::string error;
    EXPECT_TRUE(run_.log.open(run_.io.fs, &error)) << error;
  }
  // The log is shared by all calls on one Parser, so its lines add up. A test that compares the
  // log makes a new Parser for each case.
  Options parse(const std::vector<std::string>& args) { return parse_switches(run_.log, args); }
  std::vector<std::string> lines() const { return tree_.log_lines(); }

 private:
  // Declared before run_, which is built on its disk. Members are destroyed in reverse order, so
  // the run ends before its directory goes.
  TempTree tree_;
  TestRun run_{tree_.disk()};
};

// Logged when the second of the two switches is read; that one wins and the first goes back to its
// start value.
constexpr const char kConflict[] = "The /D and /A switch cannot be used on the same command line.";
// Logged for a /D without a day and for a day outside 1 to 28, where it follows the warning.
constexpr const char kDayDefault[] = "/D:<day> defaults to 1 if not specified.";

// One command line with the options and log lines it must give. A row that names no log lines
// demands an empty log.
struct Case {
  std::vector<std::string> args;
  std::function<void(Options&)> expect;  // changes from the start values
  std::vector<std::string> log = {};
};

// Each row's function changes a fresh Options, and the whole of it is compared, so a switch that
// touches another field fails. The order of arguments matters: /SSM and /SEND are also read as the
// letter S, so /S before /SSM:5 loses its kudos setting while /S after it keeps both. /A:-1 sets
// the start value, so a /D after it is no conflict. An /SSM day above 28 becomes 28, whereas such
// a /D day becomes 1.
TEST(ParseSwitches, EveryFormSetsItsValueAndNothingElse) {
  const std::vector<Case> cases = {
      {{}, [](Options&) {}},
      {{"/d:15"}, [](Options& s) { s.update_day = 15; }},
      {{"/D:31"},
       [](Options& s) { s.update_day = 1; },
       {"Warning: /D:31 is no day from 1 to 28: it reads as day 1.", kDayDefault}},
      {{"/D:0"},
       [](Options& s) { s.update_day = 1; },
       {"Warning: /D:0 is no day from 1 to 28: it reads as day 1.", kDayDefault}},
      {{"/D:x"},
       [](Options& s) { s.update_day = 1; },
       {"Warning: /D:x is no day from 1 to 28: it reads as day 1.", kDayDefault}},
      {{"/D"}, [](Options& s) { s.update_day = 1; }, {kDayDefault}},
      {{"/D:28"}, [](Options& s) { s.update_day = 28; }},
      {{"/A:7", "/D:3"}, [](Options& s) { s.update_day = 3; }, {kConflict}},
      {{"/D:3", "/A:7"}, [](Options& s) { s.update_age = 7; }, {kConflict}},
      {{"/A:-1", "/D:3"}, [](Options& s) { s.update_day = 3; }},
      {{"/A"}, [](Options& s) { s.update_age = 0; }},
      {{"/A:"}, [](Options& s) { s.update_age = 0; }},
      {{"/C"}, [](Options& s) { s.misc_cat = 0; }},
      {{"/C:5"}, [](Options& s) { s.misc_cat = 5; }},
      {{"/E"}, [](Options& s) { s.ssm_mask = 62; }},
      {{"/E:0"}, [](Options& s) { s.ssm_mask = 62; }},
      {{"/E:40"}, [](Options& s) { s.ssm_mask = 40; }},
      {{"/E:-1"}, [](Options& s) { s.ssm_mask = -1; }},  // 16 bits sign-extended
      {{"/O"}, [](Options& s) { s.reject_mask = 63; }},
      {{"/O:8"}, [](Options& s) { s.reject_mask = 8; }},
      {{"/R"}, [](Options& s) { s.log_mask = 63; }},
      {{"/I"}, [](Options& s) { s.individual = 1; }},
      {{"/I:3"}, [](Options& s) { s.individual = 3; }},
      {{"/I+"}, [](Options& s) { s.individual = -1; }},
      {{"/I-"}, [](Options& s) { s.individual = 1; }},
      {{"/G"}, [](Options& s) { s.changes = ChangeSections::kNeither; }},
      {{"/G+"}, [](Options& s) { s.changes = ChangeSections::kDeletedOnly; }},
      {{"/G-"}, [](Options& s) { s.changes = ChangeSections::kAddedOnly; }},
      {{"/Gx"}, [](Options& s) { s.changes = ChangeSections::kNeither; }},
      {{"/H"}, [](Options& s) { s.headers = ReportParts::kNone; }},
      {{"/H+"}, [](Options& s) { s.headers = ReportParts::kHosting; }},
      {{"/H-"}, [](Options& s) { s.headers = ReportParts::kNotHosting; }},
      {{"/L"}, [](Options& s) { s.nodelist = NodeList::kWrite; }},
      {{"/L+"}, [](Options& s) { s.nodelist = NodeList::kWrite; }},
      {{"/L-"}, [](Options& s) { s.nodelist = NodeList::kWriteAndStop; }},
      {{"/L-", "/Lx"}, [](Options& s) { s.nodelist = NodeList::kWriteAndStop; }},
      {{"/S"}, [](Options& s) { s.kudos = Kudos::kEveryRun; }},
      {{"/S+"}, [](Options& s) { s.kudos = Kudos::kEveryRun; }},
      {{"/S-"}, [](Options& s) { s.kudos = Kudos::kUpdateRuns; }},
      {{"/S", "/SSM:5"}, [](Options& s) { s.ssm_day = 5; }},
      {{"/SSM:5", "/S"}, [](Options& s) { s.ssm_day = 5, s.kudos = Kudos::kEveryRun; }},
      {{"/SSM"}, [](Options& s) { s.ssm_day = 1; }},
      {{"/ssm:12"}, [](Options& s) { s.ssm_day = 12; }},
      {{"/SSM:40"}, [](Options& s) { s.ssm_day = 28; }},
      {{"/SSM:0"}, [](Options& s) { s.ssm_day = 0; }},
      {{"/SEND"}, [](Options& s) { s.send = kSendAll; }},
      {{"/send:0"}, [](Options& s) { s.send = 0; }},
      {{"/SEND:3"}, [](Options& s) { s.send = 3; }},
      {{"/SEND:2-5"}, [](Options& s) { s.send = 2, s.send_end = 5; }},
      {{"/SEND:-5"}, [](Options& s) { s.send = 0, s.send_end = 5; }},
      {{"/S-", "/SEND"}, [](Options& s) { s.send = kSendAll; }},  // /SEND is also the letter S
      {{"/Send"}, [](Options&) {}},
      {{"/N:WWIVnet"}, [](Options& s) { s.net_name = "WWIVnet", s.net_name_given = true; }},
      {{"/n"}, [](Options& s) { s.external_send = true; }},
      {{"/N:WWIVnet", "/N"},
       [](Options& s) { s.net_name = "WWIVnet", s.net_name_given = true, s.external_send = true; }},
      {{"/N:"}, [](Options&) {}},
      {{"/N:" + std::string(30, 'x')},
       [](Options& s) { s.net_name = std::string(24, 'x'), s.net_name_given = true; }},
      {{"/B", "/U", "/K", "/M", "/V"},
       [](Options& s) {
         // Two fields go off and three go on. /VERSION in the next row sets censor just as /V
         // does, because only the letter counts there.
         s.usage_notice = false, s.announce = false, s.memory_report = true, s.no_host_mail = true,
         s.censor = true;
       }},
      {{"/N:X", "/VERSION"},
       [](Options& s) { s.net_name = "X", s.net_name_given = true, s.censor = true; }},
      {{"/D:3", "/A:7", "/Q"},
       [](Options& s) { s.update_age = 7, s.help = true; },
       {kConflict, "Warning: /Q is no switch: it shows the help screen."}},
      {{"/?"}, [](Options& s) { s.help = true; }},
      {{"--help"}, [](Options& s) { s.help = true; }},
      {{"/N:X", "--help"}, [](Options& s) { s.net_name = "X", s.net_name_given = true; }},
      {{"/z"},
       [](Options& s) { s.help = true; },
       {"Warning: /z is no switch: it shows the help screen."}},
      {{"-A:7", "A:7", "/", "/1", "/:A"},
       [](Options&) {},
       {"Warning: -A:7 is ignored: switches start with /."}},
  };
  for (const Case& c : cases) {
    // Each argument is followed by a blank, the last one too. That is also how command_line is
    // built, so the same text serves as the trace and as the expected value.
    std::string shown;
    for (const std::string& a : c.args)
      shown += a + " ";
    SCOPED_TRACE("args: " + shown);
    Parser log;
    const Options got = log.parse(c.args);
    Options want;
    c.expect(want);
    want.command_line = shown;
    EXPECT_EQ(got, want);
    // The whole log is compared, in order: a line too many fails as well.
    EXPECT_EQ(log.lines(), c.log);
  }

  // 29, the first day that not every month has, is day 1 too; other lines (a warning)
  // may come with it.
  Parser log;
  // The options are compared in full, but the log is only searched for the one line.
  Options want;
  want.update_day = 1;
  want.command_line = "/D:29 ";
  EXPECT_EQ(log.parse({"/D:29"}), want);
  const std::vector<std::string> lines = log.lines();
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), kDayDefault) != lines.end())
      << ::testing::PrintToString(lines);
}

// A mistyped switch keeps the reading batch files rely on and gets one warning line.
TEST(ParseSwitches, WarnsOfMistypedSwitchesAndReadsThemAsEver) {
  // The warnings do not change how a switch is read; they tell the reading. /E:4o gives 4, its
  // leading digit, and /SEND:1-x gives 1-0, as each end of a range is read by itself. /O: 8 and
  // /R:+1 pass without a warning, since a blank or a sign may come before the digits.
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
      {{"--help", "--version", "--screen", "--no-screen", "--quiet", "--accept-drop",
        "--dry-run=x"},
       {}},
      // A value that is no number reads as its leading digits, or 0: /A:l is every night.
      {{"/A:x", "/A:l", "/E:4o", "/C:x", "/I:two", "/O: 8", "/R:+1"},
       {"/A:x has no number after its colon: it reads as /A:0.",
        "/A:l has no number after its colon: it reads as /A:0.",
        "/E:4o has no number after its colon: it reads as /E:4.",
        "/C:x has no number after its colon: it reads as /C:0.",
        "/I:two has no number after its colon: it reads as /I:0."}},
      {{"/SSM:x", "/SEND:x", "/SEND:1-x", "/SEND:y-2", "/SEND:-5", "/SEND:2-5"},
       {"/SSM:x has no number after its colon: it reads as /SSM:0.",
        "/SEND:x has no number after its colon: it reads as /SEND:0.",
        "/SEND:1-x has no number after its colon: it reads as /SEND:1-0.",
        "/SEND:y-2 has no number after its colon: it reads as /SEND:0-2."}},
      {{"/D:29", "/D:31", "/D:0", "/D:-3", "/D", "/D:", "/D:28"},
       {"/D:29 is no day from 1 to 28: it reads as day 1.",
        "/D:31 is no day from 1 to 28: it reads as day 1.",
        "/D:0 is no day from 1 to 28: it reads as day 1.",
        "/D:-3 is no day from 1 to 28: it reads as day 1."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Parser log;
    log.parse(c.args);
    std::vector<std::string> want;
    for (const std::string& w : c.warnings)
      want.push_back("Warning: " + w);
    // Only warnings are kept, because a row may log other lines too: /D:29 also brings the line
    // about the default day. Searching backwards from position 0 can match only at the start of
    // the line.
    std::vector<std::string> got;
    for (const std::string& line : log.lines())
      if (line.rfind("Warning: ", 0) == 0) got.push_back(line);
    EXPECT_EQ(got, want);
  }

  // The readings stay: /A7 is /A (every run), /D15 is day 5.
  Parser log;
  // Both readings fit a value taken from the fourth character on, where the first digit stands in
  // the form with a colon: nothing is left of /A7, which gives 0, and a 5 is left of /D15.
  EXPECT_EQ(log.parse({"/A7"}).update_age, 0);
  const Options d = log.parse({"/D15", "--screen", "--quiet", "--no-screen"});
  EXPECT_EQ(d.update_day, 5);
  EXPECT_EQ(d.command_line, "/D15 ");  // how the run is shown is not logged
}

// A dry run mistyped would run for real, and a long option mistyped would mean something
// else: either refuses the whole run, naming the argument and the right spelling.
TEST(ParseSwitches, RefusesUnknownLongOptionsAndMistypedDryRuns) {
  // A mistyped dry run is recognised in any case, with an underscore for the hyphen and with /, -
  // or -- in front, and its =out is carried over into the suggested spelling. Without a leading
  // mark, or cut short as /dry, it passes. The first argument at fault is the one named: /Dry_Run,
  // not --bogus. --export without a directory counts as unknown.
  const struct {
    std::vector<std::string> args;
    std::string refused;
  } cases[] = {
      {{"/N:X", "/D:1", "--dry-run", "--dry-run=preview", "--screen", "--quiet", "--accept-drop",
        "--export=web"},
       ""},
      {{"-A:7", "-", "dry-run", "/D:1", "/dry"}, ""},
      {{"/N:X", "--dryrun"}, "--dryrun is not the dry run: nothing was run; write --dry-run"},
      {{"/dry-run"}, "/dry-run is not the dry run: nothing was run; write --dry-run"},
      {{"-dry-run=out"}, "-dry-run=out is not the dry run: nothing was run; write --dry-run=out"},
      {{"--dry_run"}, "--dry_run is not the dry run: nothing was run; write --dry-run"},
      {{"--DRY-RUN"}, "--DRY-RUN is not the dry run: nothing was run; write --dry-run"},
      {{"/Dry_Run", "--bogus"}, "/Dry_Run is not the dry run: nothing was run; write --dry-run"},
      {{"--verbose"},
       "unknown option --verbose: nothing was run; the long options are --help, --version, "
       "--screen, --no-screen, --quiet, --dry-run[=DIR], --export=DIR and --accept-drop"},
      {{"--export"},
       "unknown option --export: nothing was run; the long options are --help, --version, "
       "--screen, --no-screen, --quiet, --dry-run[=DIR], --export=DIR and --accept-drop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // refused_option gets the arguments alone, so it can be asked before any log is open.
    EXPECT_EQ(refused_option(c.args), c.refused);
  }
  Parser log;
  // The flag is set, yet the argument stays out of command_line, as --quiet and --screen do.
  EXPECT_TRUE(log.parse({"/N:X", "--accept-drop"}).accept_drop);
  EXPECT_EQ(log.parse({"/N:X", "--accept-drop"}).command_line, "/N:X ");
}

TEST(ChooseOutputMode, QuietWinsThenTheLastScreenSwitchThenTheTerminal) {
  // The rows set the switches against the terminal flag to show which one wins: --screen gives the
  // screen without a terminal, and --quiet holds whether it comes before or after --screen. Only
  // the exact spelling counts, so with --quiet=yes, -quiet and /quiet the terminal still decides.
  const struct {
    std::vector<std::string> args;
    bool terminal;
    OutputMode mode;
  } cases[] = {
      {{"/N:NET"}, true, OutputMode::kScreen},
      {{"/N:NET"}, false, OutputMode::kPlain},
      {{"--screen", "/N:NET"}, false, OutputMode::kScreen},
      {{"--screen", "--no-screen"}, true, OutputMode::kPlain},
      {{"--no-screen", "--screen"}, false, OutputMode::kScreen},
      {{"--screen", "--quiet"}, true, OutputMode::kQuiet},
      {{"--quiet", "--screen"}, true, OutputMode::kQuiet},
      {{"--quiet=yes", "-quiet", "/quiet"}, true, OutputMode::kScreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(choose_output_mode(c.args, c.terminal), c.mode);
  }
}

TEST(ParseSwitches, CutsLongArgumentsAndTheCommandLine) {
  Parser log;
  // Only the first 99 characters of an argument count: the /SSM here is the 100th on.
  const std::string long_arg = std::string(96, 'x') + "/S" + "SSM:9";
  const Options o = log.parse({"/N:NET", long_arg, "/V"});
  EXPECT_EQ(o.ssm_day, 0);
  EXPECT_TRUE(o.censor);  // later arguments are still parsed
  // The text is cut at 80 characters: 7 for the first argument with its blank, then 73 of the long
  // one. /V no longer fits, though it was parsed.
  EXPECT_EQ(o.command_line, ("/N:NET " + long_arg).substr(0, 80));

  // Thirty times three characters would be 90; the cut at 80 leaves 26 whole switches and a last
  // /R without its blank.
  const std::string many = log.parse(std::vector<std::string>(30, "/R")).command_line;
  EXPECT_EQ(many.size(), 80u);
  EXPECT_EQ(many.substr(0, 6), "/R /R ");
}

TEST(ReadNumber, ReadsLikeTheProgramEverywhere) {
  // Blanks and tabs are skipped, then one sign is taken, then digits up to the first other
  // character; in "- 3" the blank after the sign ends the number at once. The result keeps the low
  // 16 bits as a signed value: 70000 - 65536 is 4464, and 32768 turns into -32768. Thus /E:-1 can
  // set a mask of -1, with all its bits on.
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
