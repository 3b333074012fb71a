// The real program as cron runs it: standard output to a file, so plain lines and a
// closing summary instead of the screen; --quiet, which leaves cron nothing to mail on a
// good night; failures named on standard error; the end of a run on a terminal; the
// usage text and its nightly line; and text files written on other systems (a byte-order
// mark in front) read as their text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNightly = {"/N:RUSHNET", "/A:0", "/R", "/E",
                                           "/O",         "/S",   "/M", "/L"};

void build_sample(BbsTree& t) {
  t.copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs", {{"RushNet", "NET\\", 1}});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The whole list, or with the parameter set a list split into a file per category (/I),
// each file to every node.
class UnattendedUpdate : public ::testing::TestWithParam<bool> {};

TEST_P(UnattendedUpdate, RedirectedUpdateWritesPlainLinesAndASummary) {
  const bool split = GetParam();
  BbsTree t;
  build_sample(t);
  t.full_screen = false;
  std::vector<std::string> args = kNightly;
  if (split) args.push_back("/I");
  RunResult r = t.run(args, {"LANG=C"});
  ASSERT_EQ(r.status, 0) << r.errors;
  // The sample has no category 15, which a split list is warned of.
  EXPECT_EQ(r.errors, split ? "quilmark: warning: NET/SUBS.15 is missing: WWIV's BoardEdit reads "
                              "the parts up to the first missing number and offers none of "
                              "NET/SUBS.16 on.\n"
                            : "");
  EXPECT_EQ(r.screen.find('\x1b'), std::string::npos);
  EXPECT_TRUE(std::all_of(r.screen.begin(), r.screen.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 128; }));

  const std::vector<std::string> lines = lines_of(r.screen);
  for (const char* step :
       {"Loading in BBSLIST.NET...", "Loading in NET/BBSLIST.1...", "Analyzing SUBS.INF info....",
        "Building headers...", "Sending SUBS.INF *PING*"}) {
    EXPECT_TRUE(has(lines, step)) << step << "\n" << r.screen;
  }
  // Step texts only up to the closing line: no sub names, types or line counters.
  const auto closing =
      std::find(lines.begin(), lines.end(), "Thank you for using Quilmark v4.40!!");
  ASSERT_NE(closing, lines.end());
  for (auto it = lines.begin(); it != closing; ++it) {
    const bool step = it->size() > 3 && (it->compare(it->size() - 3, 3, "...") == 0 ||
                                         *it == "Sending SUBS.INF *PING*");
    EXPECT_TRUE(step) << *it;
  }

  // The summary agrees with the packets the run wrote; a list packet's minor type is the
  // number of its file (0 for SUBS.LST).
  size_t ssms = 0, pings = 0, lists = 0, list_nodes = 0;
  std::string published;
  for (const Packet& p : r.packets) {
    if (p.header.main_type == 15) ++ssms;
    if (p.header.main_type == 20) ++pings;
    if (p.header.main_type != 9) continue;
    ++lists;
    list_nodes = p.header.list_len;
    const uint16_t n = p.header.minor_type;
    published += (published.empty() ? "" : ", ") +
                 (n == 0 ? std::string("SUBS.LST") : "SUBS." + std::to_string(n));
  }
  EXPECT_EQ(pings, 1u);
  EXPECT_TRUE(split ? lists > 1 : lists == 1) << lists << " list packets";
  ASSERT_GE(lines.size(), 6u);
  const std::vector<std::string> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail[0], "Thank you for using Quilmark v4.40!!");
  EXPECT_EQ(tail[1], "Summary: errorlevel 0, an update run.");
  ASSERT_EQ(tail[2].rfind("SSMs sent: ", 0), 0u) << tail[2];
  size_t counted = 0;  // the numbers in front of each kind
  for (size_t at = 10; at != std::string::npos; at = tail[2].find(", ", at + 1))
    counted += std::stoul(tail[2].substr(at + 1));
  EXPECT_EQ(counted, ssms) << tail[2];
  EXPECT_NE(tail[2].find(" fault to "), std::string::npos) << tail[2];
  EXPECT_NE(tail[2].find("2 report to 1 host"), std::string::npos) << tail[2];
  EXPECT_NE(tail[2].find("1 announcement to " + std::to_string(list_nodes) + " hosts"),
            std::string::npos)
      << tail[2];
  EXPECT_EQ(tail[3], "Ping: 1 packet to " + std::to_string(list_nodes) + " nodes.");
  EXPECT_EQ(tail[4], "List packets: " + std::to_string(lists) + (split ? " files" : " file") +
                         " to " + std::to_string(list_nodes) + " nodes.");
  EXPECT_EQ(tail[5], "Published: " + published + ".");
}

INSTANTIATE_TEST_SUITE_P(Lists, UnattendedUpdate, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "split" : "whole");
                         });

TEST(UnattendedRun, TheLastScreenSwitchDecides) {
  for (bool screen : {false, true}) {
    SCOPED_TRACE(screen);
    BbsTree t;
    build_sample(t);
    t.full_screen = false;
    RunResult r = t.run(
        {"/N:RUSHNET", screen ? "--no-screen" : "--screen", screen ? "--screen" : "--no-screen"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.screen.find('\x1b') != std::string::npos, screen);
    EXPECT_EQ(r.screen.find("Quilmark Status Screen") != std::string::npos, screen);
    // Either way the summary follows the closing line.
    EXPECT_NE(
        r.screen.find("Thank you for using Quilmark v4.40!!\nSummary: errorlevel 0, no update.\n"),
        std::string::npos);
    // Neither is part of the logged command line.
    EXPECT_TRUE(has(r.log_lines, "Command Line: Quilmark /N:RUSHNET ")) << r.log_lines[2];
  }
}

// A write that fails ends the run with errorlevel 3 and one line naming the file and
// the system's reason; the log keeps its own line.
TEST(UnattendedRun, FailedWriteIsNamedOnStandardError) {
  BbsTree t;
  build_sample(t);
  t.full_screen = false;
  fs::create_directories(t.path("NET/subs_.lst"));  // where the list goes
  RunResult r = t.run({"/N:RUSHNET"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.errors, "quilmark: cannot write NET/subs_.lst: Is a directory\n");
  EXPECT_TRUE(has(r.log_lines, "Cannot write NET/SUBS_.LST!"));
  const std::vector<std::string> lines = lines_of(r.screen);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[lines.size() - 5], "Summary: errorlevel 3, no update.");
  EXPECT_EQ(lines[lines.size() - 4], "SSMs sent: 1 warning to 1 host.");  // "Exited abnormally"
}

TEST(UnattendedRun, MistypedSwitchesAreReportedAndReadAsEver) {
  BbsTree t;
  build_sample(t);
  RunResult r = t.run({"/N:RUSHNET", "/A7", "-R", "/E40"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors,
            "quilmark: warning: /A7 has no colon before its number: write /A:7.\n"
            "quilmark: warning: -R is ignored: switches start with /.\n"
            "quilmark: warning: /E40 has no colon before its number: write /E:40.\n");
  EXPECT_TRUE(has(r.log_lines, "Warning: /A7 has no colon before its number: write /A:7."));
  EXPECT_TRUE(has(r.log_lines, "Backing up SUBS.* to SUB_.*"));  // /A7 is /A: an update
}

// Under --quiet standard output stays empty, and standard error holds only the warnings
// and, for an errorlevel other than 0 and 4, the summary and the cause.
TEST(UnattendedRun, QuietRunsSayOnlyWhatNeedsTheSysop) {
  const std::string failed_write =
      "Summary: errorlevel 3, an update run.\n"
      "SSMs sent: 1 warning to 1 host.\nPing: none.\nList packets: none.\nPublished: nothing.\n"
      "quilmark: cannot write NET/subs_.lst: Is a directory\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string errors;
    bool cron = false;  // under env -i: no variable at all, the real clock
  } cases[] = {
      {"an update", {"/N:RUSHNET", "/A:0", "/R", "/E", "/O", "/S", "/M", "/L", "--quiet"}, 0, ""},
      {"a normal night, as cron starts it",
       {"--quiet", "/N:RUSHNET", "/R", "/E", "/O"},
       0,
       "",
       true},
      {"mistyped switches",
       {"/N:RUSHNET", "--quiet", "/E40", "-R"},
       0,
       "quilmark: warning: /E40 has no colon before its number: write /E:40.\n"
       "quilmark: warning: -R is ignored: switches start with /.\n"},
      {"the night after an update", {"/N:RUSHNET", "--quiet"}, 4, ""},
      {"a failed write", {"/N:RUSHNET", "/A:0", "--quiet"}, 3, failed_write},
      {"the help screen",
       {"--quiet", "/?"},
       5,
       "Summary: errorlevel 5, no update.\nSSMs sent: none.\nPing: none.\nList packets: "
       "none.\nPublished: nothing.\n"},
      {"a dry run", {"/N:RUSHNET", "/A:0", "--dry-run", "--quiet"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree t;
    build_sample(t);
    t.full_screen = false;
    if (c.status == 4) t.remove("NET/subs.inf");
    if (c.status == 3) fs::create_directories(t.path("NET/subs_.lst"));
    std::vector<std::string> args = c.args;
    if (c.cron) {
      args.insert(args.begin(), {"-i", QUILMARK_BINARY});
      t.binary = "/usr/bin/env";
    }
    RunResult r = t.run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.screen, "");
    EXPECT_EQ(r.errors, c.errors);
    // Like the display switches, --quiet is no part of what the run does.
    for (const std::string& line : r.log_lines) {
      EXPECT_EQ(line.find("QUIET"), std::string::npos) << line;
      EXPECT_EQ(line.find("--quiet"), std::string::npos) << line;
    }
  }
}

// A run on a terminal clears its status screen at the end; below the screen stay the
// closing line, the summary, every warning of the run (held back while the screen was
// up) and the cause of a failure, with no escape sequence after them that could move
// the cursor back over them.
TEST(UnattendedRun, TerminalRunLeavesItsSummaryAndWarningsBelowTheScreen) {
  const std::string warnings =
      "quilmark: warning: /A7 has no colon before its number: write /A:7.\n"
      "quilmark: warning: -E is ignored: switches start with /.\n";
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "a failed write" : "an update");
    BbsTree t;
    build_sample(t);
    t.full_screen = false;  // the program finds the terminal itself
    if (failing) fs::create_directories(t.path("NET/subs_.lst"));
    RunResult r = t.run_on_terminal({"/N:RUSHNET", "/A7", "-E", "/R"}, {"TERM=xterm"});
    EXPECT_EQ(r.status, failing ? 3 : 0);
    std::string out = r.screen;
    std::erase(out, '\r');
    ASSERT_NE(out.find("Quilmark Status Screen"), std::string::npos) << out;
    const std::string clear = "\x1b[0m\x1b[2J\x1b[1;1H";
    const size_t cleared = out.rfind(clear);
    ASSERT_NE(cleared, std::string::npos);
    const std::string below = out.substr(cleared + clear.size());
    EXPECT_EQ(below.find('\x1b'), std::string::npos) << below;
    // Each warning once: none was written where the screen would cover it.
    EXPECT_EQ(out.find("quilmark: warning:"), cleared + clear.size() + below.find("quilmark: "));

    const std::string summary = failing ? "Summary: errorlevel 3, an update run.\nSSMs sent: 1 "
                                          "warning to 1 host.\nPing: none.\nList packets: "
                                          "none.\nPublished: nothing.\n"
                                        : "Summary: errorlevel 0, an update run.\n";
    const std::string cause =
        failing ? "quilmark: cannot write NET/subs_.lst: Is a directory\n" : "";
    ASSERT_EQ(below.rfind("\n\nThank you for using Quilmark v4.40!!\n" + summary, 0), 0u) << below;
    EXPECT_TRUE(below.size() > warnings.size() + cause.size() &&
                below.compare(below.size() - warnings.size() - cause.size(), std::string::npos,
                              warnings + cause) == 0)
        << below;
    EXPECT_NE(below.find("\nPublished: "), std::string::npos) << below;
  }
}

// --help: every switch and option with a line of its own, every errorlevel, lines that
// fit a terminal, and a nightly line that does what the text above it says, day by day.
TEST(UnattendedRun, UsageTextNamesEveryOptionAndItsNightlyLineWorks) {
  BbsTree help;
  help.full_screen = false;
  RunResult r = help.run({"--help"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  const std::vector<std::string> lines = lines_of(r.screen);
  auto starts_a_line = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  for (const std::string& line : lines)
    EXPECT_LE(line.size(), 80u) << line;
  for (const char* name : {"/N:name ",
                           "/N ",
                           "/A:n ",
                           "/D:n ",
                           "/E[:mask] ",
                           "/R[:mask] ",
                           "/O[:mask] ",
                           "/SSM[:n] ",
                           "/S, /S- ",
                           "/I, /I:n, /I+ ",
                           "/C:n ",
                           "/G, /G+, /G- ",
                           "/H, /H+, /H- ",
                           "/L, /L- ",
                           "/M ",
                           "/K ",
                           "/U ",
                           "/V ",
                           "/B ",
                           "/SEND[:n[-m]] ",
                           "/? ",
                           "/VERSION ",
                           "--dry-run[=DIR] ",
                           "--export=DIR ",
                           "--accept-drop ",
                           "--quiet ",
                           "--screen ",
                           "--no-screen ",
                           "--help ",
                           "--version "}) {
    EXPECT_TRUE(starts_a_line(std::string("  ") + name)) << name;
  }
  for (int level : {0, 3, 4, 5, 6, 7, 8})
    EXPECT_TRUE(starts_a_line("  " + std::to_string(level) + "  ")) << level;

  const std::string prefix = "  cd /srv/wwiv && quilmark ";
  const auto nightly = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  ASSERT_NE(nightly, lines.end()) << r.screen;
  std::vector<std::string> args;
  std::istringstream words(nightly->substr(prefix.size()));
  for (std::string w; words >> w;)
    args.push_back(w);

  for (int day : {1, 20, 25}) {
    SCOPED_TRACE(day);
    BbsTree t;
    build_sample(t);
    t.full_screen = false;
    t.clock = utc_seconds(2026, 12, day, 4, 30);
    RunResult n = t.run(args);
    EXPECT_EQ(n.status, 0);
    EXPECT_EQ(n.screen, "");
    EXPECT_EQ(n.errors, "");
    int pings = 0, lists = 0, reports = 0, faults = 0, other_faults = 0;
    for (const Packet& p : n.packets) {
      pings += p.header.main_type == 20;
      lists += p.header.main_type == 9;
      if (p.header.main_type != 15) continue;
      reports += p.text.rfind("Quilmark v4.40 Report", 0) == 0;
      const bool fault = p.text.rfind("RUSHNET: ", 0) == 0;
      faults += fault;
      other_faults += fault && p.text.find("Description missing") == std::string::npos &&
                      p.text.find("Auto-Info(#)") == std::string::npos;
    }
    EXPECT_EQ(pings, day == 1);  // a new list on the 1st
    EXPECT_EQ(lists, day == 1);
    EXPECT_EQ(reports > 0, day == 1);       // kudos and the report that day
    EXPECT_EQ(faults > 0, day != 20);       // faults told on the 1st and the 25th
    EXPECT_EQ(other_faults > 0, day == 1);  // every fault on the 1st only
    // A sub without a description is left out of the list, published or not.
    EXPECT_EQ(t.read(day == 1 ? "NET/subs.lst" : "NET/subs_.lst").find("SPARE"), std::string::npos);
  }
}

// Every text file the run reads, saved by an editor that puts a UTF-8 byte-order mark in
// front, gives exactly the run of the same files without it.
TEST(UnattendedRun, ByteOrderMarksAreNotText) {
  BbsTree plain, marked;
  build_sample(plain);
  build_sample(marked);
  for (const char* name :
       {"NET/subs.inf", "NET/vsubs.inf", "NET/sub_.inf", "NET/bbslist.net", "NET/bbslist.1",
        "NET/categ.net", "NET/header1.txt", "NET/footer.txt", "GFILES/vulgar.txt"}) {
    marked.write(name, "\xEF\xBB\xBF" + marked.read(name));
  }
  // The list records the previous update's date; both copies must show the same one.
  for (BbsTree* t : {&plain, &marked})
    t->set_mtime("NET/sub_.inf", utc_seconds(2026, 11, 21));
  const std::vector<std::string> args = {"/N:RUSHNET", "/A:0", "/R", "/E", "/O", "/V", "/L"};
  RunResult a = plain.run(args);
  RunResult b = marked.run(args);
  ASSERT_EQ(a.status, 0) << a.errors;
  EXPECT_EQ(b.status, 0) << b.errors;
  EXPECT_EQ(b.log_lines, a.log_lines);
  EXPECT_EQ(b.p100, a.p100);
  EXPECT_EQ(marked.read("NET/subs.lst"), plain.read("NET/subs.lst"));
  EXPECT_EQ(marked.read("NET/nodelist.txt"), plain.read("NET/nodelist.txt"));
}

}  // namespace
}  // namespace qm::testing
