// Runs of the program over a network seeded with each kind of fault: the log lines, the
// SSM packets, the report counters and what the list leaves out, under /R /E /O.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

// Nodes @1 to @5 and @7; @998 hosts subs but has left the network.
void seed_network(const BbsTree& t) {
  t.write_net("BBSLIST.NET",
              "@1 Own BBS\r\n@2 Two\r\n@3 Three\r\n@4 Four\r\n@5 Five\r\n@7 Seven\r\n");
  t.write_net("CATEG.NET", "1. General\r\n2. Games\r\n");
  // A line holds type, host, flags, description and, after the tilde, a category. GENCHAT is
  // hosted twice, TECH repeats a GENCHAT description in other case, NODESC has no description,
  // category 9 is not in CATEG.NET, and NOCAT names none. FINE is the one record with no part in a
  // fault.
  t.write_net("SUBS.INF",
              "GENCHAT 1 R General chat~1\r\n"
              "GENCHAT 2 R Chat about all~1\r\n"
              "TECH 3 R general CHAT~2\r\n"
              "NODESC 4 R~1\r\n"
              "BADCAT 5 R Bad category~9\r\n"
              "NOCAT 5 R No category\r\n"
              "VULG 7 R Programming tips~2\r\n"
              "GONE 998 R Host left~1\r\n"
              "GONE2 998 R Host left again~1\r\n"
              "FINE 3 R A fine sub~2\r\n");
  // Matches inside words: "Programming" contains it.
  t.write("GFILES/VULGAR.TXT", "ram\r\n");
}

struct Sent {
  uint16_t host;
  std::string text;
  bool operator==(const Sent&) const = default;
};

// The log lines between the analysis titles, and the report line.
std::vector<std::string> analysis_lines(const RunResult& r) {
  // The title lines themselves are dropped. The report line is taken wherever it stands, as it
  // need not lie between them.
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : r.log_lines) {
    if (l.find("[ Begin Analyzing") != std::string::npos) {
      in = true;
    } else if (l.find("[ Completed Analyzing") != std::string::npos) {
      in = false;
    } else if (in || l.rfind("Report:", 0) == 0) {
      out.push_back(l);
    }
  }
  return out;
}

// Keeps the packets in the order the run reports them. One of another type or for another user
// fails the test here instead of being skipped.
std::vector<Sent> sent(const RunResult& r) {
  std::vector<Sent> out;
  for (const auto& p : r.packets) {
    EXPECT_EQ(p.header.main_type, 15);
    EXPECT_EQ(p.header.touser, 1);
    out.push_back({p.header.tosys, p.text});
  }
  return out;
}

// Compared in order. The two subs of @998 give a single line, and it comes first although their
// records stand near the end of SUBS.INF.
const std::vector<std::string> kAllLogged = {
    "@998 is not a valid TESTNET node!",
    "Duplicate SubType GENCHAT found with @1 & @2.",
    "Sub type GENCHAT has the same description as type TECH.",
    "Description missing (Opt O) for SubType NODESC!!",
    "Auto-Info(#) invalid for SubType BADCAT!!",
    "Auto-Info(#) missing for SubType NOCAT!!",
    "Vulgarity was detected in type VULG hosted by @7.",
};

// For the duplicate type both hosts are told, @2 before @1, and then both get the note. For the
// shared description the message goes to @1, not to TECH's host @3. Nothing is sent to @998, which
// has left the network.
std::vector<Sent> all_ssms() {
  const std::string note = "         This sub was omitted from the current SUBS.LST";
  const std::string dup = "TESTNET: Duplicate SubType GENCHAT found with @1 & @2.";
  return {{2, dup},
          {1, dup},
          {2, note},
          {1, note},
          {1, "TESTNET: Sub type GENCHAT has the same description as type TECH."},
          {1, note},
          {4, "TESTNET: Description missing (Opt O) for SubType NODESC!!"},
          {4, note},
          {5, "TESTNET: Auto-Info(#) invalid for SubType BADCAT!!"},
          {5, note},
          {5, "TESTNET: Auto-Info(#) missing for SubType NOCAT!!"},
          {5, note},
          {7, "TESTNET: Vulgarity was detected in type VULG hosted by @7."},
          {7, note}};
}

TEST(AnalysisE2e, FaultsLoggedReportedAndLeftOut) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> logged;
    std::string report;
    std::vector<Sent> ssms;
    std::vector<std::string> listed, left_out;  // descriptions in SUBS_.LST or not
    std::vector<std::string> hosting;           // the listed subs each host has
  };
  // CATEG counts BADCAT and NOCAT, DUPES the shared type and the shared description, BADSY the two
  // subs of @998. SUBST=4 agrees with the hosting counts below, 1 + 1 + 2; without /O it is 8, the
  // ten records less those two.
  const std::string full_report =
      "Report:  CATEG=2 DESCR=1 DUPES=2 BADSY=2 DELET=0 SUBST=4 SYSTM=6";
  const std::vector<std::string> kept = {"General chat", "Bad category", "No category",
                                         "A fine sub"};
  // These are searched for as substrings with case respected, so "general CHAT" is not found in
  // "General chat", and "Host left" covers "Host left again" too. NODESC has no description, so
  // its type stands in.
  const std::vector<std::string> faulty = {"Chat about all", "general CHAT", "NODESC",
                                           "Programming tips", "Host left"};
  // In the first two cases a bare switch must act like its full mask. /E:62 is 63 without bit 1,
  // and all_ssms() holds no message about the unknown node.
  const std::vector<std::string> hosts_kept = {"@1=1", "@3=1", "@5=2"};
  std::vector<std::string> every = kept;
  every.insert(every.end(), faulty.begin(), faulty.end());
  // clang-format off
  const std::vector<Case> cases = {
      {{"/N:TESTNET", "/R", "/E", "/O"},
       kAllLogged, full_report, all_ssms(), kept, faulty, hosts_kept},
      {{"/N:TESTNET", "/R:63", "/E:62", "/O:63"},
       kAllLogged, full_report, all_ssms(), kept, faulty, hosts_kept},
      // Error SSMs wait for their day, which neither /D nor /A gives.
      {{"/N:TESTNET", "/R", "/E", "/O", "/SSM:15"},
       kAllLogged, full_report, {}, kept, faulty, hosts_kept},
      // Only the duplicate checks run; without /O nothing is left out, unknown hosts
      // included, and no note is sent.
      {{"/N:TESTNET", "/R:2", "/E:4"},
       {"Duplicate SubType GENCHAT found with @1 & @2."},
       "Report:  CATEG=0 DESCR=0 DUPES=2 BADSY=2 DELET=0 SUBST=8 SYSTM=6",
       {{1, "TESTNET: Sub type GENCHAT has the same description as type TECH."}},
       every,
       {},
       {"@1=1", "@2=1", "@3=2", "@4=1", "@5=2", "@7=1"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // A new tree for each case, so lists, logs and packets of one run cannot reach the next.
    BbsTree t;
    seed_network(t);
    RunResult r = t.run(c.args);
    ASSERT_EQ(r.status, 0) << r.errors;
    std::vector<std::string> want = c.logged;
    // The report is written after the analysis lines, so it is expected last.
    want.push_back(c.report);
    EXPECT_EQ(analysis_lines(r), want);
    EXPECT_EQ(sent(r), c.ssms);
    const std::string list = t.read_net("SUBS_.LST");
    for (const auto& d : c.listed) {
      EXPECT_NE(list.find(d), std::string::npos) << d;
    }
    for (const auto& d : c.left_out) {
      EXPECT_EQ(list.find(d), std::string::npos) << d;
    }
    for (const auto& h : c.hosting) {
      // The blank ends the number; without it "@1=1" would also match "@1=12".
      EXPECT_NE(list.find(h + " "), std::string::npos) << h;
    }
  }
}

TEST(AnalysisE2e, CensoredDescriptionInTheList) {
  BbsTree t;
  seed_network(t);
  // 15 is 8 + 4 + 2 + 1, without the 16 that stands for vulgarity. With that bit the sub would be
  // left out instead of being censored and listed.
  RunResult r = t.run({"/N:TESTNET", "/V", "/O:15"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string list = t.read_net("SUBS_.LST");
  const size_t at = list.find("VULG ");
  ASSERT_NE(at, std::string::npos) << list;
  const std::string line = list.substr(at, list.find("\r\n", at) - at);
  // Censoring stores the description in capitals, hence "PROG" although SUBS.INF has
  // "Programming".
  const size_t prog = line.find("PROG");
  ASSERT_NE(prog, std::string::npos) << line;
  EXPECT_EQ(line.substr(prog + 7), "MING TIPS") << line;
  // The symbols are random, so only their membership in the set is checked. "PROG" takes four
  // characters and the three censored ones follow, which is why the rest begins at prog + 7.
  for (size_t j = prog + 4; j < prog + 7; ++j) {
    EXPECT_NE(std::string("#@$%&*?_+~").find(line[j]), std::string::npos) << line;
  }
  // Without /E no message goes out, although the vulgar word was found.
  EXPECT_TRUE(sent(r).empty());
}

}  // namespace
}  // namespace qm::testing
