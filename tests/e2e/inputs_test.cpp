// Runs of the program over the network's input files: the BBSLIST walk, the node and
// record limits, and a network with a previous SUB_.INF.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

bool has_line(const RunResult& r, const std::string& line) {
  return std::find(r.log_lines.begin(), r.log_lines.end(), line) != r.log_lines.end();
}

std::string report_line(const RunResult& r) {
  for (const auto& l : r.log_lines) {
    if (l.rfind("Report:", 0) == 0) return l;
  }
  return "";
}

// Node lines "@first" .. "@first+count-1", each with a name.
std::string node_lines(int first, int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += "@" + std::to_string(first + i) + " BBS " + std::to_string(i) + "\r\n";
  return s;
}

// SUBS.INF lines, one sub per number, hosted by node 1 + number % 50, in category 1.
std::string sub_lines(int first, int count) {
  std::string s;
  for (int i = first; i < first + count; ++i) {
    s += "S" + std::to_string(i) + " " + std::to_string(1 + i % 50) + " R Sub number " +
         std::to_string(i) + "~1\r\n";
  }
  return s;
}

void write_minimal_net(const BbsTree& t) {
  t.write_net("CATEG.NET", "1. General\r\n2. Games\r\n");
  t.write_net("SUBS.INF", sub_lines(0, 3));
}

// The only packets a failed run may leave: the note to the own sysop.
void expect_only_abnormal_note(const RunResult& r) {
  for (const auto& p : r.packets) {
    EXPECT_EQ(p.header.tosys, 1) << p.text;
    EXPECT_NE(p.text.find("Quilmark Exited abnormally: EL="), std::string::npos) << p.text;
  }
}

TEST(InputsE2e, BbslistWalkStopsAfterTwoMissingNumbers) {
  BbsTree t;
  write_minimal_net(t);
  t.write_net("BBSLIST.NET", "; the network\r\n@1 Own BBS\r\n@2 Two\r\n");
  t.write_net("BBSLIST.0", "@10 Ten\r\n@2 Two again\r\n");
  t.write_net("BBSLIST.1", "@11 Eleven");  // last line without a line end
  t.write_net("BBSLIST.4", "@44 Never read\r\n");
  t.write_net("NODELIST.TXT", "@999\r\n");  // an earlier run's list
  RunResult r = t.run({"/N:TESTNET", "/L-"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(t.read_net("NODELIST.TXT"), "@1\r\n@2\r\n@10\r\n@2\r\n@11\r\n");
  EXPECT_TRUE(has_line(r, "Halted processing, /L- switch used."));
  EXPECT_FALSE(t.net_exists("NODEHEAD.DAT"));  // a work file of the run only
}

TEST(InputsE2e, NoNodesEndsWithErrorlevel6) {
  BbsTree t;
  write_minimal_net(t);
  t.write_net("BBSLIST.NET", "; no node lines\r\n @1 indented\r\n");
  RunResult r = t.run({"/N:TESTNET"});
  EXPECT_EQ(r.status, 6);
  EXPECT_TRUE(has_line(r, "No nodes in BBSLIST.* files!"));
  expect_only_abnormal_note(r);
}

TEST(InputsE2e, NodeLimit) {
  // 4000 nodes fit; one more in a later file ends the run before anything is published.
  // With two more, the search for the coordinator keeps the numbers of BBSLIST.0 but not
  // those of BBSLIST.NET, which the node list then reads itself.
  struct Case {
    int extra;
    int status;
  } const cases[] = {{0, 0}, {1, 7}, {2, 7}};
  for (const auto& c : cases) {
    BbsTree t;
    write_minimal_net(t);
    t.write_net("SUBS.LST", "published list\r\n");
    t.write_net("BBSLIST.NET", node_lines(1, 3000));
    t.write_net("BBSLIST.0", node_lines(3001, 1000 + c.extra));
    RunResult r = t.run({"/N:TESTNET", "/A:0", "/L"});
    EXPECT_EQ(r.status, c.status) << "extra " << c.extra;
    EXPECT_EQ(has_line(r, "Too many nodes in BBSLIST.* files (limit 4000)."), c.extra != 0);
    if (c.status == 7) {
      EXPECT_EQ(t.read_net("SUBS.LST"), "published list\r\n");
      EXPECT_TRUE(t.net_exists("SUBS.INF"));
      EXPECT_FALSE(t.net_exists("SUB_.INF"));
      EXPECT_FALSE(t.net_exists("NODEHEAD.DAT"));
      expect_only_abnormal_note(r);
    } else {
      EXPECT_NE(report_line(r).find("SYSTM=4000"), std::string::npos) << report_line(r);
    }
  }
}

TEST(InputsE2e, AFileTheNodeListSkipsLeavesItTheWholeOfTheOthers) {
  // BBSLIST.BAK is read in the search for the coordinator only, and fills what that search
  // keeps: BBSLIST.NET's nodes must still all reach the table.
  BbsTree t;
  write_minimal_net(t);
  t.write_net("BBSLIST.BAK", node_lines(1, 4000));
  t.write_net("BBSLIST.NET", node_lines(5001, 5));
  RunResult r = t.run({"/N:TESTNET", "/A:0", "/L"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(report_line(r).find("SYSTM=5"), std::string::npos) << report_line(r);
}

TEST(InputsE2e, RecordLimit) {
  // SUBS.INF and VSUBS.INF together: 5000 records fit, 5001 end the run.
  struct Case {
    int extra;
    int status;
  } const cases[] = {{0, 0}, {1, 7}};
  for (const auto& c : cases) {
    BbsTree t;
    t.write_net("CATEG.NET", "1. General\r\n");
    t.write_net("BBSLIST.NET", node_lines(1, 50));
    t.write_net("SUBS.LST", "published list\r\n");
    t.write_net("SUBS.INF", sub_lines(0, 3000));
    t.write_net("VSUBS.INF", sub_lines(3000, 2000 + c.extra));
    RunResult r = t.run({"/N:TESTNET", "/A:0"});
    EXPECT_EQ(r.status, c.status) << "extra " << c.extra;
    EXPECT_EQ(has_line(r, "Too many records in SUBS/VSUBS.INF (limit 5000)."), c.extra != 0);
    if (c.status == 7) {
      EXPECT_EQ(t.read_net("SUBS.LST"), "published list\r\n");
      EXPECT_TRUE(t.net_exists("SUBS.INF"));
      EXPECT_FALSE(t.net_exists("SUB_.INF"));
      expect_only_abnormal_note(r);
    }
  }
}

TEST(InputsE2e, TooLittleMemory) {
  struct Case {
    const char* free;
    const char* line;
  } const cases[] = {{"15999", "[15999] Not enough memory for noderec."},
                     {"31783", "[31783] Not enough memory for your SUBS/VSUBS.INF."}};
  for (const auto& c : cases) {
    BbsTree t;
    write_minimal_net(t);
    t.write_net("BBSLIST.NET", node_lines(1, 5));
    RunResult r = t.run({"/N:TESTNET"}, {std::string("QUILMARK_FREE_MEMORY=") + c.free});
    EXPECT_EQ(r.status, 7) << c.free;
    EXPECT_TRUE(has_line(r, c.line)) << c.free;
  }
}

TEST(InputsE2e, PreviousCopyGivesAddedAndDeleted) {
  // 300 nodes, 200 subs; since the previous copy 5 subs are new and 3 are gone, and one
  // changed only its description. The last line of SUBS.INF has no line end.
  BbsTree t;
  t.write_net("CATEG.NET", "1. General\r\n2. Games\r\n");
  t.write_net("BBSLIST.NET", node_lines(1, 300));
  std::string subs = sub_lines(0, 200);
  subs.resize(subs.size() - 2);
  t.write_net("SUBS.INF", subs);
  std::string prev = sub_lines(5, 195) + sub_lines(900, 3);
  prev.replace(prev.find("Sub number 7~1"), 14, "Sub number 7, old name~1");
  t.write_net("SUB_.INF", prev);
  RunResult r = t.run({"/N:TESTNET"});
  EXPECT_EQ(r.status, 0);
  const std::string report = report_line(r);
  EXPECT_NE(report.find(" DELET=3 "), std::string::npos) << report;
  EXPECT_NE(report.find(" SYSTM=300"), std::string::npos) << report;
  for (const char* text : {"Loading SUBS.INF info...", "Comparing SUB_.INF info..."}) {
    EXPECT_NE(r.screen.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace qm::testing
