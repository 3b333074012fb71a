// A coordinator's DOS-era tree moved to Linux as it was: CONFIG.DAT and NETWORKS.DAT name
// C:\BBS\... in upper case, the tree on disk is in lower case, and the BBS is on two
// networks, so the usage notice also goes to the other one's directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "include/quilmark.h"
#include "netout/packets.h"
#include "support/bbs_tree.h"
#include "support/command_recorder.h"
#include "support/tree_files.h"

namespace qm::testing {
namespace {

const std::vector<std::string> kUpdate = {"/N:RUSHNET", "/A:0", "/R", "/E"};

// The sample's network in bbs/net as RushNet, node 7, and bbs/wwivnet as WWIVnet, whose
// fixed contact @1 gets a copy of the usage notice.
void build_dos_tree(BbsTree* tree) {
  tree->copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs", {});
  for (const char* dir : {"NET", "DATA", "GFILES"}) {
    std::string lower = dir;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    std::filesystem::create_directories(tree->path("bbs"));
    std::filesystem::rename(tree->path(dir), tree->path("bbs/" + lower));
  }
  tree->write("bbs/wwivnet/bbslist.net", "@1 & WWIVnet's coordinator\r\n@7 This BBS\r\n");
  tree->write_config("C:\\BBS\\GFILES\\", "C:\\BBS\\DATA\\", "Odalys Wrenfield");
  tree->write_networks({{"RushNet", "C:\\BBS\\NET\\", 7}, {"WWIVnet", "C:\\BBS\\WWIVNET\\", 7}});
  std::filesystem::rename(tree->path("DATA/NETWORKS.DAT"), tree->path("bbs/data/NETWORKS.DAT"));
  std::filesystem::remove(tree->path("DATA"));
}

std::vector<Packet> packets_in(const BbsTree& tree, const std::string& dir) {
  std::vector<Packet> packets;
  const std::string p100 = tree.find(dir + "/P100.NET");
  if (p100.empty()) return packets;
  std::string error;
  EXPECT_TRUE(decode_packets(tree.read(p100), &packets, &error)) << error;
  return packets;
}

bool has_line(const RunResult& r, const std::string& line) {
  return std::find(r.log_lines.begin(), r.log_lines.end(), line) != r.log_lines.end();
}

// Everything the run makes goes into the directories as they are on disk: network1.bsy
// under the configured case could not be made, and every update rolled back.
TEST(DosTreeE2e, AnUpdateMakesItsFilesWhereTheDirectoriesAreOnDisk) {
  BbsTree tree;
  build_dos_tree(&tree);
  tree.clock = utc_seconds(2027, 1, 1);  // under /A:0 the notice goes out on the 1st
  const RunResult r = tree.run(kUpdate, {"QUILMARK_DRIVE_C=" + tree.root()});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_FALSE(tree.exists("BBS"));
  EXPECT_NE(tree.find("bbs/net/SUBS.LST"), "");
  EXPECT_NE(tree.find("bbs/net/SUB_.INF"), "");
  EXPECT_EQ(tree.find("bbs/net/network1.bsy"), "");
  const std::vector<Packet> own = packets_in(tree, "bbs/net");
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.back().text, "RushNet: Received SUBS.LST updates from Odalys Wrenfield #1 @7.");
  // The notice's copy reached the other network, and each copy was logged.
  const std::vector<Packet> other = packets_in(tree, "bbs/wwivnet");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].header.tosys, 1);
  EXPECT_TRUE(has_line(r, "Sending the usage notice to @1 on WWIVnet."));
  EXPECT_TRUE(has_line(r, "Sending the usage notice to @1 on RushNet."));
}

// The other network's software holding its semaphore is that network's business: the run's
// own network gets everything, and the run says what did not go out where.
TEST(DosTreeE2e, AnotherNetworksBusySemaphoreIsAWarningOnly) {
  BbsTree tree;
  build_dos_tree(&tree);
  tree.clock = utc_seconds(2027, 1, 1);
  tree.write("bbs/wwivnet/network1.bsy", "WWIVnet's network1 at work\r\n");
  const RunResult r =
      tree.run(kUpdate, {"QUILMARK_DRIVE_C=" + tree.root(), "QUILMARK_BUSY_WAIT_MS=0"});
  EXPECT_EQ(r.status, 0) << r.errors;
  const std::string busy = "The network software is busy (" + tree.root() +
                           "BBS/WWIVNET/network1.bsy): the packets for that network were not sent.";
  EXPECT_EQ(r.errors, "quilmark: warning: " + busy + "\n");
  EXPECT_TRUE(has_line(r, "Warning: " + busy));
  EXPECT_TRUE(has_line(r, "Exiting Program (Time:  0.00 seconds): ErrorLevel 0."));
  EXPECT_EQ(tree.find("bbs/wwivnet/P100.NET"), "");
  const std::vector<Packet> own = packets_in(tree, "bbs/net");
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(std::count_if(own.begin(), own.end(),
                          [](const Packet& p) { return p.header.main_type == 9; }),
            1);
  EXPECT_NE(tree.find("bbs/net/SUBS.LST"), "");
  EXPECT_NE(r.screen.find("Not sent to " + tree.root() + "BBS/WWIVNET/: 1 usage notice to 1 host."),
            std::string::npos)
      << r.screen;
  EXPECT_NE(r.screen.find("List packets: 1 file to 40 nodes."), std::string::npos);
}

// Nights of such a coordinator: a split list sent through QUILMARK.CMD, a host's reply
// that came twice, no usage notice, parts resent, a catch-all category that is gone.
TEST(DosTreeE2e, TheNightsOfASplitListSentThroughTheCommandFile) {
  BbsTree tree;
  build_dos_tree(&tree);
  write_recorder(tree, "netsend");
  PathPrefix path(tree.path("bin"));
  tree.write("bbs/net/QUILMARK.CMD", "netsend %3 %2\r\n");
  const std::string reply = "CHESS      50 R     Chess by Mail~11\r\n";
  tree.write("bbs/net/subs.inf", tree.read("bbs/net/subs.inf") + reply + reply);
  const std::vector<std::string> env = {"QUILMARK_DRIVE_C=" + tree.root()};

  // The update day: every part is published, the gap warned of, the programs get the
  // directory as it is on disk, and /B stops the notice to both networks.
  tree.clock = utc_seconds(2027, 2, 1);
  RunResult r = tree.run({"/N:RUSHNET", "/D:1", "/I", "/B", "/N"}, env);
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string net = tree.root() + "BBS/NET/";
  EXPECT_EQ(r.errors, "quilmark: warning: " + net +
                          "SUBS.15 is missing: WWIV's BoardEdit reads the parts up to the first "
                          "missing number and offers none of " +
                          net + "SUBS.16 on.\n");
  for (const char* part : {"bbs/net/SUBS.14", "bbs/net/SUBS.16", "bbs/net/SUBS.99"})
    EXPECT_NE(tree.find(part), "") << part;
  EXPECT_EQ(tree.read("ARGV.TXT"), "netsend|" + tree.root() + "bbs/net/|RUSHNET\n");
  EXPECT_TRUE(has_line(r, "netsend> netsend: 2 arguments"));
  EXPECT_TRUE(has_line(r, "Passed over 1 line of " + net + "SUBS.INF sent again."));
  for (const std::string& l : r.log_lines)
    EXPECT_EQ(l.find("usage notice"), std::string::npos) << l;
  EXPECT_TRUE(packets_in(tree, "bbs/wwivnet").empty());
  // The programs send the list: no ping and no list packet, the faults' SSMs and the
  // announcement after the programs ran.
  std::vector<Packet> own = packets_in(tree, "bbs/net");
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(std::all_of(own.begin(), own.end(),
                          [](const Packet& p) { return p.header.main_type == 15; }));
  EXPECT_EQ(own.back().text, "RushNet: Received SUBS.LST updates from Odalys Wrenfield #1 @7.");

  // Parts resent by hand: one that is not there is named, and announced to nobody.
  tree.clock = utc_seconds(2027, 2, 2);
  r = tree.run({"/N:RUSHNET", "/SEND:15"}, env);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.errors, "quilmark: " + net + "SUBS.15 not found: nothing was sent\n");
  own = packets_in(tree, "bbs/net");
  EXPECT_EQ(own.back().text, "Quilmark Exited abnormally: EL=3");
  r = tree.run({"/N:RUSHNET", "/SEND:14-20"}, env);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(has_line(r, "Updating " + net + "SUBS.16 to the entire net!"));
  EXPECT_TRUE(has_line(r, "Updating " + net + "SUBS.17 to the entire net!"));

  // A catch-all category CATEG.NET no longer has: the subs keep a section of their own.
  tree.write("bbs/net/subs.inf", reply + "BADCAT     50 R     Nowhere~42\r\n");
  r = tree.run({"/N:RUSHNET", "/C:15"}, env);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors,
            "quilmark: warning: /C:15 names no category of CATEG.NET: subs with a bad category get "
            "a section of their own.\n");
  EXPECT_NE(tree.read("bbs/net/subs_.lst").find("[NONE] \"Invalid CATEGory Number\""),
            std::string::npos);
}

}  // namespace
}  // namespace qm::testing
