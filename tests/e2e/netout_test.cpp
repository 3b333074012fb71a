// The real binary sending list files: every /SEND form on a three-node network, the
// update run with and without /U, and the bare /N switch running QUILMARK.CMD.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "include/records.h"
#include "support/bbs_tree.h"
#include "support/command_recorder.h"

namespace qm::testing {
namespace {

// Runs the real program on a scratch BBS tree and checks its exit status, log lines and the
// packets it leaves behind. One group of tests starts from ready-made list files laid down by
// write_network; the other starts from the SUBS.INF and CATEG.NET of write_update_network, so the
// run has to build the lists before sending them. kinds boils a run down to its packet types: 9
// for a list, 15 for the announcement, 20 for the ping. Tests assert that sequence first, because
// later checks index into the packets.
const char kNodes[] =
    "@1     555-555-0001 #2400 <HUB> [ &  ] Test Coordinator BBS\r\n"
    "@2     555-555-0002 #2400       [    ] Second BBS\r\n"
    "@5     555-555-0005 #9600       [    ] Fifth BBS\r\n";

// SUBS.5 is left out on purpose: /SEND has to step over the gap and still reach SUBS.6, and
// /SEND:2-5 has to end with SUBS.4.
const char* const kListFiles[] = {"SUBS.LST", "SUBS.1", "SUBS.2", "SUBS.3", "SUBS.4", "SUBS.6"};

// Distinct contents with the bytes a text copy would mangle: CR LF, a lone LF, a
// colour code, a NUL and a Ctrl-Z in the middle.
std::string list_text(const std::string& name) {
  // The literal is split after \x03 because a hex escape takes every hex digit that follows, so
  // the 5 and c of "5colour" would join it. The NUL is added as a one-character string, since
  // appending a literal stops at its first NUL.
  return "Subs list " + name + "\r\n\x03" + "5colour\nlone LF" + std::string(1, '\0') +
         "\x1a after ^Z\r\n";
}

void write_network(BbsTree& tree) {
  tree.write_net("BBSLIST.NET", kNodes);
  for (const char* f : kListFiles)
    tree.write_net(f, list_text(f));
}

// Every packet of a run as (main_type, minor_type).
std::vector<std::pair<int, int>> kinds(const RunResult& r) {
  std::vector<std::pair<int, int>> out;
  for (const Packet& p : r.packets)
    out.emplace_back(p.header.main_type, p.header.minor_type);
  return out;
}

// Matches whole lines only, so a line logged with a free-memory figure in front would not be
// found.
bool has_line(const RunResult& r, const std::string& line) {
  for (const auto& l : r.log_lines)
    if (l == line) return true;
  return false;
}

TEST(NetoutE2e, SendFormsSendTheChosenFilesAndAnnounceThem) {
  using Kinds = std::vector<std::pair<int, int>>;
  const struct {
    const char* arg;
    Kinds kinds;
    const char* announcement;
  } cases[] = {
      {"/SEND",
       {{9, 0}, {9, 1}, {9, 2}, {9, 3}, {9, 4}, {9, 6}, {15, 0}},
       "TESTNET: Received SUBS.LST updates from Test Sysop #1 @1."},
      {"/SEND:0", {{9, 0}, {15, 0}}, "TESTNET: Received SUBS.LST update from Test Sysop #1 @1."},
      {"/SEND:3", {{9, 3}, {15, 0}}, "TESTNET: Received SUBS.3 update from Test Sysop #1 @1."},
      {"/SEND:2-5",
       {{9, 2}, {9, 3}, {9, 4}, {15, 0}},
       "TESTNET: Received SUBS.LST updates from Test Sysop #1 @1."},
  };
  BbsTree tree;
  write_network(tree);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    RunResult r = tree.run({"/N:TESTNET", c.arg});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(kinds(r), c.kinds);
    size_t at = 0;
    for (const Packet& p : r.packets) {
      EXPECT_EQ(p.offset, at);
      at += net_header_rec::kSize + 2 * p.nodes.size() + p.text.size();
      EXPECT_EQ(p.header.tosys, 0);
      EXPECT_EQ(p.header.touser, p.header.main_type == 15 ? 1 : 0);
      EXPECT_EQ(p.header.fromsys, 1);
      EXPECT_EQ(p.header.fromuser, 1);
      EXPECT_EQ(p.header.list_len, 3);
      EXPECT_EQ(p.nodes, (std::vector<uint16_t>{1, 2, 5}));
      EXPECT_EQ(p.header.length, p.text.size());
      EXPECT_EQ(p.header.method, 0);
      if (p.header.main_type == 9) {
        EXPECT_EQ(p.header.daten, kSubListDaten);
        const std::string name =
            p.header.minor_type == 0 ? "SUBS.LST" : "SUBS." + std::to_string(p.header.minor_type);
        EXPECT_EQ(p.text, list_text(name));
        EXPECT_TRUE(has_line(r, "Updating NET/" + name + " to the entire net!")) << name;
      } else {
        EXPECT_EQ(p.header.daten, static_cast<uint32_t>(tree.clock));
        EXPECT_EQ(p.text, c.announcement);
      }
    }
    EXPECT_EQ(at, r.p100.size());
    EXPECT_TRUE(has_line(r, "SENDING files only."));
  }

  // Every part there is goes, whatever the gaps before it, with a warning of the first gap.
  tree.remove("NET/SUBS.LST");
  tree.remove("NET/SUBS.1");
  tree.write_net("SUBS.17", list_text("SUBS.17"));
  RunResult r = tree.run({"/N:TESTNET", "/SEND"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(kinds(r), (Kinds{{9, 2}, {9, 3}, {9, 4}, {9, 6}, {9, 17}, {15, 0}}));
  EXPECT_EQ(r.errors,
            "quilmark: warning: NET/SUBS.1 is missing: WWIV's BoardEdit reads the parts up to the "
            "first missing number and offers none of NET/SUBS.2 on.\n");
  r = tree.run({"/N:TESTNET", "/SEND:7-20"});
  EXPECT_EQ(kinds(r), (Kinds{{9, 17}, {15, 0}}));

  // A part that is not there is named, and nobody is told that it went out.
  for (const char* arg : {"/SEND:15", "/SEND:7-16"}) {
    SCOPED_TRACE(arg);
    r = tree.run({"/N:TESTNET", arg});
    EXPECT_EQ(r.status, 3);
    ASSERT_EQ(kinds(r), (Kinds{{15, 0}}));
    EXPECT_EQ(r.packets[0].text, "Quilmark Exited abnormally: EL=3");
  }
  EXPECT_EQ(r.errors, "quilmark: no list file from 7 to 16 in NET/: nothing was sent\n");
  r = tree.run({"/N:TESTNET", "/SEND:15"});
  EXPECT_EQ(r.errors, "quilmark: NET/SUBS.15 not found: nothing was sent\n");
  EXPECT_TRUE(has_line(r, "Cannot locate NET/SUBS.15!"));
}

// An update run split by category (/I) publishes SUBS.LST and one file per category
// with subs: categories 5 and 7 have none, so the walk meets a gap and goes on.
void write_update_network(BbsTree& tree) {
  tree.write_net("BBSLIST.NET", kNodes);
  // The number after ~ is the category: ~1 to ~4 and ~6 lead to SUBS.1 to SUBS.4 and SUBS.6.
  tree.write_net("SUBS.INF",
                 "GAMES 1 RT Fun games~1\r\nCHAT 2 R Chatting~2\r\nPROG 5 R Programming~3\r\n"
                 "SCI 1 R Science~4\r\nART 2 R Art things~6\r\n");
  tree.write_net("CATEG.NET",
                 "1.Games\r\n2.Chat\r\n3.Programming\r\n4.Science\r\n5.Empty\r\n6.Art\r\n7.Empty "
                 "too\r\n");
}

TEST(NetoutE2e, UpdateRunSendsPingListsAndAnnouncementUnlessU) {
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "/U" : "announced");
    // A new tree for each pass, so lists published by the first run cannot satisfy the second.
    BbsTree tree;
    write_update_network(tree);
    std::vector<std::string> args = {"/N:TESTNET", "/A", "/I"};
    if (quiet) args.push_back("/U");
    RunResult r = tree.run(args);
    EXPECT_EQ(r.status, 0);

    using Kinds = std::vector<std::pair<int, int>>;
    // Order matters: the ping goes first, then the lists by rising number, and the announcement
    // last. /U drops only the announcement.
    Kinds want = {{20, 0}, {9, 0}, {9, 1}, {9, 2}, {9, 3}, {9, 4}, {9, 6}};
    if (!quiet) want.emplace_back(15, 0);
    ASSERT_EQ(kinds(r), want);
    EXPECT_EQ(r.packets[0].text, "!");
    EXPECT_EQ(r.packets[0].header.daten, static_cast<uint32_t>(tree.clock));
    for (const Packet& p : r.packets) {
      EXPECT_EQ(p.nodes, (std::vector<uint16_t>{1, 2, 5}));
      if (p.header.main_type != 9) continue;
      const std::string name =
          p.header.minor_type == 0 ? "SUBS.LST" : "SUBS." + std::to_string(p.header.minor_type);
      EXPECT_EQ(p.header.daten, kSubListDaten);
      EXPECT_EQ(p.text, tree.read_net(name)) << name;  // the published file, byte for byte
    }
    if (!quiet) {
      EXPECT_EQ(r.packets.back().text, "TESTNET: Received SUBS.LST updates from Test Sysop #1 @1.");
    }
    EXPECT_TRUE(has_line(r, "Sending SUBS.INF *PING*!"));
    EXPECT_TRUE(has_line(r, "Updating NET/SUBS.6 to the entire net!"));
  }
}

TEST(NetoutE2e, BareNRunsTheCommandFileInsteadOfSending) {
  BbsTree tree;
  write_network(tree);
  write_recorder(tree, "NETSEND");
  write_recorder(tree, "A");
  PathPrefix path(tree.path("bin"));
  tree.write_net("QUILMARK.CMD",
                 "# send it our own way\r\n"
                 "NETSEND %3SUBS.LST %2 %1\r\n"
                 "\r\n"
                 "A %4 %% B  C \r\n"
                 "A last; rm -rf $HOME");  // no line break, and no shell to read it

  RunResult r = tree.run({"/N:testnet", "/SEND", "/N"}, {"QUILMARK_FREE_MEMORY=654321"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(tree.read("ARGV.TXT"),
            "NETSEND|NET/SUBS.LST|testnet|0\n"
            "A|%4|%%|B||C|\n"
            "A|last;|rm|-rf|$HOME\n");
  // Only the announcement goes out: the command file did the sending.
  ASSERT_EQ(kinds(r), (std::vector<std::pair<int, int>>{{15, 0}}));
  EXPECT_EQ(r.packets[0].text, "TESTNET: Received SUBS.LST updates from Test Sysop #1 @1.");

  // Each program's line, and what it wrote, in the log; none of it on the run's streams.
  auto runs = [](const RunResult& r) {
    std::vector<std::string> out;
    for (const auto& l : r.log_lines) {
      if (l.find("execute") != std::string::npos || l.find("succeed") != std::string::npos ||
          l.find("> ") != std::string::npos || l.find("failed") != std::string::npos) {
        out.push_back(l);
      }
    }
    return out;
  };
  EXPECT_EQ(runs(r), (std::vector<std::string>{
                         "[654321] Attempting to execute \"NETSEND NET/SUBS.LST testnet 0\"",
                         "NETSEND> NETSEND: 3 arguments",
                         "NETSEND> NETSEND: done",
                         "[654321] Attempting to execute \"A %4 %% B  C \"",
                         "A> A: 6 arguments",
                         "A> A: done",
                         "[654321] Attempting to execute \"A last; rm -rf $HOME\"",
                         "A> A: 4 arguments",
                         "A> A: done",
                     }));
  EXPECT_EQ(r.screen.find("NETSEND:"), std::string::npos);

  // A line whose program fails, or is not there, ends the run with errorlevel 3, and the
  // nodes are not told that a list went out.
  tree.write_net("QUILMARK.CMD",
                 "NETSEND %3SUBS.LST %2 %1\r\n"
                 " # a blank first: a command\r\n"
                 "no-such-program %1\r\n"
                 "sh -c exit\x20"
                 "5\r\n"
                 "A after\r\n");
  r = tree.run({"/N:testnet", "/SEND", "/N"}, {"QUILMARK_FREE_MEMORY=654321"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(
      r.errors,
      "quilmark: line 2 of NET/QUILMARK.CMD failed (not found):  # a blank first: a command\n");
  for (const char* line : {"Line 2 of NET/QUILMARK.CMD failed (not found).",
                           "Line 3 of NET/QUILMARK.CMD failed (not found)."}) {
    EXPECT_TRUE(has_line(r, line)) << line;
  }
  ASSERT_EQ(kinds(r), (std::vector<std::pair<int, int>>{{15, 0}}));
  EXPECT_EQ(r.packets[0].text, "Quilmark Exited abnormally: EL=3");

  // Without QUILMARK.CMD nothing runs and nothing is sent but the notice of the failure.
  tree.remove("NET/QUILMARK.CMD");
  tree.remove("ARGV.TXT");
  r = tree.run({"/N:testnet", "/SEND", "/N"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.errors,
            "quilmark: NET/QUILMARK.CMD not found: the bare /N sends through its programs\n");
  ASSERT_EQ(kinds(r), (std::vector<std::pair<int, int>>{{15, 0}}));
  EXPECT_TRUE(has_line(r, "Cannot locate NET/QUILMARK.CMD!"));
  EXPECT_FALSE(tree.exists("ARGV.TXT"));
}

TEST(NetoutE2e, UpdateRunWithBareNRunsTheCommandFileInPlaceOfPingAndLists) {
  BbsTree tree;
  write_update_network(tree);
  write_recorder(tree, "NETSEND");
  PathPrefix path(tree.path("bin"));
  tree.write_net("QUILMARK.CMD", "NETSEND %3SUBS.LST %2 %1\r\n");
  // Here /N stands in for the sending half of an update run: neither a type 20 nor a type 9 packet
  // may appear, yet the announcement still goes out.
  RunResult r = tree.run({"/N:TESTNET", "/A", "/N"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(tree.read("ARGV.TXT"), "NETSEND|NET/SUBS.LST|TESTNET|0\n");
  ASSERT_EQ(kinds(r), (std::vector<std::pair<int, int>>{{15, 0}}));
  EXPECT_EQ(r.packets[0].text, "TESTNET: Received SUBS.LST updates from Test Sysop #1 @1.");
  EXPECT_TRUE(has_line(r, "Internal update/ping code DISABLED!!"));
  EXPECT_FALSE(has_line(r, "Sending SUBS.INF *PING*!"));
}

}  // namespace
}  // namespace qm::testing
