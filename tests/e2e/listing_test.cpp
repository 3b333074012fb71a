// Whole lists from real runs: the header, the hosting report and the sections in the
// one-list mode and in the split modes, the /G, /C and /H forms, the sysop's files and
// the rotation of an update run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

// "\n" as CR LF.
std::string dos(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool has_line(const RunResult& r, const std::string& line) {
  return std::find(r.log_lines.begin(), r.log_lines.end(), line) != r.log_lines.end();
}

// Categories 3 and 5 have no sub; NOCAT has no category and BADCAT one that CATEG.NET
// does not list.
const char kCategNet[] = "1. General\r\n2. Games\r\n3. Empty\r\n4. Four\r\n5. Five\r\n6. Six\r\n";
const char kBbslist[] = "@1 Own BBS\r\n@2 Two\r\n@3 Three\r\n@4 Four\r\n";
const char kSubsInf[] =
    "GENCHAT 2 R General chat~1\r\n"
    "GAMES 3 RT Fun games~2\r\n"
    "FOURS 2 A Fourth things~4\r\n"
    "NOCAT 3 N No category\r\n"
    "BADCAT 2 G Bad category~12\r\n"
    "SIXES 4 T Sixth sense~6\r\n";
// The previous copy: SIXES is new since, OLDSUB is gone.
const char kSubInf[] =
    "GENCHAT 2 R General chat~1\r\n"
    "GAMES 3 RT Fun games~2\r\n"
    "FOURS 2 A Fourth things~4\r\n"
    "NOCAT 3 N No category\r\n"
    "BADCAT 2 G Bad category~12\r\n"
    "OLDSUB 4 R Old sub~1\r\n";

void write_network(const BbsTree& t) {
  t.write_net("CATEG.NET", kCategNet);
  t.write_net("BBSLIST.NET", kBbslist);
  t.write_net("SUBS.INF", kSubsInf);
}

const char kGenchat[] = "GENCHAT     2 R     General chat\n";
const char kGames[] = "GAMES       3 RT    Fun games\n";
const char kFours[] = "FOURS       2 A     Fourth things\n";
const char kNocat[] = "NOCAT       3 N     No category\n";
const char kBadcat[] = "BADCAT      2 G     Bad category\n";
const char kBadcat12[] = "BADCAT      2 G     Bad category (12)\n";
const char kSixes[] = "SIXES       4 T     Sixth sense\n";
const char kOldsub[] = "\xFFOLDSUB      4 R     Old sub\n";
const char kNone[] = "    <none>\n";

std::string head(const std::string& text) {
  return "\n" + text + std::string(77 - text.size(), '\xCD') + "\n\n";
}
std::string invalid_section(const std::string& lines) {
  std::string heading = head(" [NONE] \"Invalid CATEGory Number\" ");
  heading.pop_back();  // the warning stands between the heading and its empty line
  return heading + std::string(15, ' ') + "= Wrong CATEG.NET file OR BAD //BOARDEDIT info =\n\n" +
         lines;
}
std::string added_section(const std::string& lines) {
  return head(" [ADDED] \"Recently Added Subs ;8-}\" ") + lines;
}
std::string deleted_section(const std::string& lines) {
  return head(" [DELETED] \"Recently Deleted Subs :(\" ") + lines;
}
std::string category(int n, const std::string& lines) {
  static const char* names[] = {"", "General", "Games", "Empty", "Four", "Five", "Six"};
  return head(" [" + std::to_string(n) + "] \"" + names[n] + "\" ") + lines;
}

// The header's built-in lines up to the empty line after "Compiled by".
std::string header_top(bool ping) {
  return std::string(26, ' ') + "TESTNET Official SUBS.LST\n" +
         (ping ? std::string(16, ' ') + "Dated: 12/20/26  Ping: 11/20/26  Version: 4.40\n"
               : std::string(24, ' ') + "Dated: 12/20/26  Version: 4.40\n") +
         std::string(25, ' ') + "Compiled by Test Sysop #1 @1\n\n";
}
std::string legend() {
  return " " + std::string(33, '\xC4') + "\xB6 Flags \xC7" + std::string(33, '\xC4') +
         "\n"
         " A -  ASK..contact the host, certain restrictions may apply.\n"
         " R -  Means that the sub is Auto-Requestable ( > NET29.EXE).\n"
         " N -  Means the sub is set by the host for NETWORK VALIDATION\n"
         " G -  Means the sub is GATED from/to another network.\n"
         " T -  Means this sub does NOT allow TAGLINES\n";
}
std::string header(bool ping = false) {
  return header_top(ping) + legend() + "\n";
}

// Node 1 hosts nothing; 2, 3 and 4 host 3, 2 and 1 subs.
const std::string kNotHosting = " " + std::string(24, '\xC4') + "\xB6 BBS's NOT Hosting Subs \xC7" +
                                std::string(25, '\xC4') + "\n     @1 \n\n";
const std::string kHosting = " " + std::string(26, '\xC4') + "\xB6 BBS's Hosting Subs \xC7" +
                             std::string(27, '\xC4') + "\n     @2=3      @3=2      @4=1  \n" + " " +
                             std::string(29, ' ') + "{ Total Subs=6 }" + std::string(30, ' ') +
                             "\n";

// The sections of the network without a previous copy, /C not given.
std::string plain_sections() {
  return invalid_section(std::string(kNocat) + kBadcat12) + added_section(kNone) +
         deleted_section(kNone) + category(1, kGenchat) + category(2, kGames) + category(3, kNone) +
         category(4, kFours) + category(5, kNone) + category(6, kSixes);
}

TEST(ListingE2e, OneListUpdateRunPublishesTheList) {
  BbsTree t;
  write_network(t);
  t.write_net("SUBS.LST", "old list\r\n");
  RunResult r = t.run({"/N:TESTNET", "/A:0"});
  ASSERT_EQ(r.status, 0) << ::testing::PrintToString(r.log_lines);
  EXPECT_EQ(t.read_net("SUBS.LST"), dos(header() + kNotHosting + kHosting + plain_sections()));
  EXPECT_EQ(t.read_net("SUB_.LST"), "old list\r\n");
  EXPECT_EQ(t.read_net("SUB_.INF"), kSubsInf);
  EXPECT_FALSE(t.net_exists("SUBS.INF"));
  EXPECT_FALSE(t.net_exists("SUBS_.LST"));
  EXPECT_TRUE(has_line(r, "Backing up SUBS.* to SUB_.*"));
  EXPECT_TRUE(has_line(r, "No subs hosted for category 3."));
  EXPECT_TRUE(has_line(r, "No subs hosted for category 5."));
}

TEST(ListingE2e, SplitModesOnAnUpdateRun) {
  // The special sections stay in the main list.
  const std::string special =
      invalid_section(std::string(kNocat) + kBadcat12) + deleted_section(kOldsub);
  const std::string c1 = category(1, kGenchat), c2 = category(2, kGames), c4 = category(4, kFours),
                    c6 = category(6, kSixes);
  struct Case {
    const char* arg;
    std::map<int, std::string> files;
  } const cases[] = {
      // Single gaps in the numbers do not stop the publication.
      {"/I", {{1, c1}, {2, c2}, {4, c4}, {6, c6}}},
      // Empty categories 3 and 5 start no group: 6 is the first multiple of 3 kept.
      {"/I:3", {{1, c1 + c2 + c4}, {2, c6}}},
      {"/I+", {{1, c1 + c2 + c4 + c6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    BbsTree t;
    write_network(t);
    t.write_net("SUB_.INF", kSubInf);
    t.set_mtime("NET/SUB_.INF", utc_seconds(2026, 11, 20));
    RunResult r = t.run({"/N:TESTNET", c.arg, "/G+", "/C:4", "/A:0"});
    ASSERT_EQ(r.status, 0);
    // /C with /I falls back to a section of its own at the top.
    EXPECT_EQ(t.read_net("SUBS.LST"), dos(header(true) + kNotHosting + kHosting + special));
    for (int n = 1; n <= 7; ++n) {
      const std::string name = "SUBS." + std::to_string(n);
      auto it = c.files.find(n);
      if (it == c.files.end()) {
        EXPECT_FALSE(t.net_exists(name)) << name;
      } else {
        EXPECT_EQ(t.read_net(name), dos(it->second)) << name;
      }
      EXPECT_FALSE(t.net_exists("SUBS_." + std::to_string(n)));
    }
    EXPECT_FALSE(t.net_exists("SUBS_.TMP"));
    EXPECT_EQ(t.read_net("SUB_.INF"), kSubsInf);
    EXPECT_TRUE(has_line(r, "No subs hosted for category 5."));
  }
}

TEST(ListingE2e, ChangesAndCatchAllModes) {
  const std::string c2 = category(2, kGames), c3 = category(3, kNone), c5 = category(5, kNone);
  const std::string invalid = invalid_section(std::string(kNocat) + kBadcat12);
  struct Case {
    std::vector<std::string> args;
    std::string sections;
  } const cases[] = {
      {{},
       invalid + added_section(kSixes) + deleted_section(kOldsub) + category(1, kGenchat) + c2 +
           c3 + category(4, kFours) + c5 + category(6, kNone)},
      {{"/G"},
       invalid + category(1, kGenchat) + c2 + c3 + category(4, kFours) + c5 + category(6, kSixes)},
      {{"/G+"},
       invalid + deleted_section(kOldsub) + category(1, kGenchat) + c2 + c3 + category(4, kFours) +
           c5 + category(6, kSixes)},
      {{"/G-"},
       invalid + added_section(kSixes) + category(1, kGenchat) + c2 + c3 + category(4, kFours) +
           c5 + category(6, kNone)},
      // A listed catch-all category takes them without their numbers...
      {{"/G", "/C:4"},
       category(1, kGenchat) + c2 + c3 + category(4, std::string(kFours) + kNocat + kBadcat) + c5 +
           category(6, kSixes)},
      // ... an unlisted one gives them their own section, as without /C, and /C alone puts
      // their section last.
      {{"/G", "/C:9"},
       invalid + category(1, kGenchat) + c2 + c3 + category(4, kFours) + c5 + category(6, kSixes)},
      {{"/G", "/C"},
       category(1, kGenchat) + c2 + c3 + category(4, kFours) + c5 + category(6, kSixes) + invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    BbsTree t;
    write_network(t);
    t.write_net("SUB_.INF", kSubInf);
    t.set_mtime("NET/SUB_.INF", utc_seconds(2026, 11, 20));
    std::vector<std::string> args = {"/N:TESTNET"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = t.run(args);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(t.read_net("SUBS_.LST"), dos(header(true) + kNotHosting + kHosting + c.sections));
  }
}

TEST(ListingE2e, HostingReportForms) {
  struct Case {
    const char* arg;
    std::string report;
  } const cases[] = {{"/H", ""}, {"/H+", kHosting}, {"/H-", kNotHosting}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    BbsTree t;
    write_network(t);
    RunResult r = t.run({"/N:TESTNET", c.arg});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(t.read_net("SUBS_.LST"), dos(header() + c.report + plain_sections()));
    EXPECT_EQ(has_line(r, "Not using status headers."), c.report.empty());
  }
}

// Written on Linux, with LF line ends and an editor's byte-order mark: the list still has
// one line-end convention.
TEST(ListingE2e, SysopFilesAreCopiedWithCrLfLineEnds) {
  BbsTree t;
  write_network(t);
  t.write_net("HEADER1.TXT", "\xEF\xBB\xBFWelcome\nto TESTNET");  // no final line break
  t.write_net("HEADER2.TXT", "Second\n");
  t.write_net("FOOTER.TXT", "The end\r\n\x1a");
  RunResult r = t.run({"/N:TESTNET"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(t.read_net("SUBS_.LST"),
            dos(header_top(false)) + "Welcome\r\nto TESTNET" + dos(legend()) + "Second\r\n" +
                dos("\n" + kNotHosting + kHosting + plain_sections()) + "The end\r\n\x1a");
  for (const char* line : {"Using user defined HEADER1.TXT for headers.",
                           "Using user defined HEADER2.TXT for headers.",
                           "Using user defined FOOTER.TXT for footers."}) {
    EXPECT_TRUE(has_line(r, line)) << line;
  }
}

}  // namespace
}  // namespace qm::testing
