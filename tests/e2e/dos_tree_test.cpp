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

}  // namespace
}  // namespace qm::testing
