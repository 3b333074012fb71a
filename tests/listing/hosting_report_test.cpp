// The hosting report: both grids, the total, NO_HOST.NMM and the kudo SSMs.
#include "listing/hosting_report.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "include/coding.h"
#include "listing/listing_fixture.h"

namespace qm {
namespace {

// Runs report() on a node table and checks everything it leaves behind: the grids in SUBS_.LST,
// the total in the table's counters, the mass-mail list, the packets and the log. Each test fills
// the table through set_nodes and sets the options before the call. The total is counted whatever
// grids are asked for, and the mails and the NO_HOST.NMM file are switched on separately.
class HostingReportTest : public ListingTest {
 protected:
  // Starts from an empty table at each call; the order given is the table order, which the grids
  // and the mail lists follow.
  void set_nodes(const std::vector<std::pair<uint16_t, int>>& nodes) {
    run_.tables.node_count = 0;
    for (auto [node, count] : nodes)
      run_.tables.nodes[run_.tables.node_count++] = noderec{node, static_cast<int16_t>(count)};
  }
};

TEST_F(HostingReportTest, GridsWrapAtElevenAndSevenEntries) {
  // Hosting and not hosting nodes take turns in the table; each grid counts its own.
  set_nodes({{101, 0},
             {123, 3},
             {102, 0},
             {201, 1},
             {103, 0},
             {202, 2},
             {104, 0},
             {203, 2},
             {105, 0},
             {106, 0},
             {204, 1},
             {107, 0},
             {205, 1},
             {108, 0},
             {206, 150},
             {109, 0},
             {110, 0},
             {207, 1},
             {111, 0}});
  // Eleven entries of seven characters fill the row exactly, so it is closed at once and the blank
  // line follows.
  const std::string not_hosting =
      " " + std::string(24, '\xC4') + "\xB6 BBS's NOT Hosting Subs \xC7" + std::string(25, '\xC4') +
      "\n" +
      "   @101   @102   @103   @104   @105   @106   @107   @108   @109   @110   @111 \n \n\n";
  // Each entry takes eleven characters, with node and count padded to eight, so seven fit in a row
  // and the eighth starts a new one. The total is 3+1+2+2+1+1+150+1 = 161.
  const std::string hosting =
      " " + std::string(26, '\xC4') + "\xB6 BBS's Hosting Subs \xC7" + std::string(27, '\xC4') +
      "\n" + "   @123=3    @201=1    @202=2    @203=2    @204=1    @205=1    @206=150 \n" +
      "   @207=1  \n" + " " + std::string(28, ' ') + "{ Total Subs=161 }" + std::string(29, ' ') +
      "\n";
  struct Case {
    ReportParts headers;
    std::string text;
  } cases[] = {{.headers = ReportParts::kBoth, .text = not_hosting + hosting},
               {.headers = ReportParts::kNotHosting, .text = not_hosting},
               {.headers = ReportParts::kHosting, .text = hosting}};
  for (const auto& c : cases) {
    // The list is appended to, so the text of the case before has to go first. The counter is
    // reset as well, to show that each run sets it anew, even when only the nodes without subs are
    // printed.
    run_.io.fs.remove_file(path("SUBS_.LST"));
    run_.options.headers = c.headers;
    run_.tables.counters.listed_subs = 0;
    EXPECT_TRUE(
        report(run_.io, run_.options, run_.config, &run_.tables, false, &run_.messenger, &lists_));
    EXPECT_EQ(read("SUBS_.LST"), dos(c.text)) << "/H " << static_cast<int>(c.headers);
    EXPECT_EQ(run_.tables.counters.listed_subs, 161);
  }
  EXPECT_FALSE(exists("P100.NET"));
  EXPECT_FALSE(exists("gfiles/NO_HOST.NMM"));
}

TEST_F(HostingReportTest, KudosSpareOwnNodeAndCoordinator) {
  run_.config.coordinator = 5;
  run_.options.no_host_mail = 1;
  // The own node (1) and the coordinator (5) each stand twice, once hosting the most.
  set_nodes({{1, 0}, {40, 0}, {5, 6}, {30, 6}, {1, 6}, {41, 0}, {31, 6}, {32, 2}, {33, 1}, {5, 0}});
  EXPECT_TRUE(
      report(run_.io, run_.options, run_.config, &run_.tables, true, &run_.messenger, &lists_));

  auto sent = packets();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].header.tosys, 0);
  EXPECT_EQ(sent[0].nodes, (std::vector<uint16_t>{40, 41}));
  EXPECT_EQ(sent[0].text,
            "\x03"
            "6You should consider hosting some TestNet subs....");
  // The literals are split after each \x03 because the digit that follows would otherwise be read
  // as part of the hex escape.
  const std::string congrats =
      "\x03"
      "2You host the MOST subs in TestNet, \x03"
      "6CONGRATS\x03"
      "2!!!";
  for (int i : {1, 2}) {
    EXPECT_EQ(sent[i].header.touser, 1);
    EXPECT_EQ(sent[i].header.tosys, i == 1 ? 30 : 31);
    EXPECT_EQ(sent[i].text, congrats);
  }
  // The thanks go to nodes with two or more subs here: 32 with 2 gets them, 33 with 1 does not.
  // The two winners get them besides their congratulations.
  EXPECT_EQ(sent[3].nodes, (std::vector<uint16_t>{30, 31, 32}));
  EXPECT_EQ(sent[3].text,
            "\x03"
            "4Thank you for promoting TestNet by hosting subs!");

  // Unlike the mails, this file spares nobody: nodes 1 and 5 are in it through their entries with
  // 0, in table order.
  EXPECT_EQ(read("gfiles/NO_HOST.NMM"), "1@1=0\r\n1@40=0\r\n1@41=0\r\n1@5=0\r\n");
  EXPECT_EQ(run_.tables.counters.listed_subs, 27);
  EXPECT_EQ(log_lines(),
            std::vector<std::string>{"Creating " + run_.config.gfiles_dir + "NO_HOST.NMM."});
}

TEST_F(HostingReportTest, NoHeadersStillCountsAndEmptiesTheMassMailList) {
  run_.options.headers = ReportParts::kNone;
  run_.options.no_host_mail = 1;
  write("gfiles/NO_HOST.NMM", "1@9=0\r\n");
  set_nodes({{1, 2}, {2, 3}});
  EXPECT_TRUE(
      report(run_.io, run_.options, run_.config, &run_.tables, false, &run_.messenger, &lists_));
  EXPECT_FALSE(exists("SUBS_.LST"));
  EXPECT_FALSE(exists("P100.NET"));
  // With no node at 0 the file is still rewritten, so the old entry for node 9 cannot get mail
  // from an earlier run.
  EXPECT_EQ(read("gfiles/NO_HOST.NMM"), "");
  EXPECT_EQ(run_.tables.counters.listed_subs, 5);
  EXPECT_EQ(log_lines(),
            (std::vector<std::string>{"Creating " + run_.config.gfiles_dir + "NO_HOST.NMM.",
                                      "Not using status headers."}));
}

}  // namespace
}  // namespace qm
