// The run summary: SSMs counted by kind with their distinct hosts, the ping, the list
// packets, the published files and the export, as the closing lines say them.
#include "include/run_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// Feeds a RunSummary the events of a run and checks the text that lines() makes from them, its
// argument being the errorlevel. SSMs, the ping and list files count once packets_handed_over()
// follows them, while packets_dropped() discards what is still waiting. An untouched summary still
// gives five lines, one for each subject.
TEST(RunSummary, NothingSent) {
  RunSummary s;
  EXPECT_EQ(s.lines(6), (std::vector<std::string>{"Summary: errorlevel 6, no update.",
                                                  "SSMs sent: none.", "Ping: none.",
                                                  "List packets: none.", "Published: nothing."}));
}

TEST(RunSummary, CountsMessagesAndDistinctHostsByKind) {
  RunSummary s;
  s.set_update(true);
  for (uint16_t host : {7, 3, 7, 9, 3})
    s.ssm_to(SsmKind::kFault, host);
  s.ssm_to_list(SsmKind::kThanks, 12);
  s.ssm_to(SsmKind::kReport, 1);
  s.ssm_to(SsmKind::kReport, 1);
  s.ssm_to_list(SsmKind::kAnnouncement, 40);
  s.ping(40);
  // A split list: its files go to the same nodes, in one hand-over and in a later one.
  s.list_file(40);
  s.list_file(40);
  s.packets_handed_over();
  s.list_file(40);
  s.packets_handed_over();
  s.published("SUBS.LST");
  s.published("SUBS.1");
  s.published("SUBS.2");
  EXPECT_EQ(s.lines(0),
            (std::vector<std::string>{
                "Summary: errorlevel 0, an update run.",
                "SSMs sent: 5 fault to 3 hosts, 1 thank-you to 12 hosts, 2 report to 1 host, "
                "1 announcement to 40 hosts.",
                "Ping: 1 packet to 40 nodes.", "List packets: 3 files to 40 nodes.",
                "Published: SUBS.LST, SUBS.1, SUBS.2."}));
}

TEST(RunSummary, AnExportHasALineOfItsOwn) {
  RunSummary s;
  s.exported("web/");
  const std::vector<std::string> lines = s.lines(0);
  EXPECT_EQ(lines.back(), "Exported: web/ (subs.json, subs.html, subs.na).");
  EXPECT_EQ(lines[lines.size() - 2], "Published: nothing.");
}

// The usage notice's copy for another network is counted when that network's directory
// takes it, and told apart when it could not.
TEST(RunSummary, AnotherNetworksPacketsCountByTheirDirectory) {
  RunSummary s;
  s.ssm_to(SsmKind::kNotice, 1, "wwivnet/");
  s.ssm_to(SsmKind::kNotice, 1);
  s.ssm_to(SsmKind::kFault, 5);
  s.packets_handed_over();
  s.packets_dropped("wwivnet/");
  const std::vector<std::string> lines = s.lines(0);
  EXPECT_EQ(lines[1], "SSMs sent: 1 fault to 1 host, 1 usage notice to 1 host.");
  EXPECT_EQ(lines[2], "Not sent to wwivnet/: 1 usage notice to 1 host.");

  RunSummary t;
  t.ssm_to(SsmKind::kNotice, 1, "wwivnet/");
  t.ssm_to(SsmKind::kNotice, 1);
  t.packets_handed_over("wwivnet/");
  t.packets_handed_over();
  EXPECT_EQ(t.lines(0)[1], "SSMs sent: 2 usage notice to 1 host.");
}

// Packets thrown away (an update rolled back) were never sent.
TEST(RunSummary, OnlyPacketsHandedOverCount) {
  RunSummary s;
  s.ssm_to(SsmKind::kFault, 7);
  s.packets_handed_over();
  s.ssm_to(SsmKind::kFault, 9);
  s.ping(40);
  s.list_file(40);
  s.packets_dropped();
  // Neither handed over nor dropped when lines() is called, so this warning must not show either.
  s.ssm_to(SsmKind::kWarning, 1);
  const std::vector<std::string> lines = s.lines(3);
  EXPECT_EQ(lines[1], "SSMs sent: 1 fault to 1 host.");
  EXPECT_EQ(lines[2], "Ping: none.");
  EXPECT_EQ(lines[3], "List packets: none.");
}

TEST(RunSummary, TheFirstCauseIsKept) {
  RunSummary s;
  s.set_cause("cannot copy NET/SUBS.INF to NET/SUB_.INF");
  s.set_cause("later");
  EXPECT_EQ(s.cause(), "cannot copy NET/SUBS.INF to NET/SUB_.INF");
}

}  // namespace
}  // namespace qm
