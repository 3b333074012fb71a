// quilmark-pkt against packet files built here: the one-line summaries, the full view,
// escaping of what comes from the packets, damaged and foreign files, several files at
// once and usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/records.h"
#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

std::string packet(net_header_rec h, const std::vector<uint16_t>& nodes, std::string_view text) {
  h.list_len = static_cast<uint16_t>(nodes.size());
  h.length = static_cast<uint32_t>(text.size());
  std::string out;
  h.encode_to(&out);
  for (uint16_t n : nodes)
    out += std::string{static_cast<char>(n & 0xff), static_cast<char>(n >> 8)};
  out += text;
  return out;
}

net_header_rec header(uint16_t main, uint16_t minor, uint32_t daten) {
  net_header_rec h;
  h.fromsys = 1;
  h.fromuser = 1;
  h.main_type = main;
  h.minor_type = minor;
  h.daten = daten;
  return h;
}

// An SSM to one node with colour codes and a quote, a ping to three nodes at the last
// second a 32-bit date can hold, a sub list to seven nodes with CP437 and an ESC, and
// a packet of a kind the tool has no name for.
struct Sample {
  std::string ssm, ping, sublist, other;
  std::string all() const { return ssm + ping + sublist + other; }
};

Sample sample() {
  Sample s;
  net_header_rec h = header(15, 0, static_cast<uint32_t>(utc_seconds(2026, 12, 20, 12, 0, 5)));
  h.tosys = 7;
  h.touser = 1;
  s.ssm = packet(h, {},
                 "Sub \x03"
                 "3FOO\x03"
                 "0 is a \"dup\" \\ type");
  s.ping = packet(header(20, 0, 0xffffffffu), {1, 2, 5}, "!");
  s.sublist = packet(header(9, 3, kSubListDaten), {1, 2, 5, 300, 65535, 8, 9},
                     "\xc4\xc4 List\r\n\x1b[2Jgone\nx\r\n");
  s.other = packet(header(2, 0, 0), {}, "");
  return s;
}

struct PktTool {
  BbsTree tree;
  PktTool() {
    tree.binary = QUILMARK_PKT_BINARY;
    tree.full_screen = false;
  }
  RunResult run(const std::vector<std::string>& args) { return tree.run(args); }
};

TEST(PktToolTest, OneLinePerPacket) {
  PktTool t;
  Sample s = sample();
  t.tree.write("P100.NET", s.all());
  RunResult r = t.run({"P100.NET"});
  EXPECT_EQ(r.status, 0) << r.errors;
  size_t o2 = s.ssm.size(), o3 = o2 + s.ping.size(), o4 = o3 + s.sublist.size();
  EXPECT_EQ(r.screen,
            "0: 15/0 ssm from @1 #1 to @7 #1, 2026-12-20 12:00:05, 29 bytes: "
            "\"Sub \\x033FOO\\x030 is a \\\"dup\\\" \\\\ type\"\n" +
                std::to_string(o2) +
                ": 20/0 ping from @1 #1 list 3: @1 @2 @5, 2106-02-07 06:28:15, 1 bytes\n" +
                std::to_string(o3) +
                ": 9/3 sublist from @1 #1 list 7: @1 @2 @5 @300 @65535 ..., "
                "1992-12-23 22:11:23 (fixed for sub lists), 21 bytes\n" +
                std::to_string(o4) +
                ": 2/0 type 2 from @1 #1 to @0 #0, 1970-01-01 00:00:00, 0 bytes\n");
  EXPECT_EQ(r.errors, "");
}

TEST(PktToolTest, FullViewShowsEveryNodeAndTheWholeText) {
  PktTool t;
  Sample s = sample();
  t.tree.write("p.net", s.ping + s.sublist);
  for (const char* opt : {"-v", "--full"}) {
    RunResult r = t.run({opt, "p.net"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.screen,
              "0: 20/0 ping from @1 #1 list 3: @1 @2 @5, 2106-02-07 06:28:15, 1 bytes\n"
              "    | !\n"
              "31: 9/3 sublist from @1 #1 list 7: @1 @2 @5 @300 @65535 @8 @9, "
              "1992-12-23 22:11:23 (fixed for sub lists), 21 bytes\n"
              "    | \\xc4\\xc4 List\n"
              "    | \\x1b[2Jgone\\x0ax\n");
  }
}

// With a UTF-8 locale the CP437 box characters show as such; control bytes stay escaped.
TEST(PktToolTest, Cp437TextInAUtf8Locale) {
  PktTool t;
  t.tree.write("p.net", sample().sublist);
  RunResult r = t.tree.run({"--full", "p.net"}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.screen.find("    | \u2500\u2500 List\n    | \\x1b[2Jgone\\x0ax\n"), std::string::npos)
      << r.screen;
}

// A damaged packet: those in front are listed, the message names where it starts.
TEST(PktToolTest, TruncatedFileStopsAtTheDamagedPacket) {
  Sample s = sample();
  const std::string good = s.ssm + s.ping;
  const std::string offset = "byte " + std::to_string(good.size());
  const struct {
    const char* what;
    std::string tail;
  } cases[] = {
      {"cut in the header", s.sublist.substr(0, 10)},
      {"cut in the node list", s.sublist.substr(0, 24 + 5)},
      {"cut in the text", s.sublist.substr(0, s.sublist.size() - 1)},
      {"length beyond the file", packet(header(15, 0, 0), {}, "abc").substr(0, 26)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PktTool t;
    t.tree.write("P100.NET", good + c.tail);
    RunResult r = t.run({"P100.NET"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.screen.begin(), r.screen.end(), '\n'), 2) << r.screen;
    EXPECT_EQ(r.screen.substr(r.screen.find('\n') + 1, std::to_string(s.ssm.size()).size() + 6),
              std::to_string(s.ssm.size()) + ": 20/0")
        << r.screen;
    EXPECT_NE(r.errors.find(offset), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("P100.NET"), std::string::npos) << r.errors;
  }
}

TEST(PktToolTest, MissingFileAndUsageErrors) {
  PktTool t;
  t.tree.write("a.net", "");
  RunResult r = t.run({"nothing.net"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("nothing.net: no such file"), std::string::npos) << r.errors;
  EXPECT_EQ(r.screen, "");

  r = t.run({"a.net"});  // no packets at all is a valid file
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen, "a.net holds no packets.\n");

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-x", "a.net"}, {"--verbose"}}) {
    r = t.run(args);
    EXPECT_EQ(r.status, 64) << ::testing::PrintToString(args);
    EXPECT_NE(r.errors.find("usage: quilmark-pkt"), std::string::npos);
  }
  // A file name from the command line is not echoed raw either.
  r = t.run({"bad\x1b[31mname"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("bad\\x1b[31mname"), std::string::npos) << r.errors;
}

// Only a sub list's date is the fixed one; another packet of that second is dated as any.
TEST(PktToolTest, OnlySubListsCarryTheFixedDate) {
  PktTool t;
  t.tree.write("p.net", packet(header(15, 0, kSubListDaten), {}, "x"));
  RunResult r = t.run({"p.net"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.screen, "0: 15/0 ssm from @1 #1 to @0 #0, 1992-12-23 22:11:23, 1 bytes: \"x\"\n");
}

// A file whose first header cannot be a packet's is named as such, not as a cut packet
// file; one that starts with a whole packet is a packet file, however it goes on.
TEST(PktToolTest, ForeignFilesAreNoPacketFiles) {
  Sample s = sample();
  const struct {
    const char* what;
    std::string bytes;
    bool packet_file;
  } cases[] = {
      {"a list given by mistake", "------ RushNet Subs List ------\r\nTYPE HOST\r\n", false},
      {"main type 0", std::string(30, '\0'), false},
      {"main type above 255", packet(header(0x4142, 0, 0), {}, "abc"), false},
      {"a cut first packet", s.ssm.substr(0, 20), true},
      {"text after a whole packet", s.ping + "TYPE HOST DESCRIPTION\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PktTool t;
    t.tree.write("x.net", c.bytes);
    RunResult r = t.run({"x.net"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors.find("x.net: not a packet file") != std::string::npos, !c.packet_file)
        << r.errors;
    if (!c.packet_file) {
      EXPECT_EQ(r.screen, "");
    }
  }
}

// Several files: a heading before each, every file listed whatever the others hold, and
// the worst outcome as the exit status.
TEST(PktToolTest, SeveralFilesEachUnderAHeading) {
  PktTool t;
  Sample s = sample();
  t.tree.write("a.net", s.other);
  t.tree.write("b.net", "");
  t.tree.write("c.net", s.ssm.substr(0, 30));
  RunResult r = t.run({"a.net", "b.net"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.screen,
            "==> a.net <==\n"
            "0: 2/0 type 2 from @1 #1 to @0 #0, 1970-01-01 00:00:00, 0 bytes\n"
            "\n==> b.net <==\n"
            "b.net holds no packets.\n");

  r = t.run({"c.net", "missing.net", "a.net"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.screen,
            "==> c.net <==\n\n==> missing.net <==\n\n==> a.net <==\n"
            "0: 2/0 type 2 from @1 #1 to @0 #0, 1970-01-01 00:00:00, 0 bytes\n");
  EXPECT_NE(r.errors.find("c.net: truncated"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("missing.net: no such file"), std::string::npos) << r.errors;
}

// The man page's example after a dry run that sends nothing: the preview has no P100.NET,
// which is no error. A P100.NET missing elsewhere still is.
TEST(PktToolTest, DryRunThatSendsNothing) {
  BbsTree t;
  t.copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/wwiv5-bbs", {{"RushNet", "net", 1}});
  t.full_screen = false;
  RunResult run = t.run({"/N:RUSHNET", "--dry-run"});
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_FALSE(t.exists("quilmark-dry-run/P100.NET"));
  ASSERT_TRUE(t.exists("quilmark-dry-run/CHANGES.TXT"));

  t.binary = QUILMARK_PKT_BINARY;
  RunResult r = t.run({"quilmark-dry-run/P100.NET"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.screen, "quilmark-dry-run/P100.NET holds no packets: the dry run sends nothing.\n");
  EXPECT_EQ(r.errors, "");

  r = t.run({"net/P100.NET"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("net/P100.NET: no such file"), std::string::npos) << r.errors;
}

}  // namespace
}  // namespace qm::testing
