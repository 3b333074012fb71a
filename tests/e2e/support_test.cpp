// Checks of the end-to-end test helper itself: the tree it builds and the runner.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "include/coding.h"
#include "include/records.h"
#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

TEST(BbsTreeTest, BuildsTheTreeAndRemovesIt) {
  std::string root;
  {
    BbsTree tree;
    root = tree.root();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("NET")));
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("GFILES")));

    std::string cfg = tree.read("CONFIG.DAT");
    ASSERT_EQ(cfg.size(), configrec::kSize);
    configrec c;
    std::copy(cfg.begin(), cfg.end(), reinterpret_cast<char*>(c.raw));
    EXPECT_EQ(c.gfilesdir(), "GFILES\\");
    EXPECT_EQ(c.datadir(), "DATA\\");
    EXPECT_EQ(c.sysopname(), "Test Sysop");
    EXPECT_EQ(cfg.substr(123, 8), std::string("GFILES\\\0", 8));
    EXPECT_EQ(cfg.substr(836, 11), std::string("Test Sysop\0", 11));
    // Nothing but the three fields is set.
    size_t set = 0;
    for (char ch : cfg)
      set += ch != '\0';
    EXPECT_EQ(set, 7u + 5u + 10u);

    std::string nets = tree.read("DATA/NETWORKS.DAT");
    ASSERT_EQ(nets.size(), net_networks_rec::kSize);
    net_networks_rec n = net_networks_rec::decode(nets.data());
    EXPECT_EQ(n.type, 0);
    EXPECT_EQ(n.name, "TESTNET");
    EXPECT_EQ(n.dir, "NET\\");
    EXPECT_EQ(n.sysnum, 1);
    EXPECT_EQ(nets.substr(86, 2), std::string("\x01\x00", 2));

    tree.write_net("sub dir/x.txt", "abc");
    EXPECT_EQ(tree.read_net("sub dir/x.txt"), "abc");
    EXPECT_EQ(tree.find("net/SUB DIR/X.TXT"), "NET/sub dir/x.txt");
    EXPECT_EQ(tree.find("NET/missing"), "");
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(BbsTreeTest, UtcSeconds) {
  EXPECT_EQ(utc_seconds(1970, 1, 1, 0), 0);
  EXPECT_EQ(utc_seconds(1992, 12, 23, 22, 11, 23), int64_t{kSubListDaten});
  EXPECT_EQ(utc_seconds(2000, 2, 29, 0), 951782400);
  EXPECT_EQ(utc_seconds(2026, 12, 20), BbsTree().clock);
}

// The runner is checked with a shell standing in for the program, so that it can show
// the environment, directory and input the program gets and write to the log and P100.NET.
TEST(BbsTreeTest, RunnerHandsOverEnvironmentAndCollectsWhatTheRunAdded) {
  BbsTree tree;
  tree.binary = "/bin/sh";
  tree.write("quilmark.log", "earlier run\r\n");  // a lower-case tree's log
  std::string old_packet, new_packet;
  net_header_rec h;
  h.main_type = 20;
  h.list_len = 1;
  h.length = 1;
  h.encode_to(&old_packet);
  old_packet += std::string("\x05\x00!", 3);
  h.main_type = 15;
  h.list_len = 0;
  h.tosys = 7;
  h.touser = 1;
  h.length = 2;
  h.encode_to(&new_packet);
  new_packet += "hi";
  tree.write_net("p100.net", old_packet);  // found ignoring case
  tree.write("pkt.bin", new_packet);

  RunResult r = tree.run({"-c",
                          "echo \"$TZ|$LANG|$QUILMARK_CLOCK|$EXTRA|$HOME\"; pwd -P; cat;"
                          "printf 'one\\r\\ntwo\\r\\n' >> QUILMARK.LOG;"
                          "cat pkt.bin >> NET/p100.net; echo oops >&2; exit 3"},
                         {"EXTRA=x"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.screen,
            "UTC|C|1797768000|x|\n" + std::filesystem::canonical(tree.root()).string() + "\n");
  EXPECT_EQ(r.errors, "oops\n");
  EXPECT_EQ(r.log_lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(r.p100, new_packet);
  ASSERT_EQ(r.packets.size(), 1u);
  EXPECT_EQ(r.packets[0].header.tosys, 7);
  EXPECT_EQ(r.packets[0].text, "hi");

  // A log made by the run itself is taken whole; nothing added means no lines.
  tree.remove("quilmark.log");
  r = tree.run({"-c", "printf 'a\\r\\nb' > QUILMARK.LOG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.log_lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(r.p100.empty());
  r = tree.run({"-c", "exit 0"});
  EXPECT_TRUE(r.log_lines.empty());
}

// The real program by default, and the P100.NET of the network /N names, not the first
// one's: a run that cannot start there sends the abnormal-exit SSM to its own node.
TEST(BbsTreeTest, RunsTheRealProgramAndCollectsTheNamedNetwork) {
  BbsTree tree;
  tree.write_networks({{"TESTNET", "NET\\", 1}, {"OTHER", "ONET\\", 9}});
  tree.write_net("SUBS.INF", "");
  tree.write("ONET/BBSLIST.NET", "");
  RunResult r = tree.run({"/N:OTHER"});
  EXPECT_EQ(r.status, 4) << r.errors;
  ASSERT_FALSE(r.log_lines.empty());
  EXPECT_TRUE(r.log_lines.back().ends_with(" Exiting Program (Time:  0.00 seconds): ErrorLevel 4."))
      << r.log_lines.back();
  ASSERT_EQ(r.packets.size(), 1u);
  EXPECT_EQ(r.packets[0].header.tosys, 9);
  EXPECT_EQ(r.packets[0].text, "Quilmark Exited abnormally: EL=4");
}

}  // namespace
}  // namespace qm::testing
