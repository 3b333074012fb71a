// Packets and SSMs as they land in P100.NET: the bytes decoded back field by field, the
// SSM guard and cut, the node lists, and what a failed or truncated packet does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "include/coding.h"
#include "netout/distribution.h"
#include "netout/messenger.h"
#include "netout/netout_fixture.h"
#include "netout/outbox.h"
#include "netout/packets.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Each number takes two bytes, low byte first, so node 300 becomes 2C 01. The same layout is used
// for the 16-bit header fields.
std::string node_bytes(const std::vector<uint16_t>& nodes) {
  std::string s;
  for (uint16_t n : nodes)
    put_fixed16(&s, n);
  return s;
}

// A network directory in a temporary directory, which is also the current directory
// (for QUILMARK.LOG); the BBS is node 7 of "WWIVnet", typed as /N:WWIVNET.
class PacketTest : public NetoutTest {
 protected:
  // Overwrites the table from the front and sets the count; entries past the new count keep their
  // old values. Nothing checks the size, so the list must fit the table.
  void set_nodes(const std::vector<uint16_t>& nodes) {
    run_.tables.node_count = static_cast<int16_t>(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
      run_.tables.nodes[i].node = nodes[i];
  }

  // Sent packets are gathered in the outbox, so they must be handed over before P100.NET is read.
  // The checks are EXPECT because ASSERT cannot be used in a function that returns a value; on a
  // decoding error the caller gets the packets decoded so far.
  std::vector<Packet> packets() {
    std::vector<Packet> out;
    std::string error;
    EXPECT_TRUE(run_.outbox.hand_over());
    EXPECT_TRUE(decode_packets(read_bytes(dir_ / "P100.NET"), &out, &error)) << error;
    return out;
  }

  std::string log() const { return read_bytes(dir_ / "QUILMARK.LOG"); }
};

TEST_F(PacketTest, PingToThreeNodesIsExactly31Bytes) {
  set_nodes({1, 2, 5});
  send_ping(run_.io, &run_.messenger);

  // The seven 16-bit fields are tosys, touser, fromsys, fromuser, main_type, minor_type and
  // list_len. With the 4-byte date, the 4-byte text length and the 2-byte method they make 24
  // bytes; three nodes add 6 and the text "!" adds 1, giving 31.
  std::string want;
  for (uint16_t v : {0, 0, 7, 1, 20, 0, 3})
    put_fixed16(&want, v);
  put_fixed32(&want, static_cast<uint32_t>(kClock));
  put_fixed32(&want, 1);
  put_fixed16(&want, 0);
  want += node_bytes({1, 2, 5}) + "!";
  ASSERT_TRUE(run_.outbox.hand_over());
  EXPECT_EQ(read_bytes(dir_ / "P100.NET"), want);
  EXPECT_EQ(log(), "Sending SUBS.INF *PING*!\r\n");
}

TEST_F(PacketTest, SubListPacketsCarryTheFixedDateAndTheMinorTypeOfTheirExtension) {
  set_nodes({1, 2, 5});
  const struct {
    const char* name;
    uint16_t minor;
  } cases[] = {{"SUBS.LST", 0}, {"subs.lst", 0}, {"SUBS.12", 12}, {"SUBS.7", 7}, {"SUBS.ABC", 0}};
  for (const auto& c : cases) {
    // The literal is split after \x03 because a hex escape takes every hex digit that follows, and
    // "1e" would be swallowed. The closing \x1a belongs to the text and has to arrive in the
    // packet.
    const std::string text = std::string("list ") + c.name + "\r\n\x03" + "1end\x1a";
    write_bytes(dir_ / c.name, text);
    send_list_file(run_.io, &run_.messenger, run_.config.net_dir + c.name,
                   run_.config.net_dir + c.name);
    fs::remove(dir_ / c.name);  // SUBS.LST and subs.lst are never a pair here
  }
  // The list files are already deleted by now, so their text must have been taken when
  // send_list_file() was called, not at the hand-over.
  auto got = packets();
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const net_header_rec& h = got[i].header;
    EXPECT_EQ(h.tosys, 0);
    EXPECT_EQ(h.touser, 0);
    EXPECT_EQ(h.fromsys, 7);
    EXPECT_EQ(h.fromuser, 1);
    EXPECT_EQ(h.main_type, 9);
    EXPECT_EQ(h.minor_type, cases[i].minor);
    // Unlike the pings and SSMs, a list packet does not carry kClock, so changing the fixture's
    // clock must not change this value.
    EXPECT_EQ(h.daten, 725148683u);
    EXPECT_EQ(h.method, 0);
    EXPECT_EQ(got[i].nodes, (std::vector<uint16_t>{1, 2, 5}));
    EXPECT_EQ(got[i].text, std::string("list ") + cases[i].name + "\r\n\x03" + "1end\x1a");
    // The length counts the text alone; the 6 bytes of node numbers in front of it are covered by
    // list_len.
    EXPECT_EQ(h.length, got[i].text.size());
  }
  EXPECT_NE(log().find("Updating " + run_.config.net_dir + "SUBS.12 to the entire net!\r\n"),
            std::string::npos);
}

TEST_F(PacketTest, NodeListIsTheNodeTable) {
  // A node listed twice goes out twice; no work file left by an older version is read.
  set_nodes({1, 2, 2, 5});
  // Were this file read, node 9 would turn up in the decoded list.
  write_bytes(dir_ / "NODEHEAD.DAT", node_bytes({9, 9}));
  run_.messenger.send_ssm_all("");
  auto got = packets();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].header.list_len, 4);
  EXPECT_EQ(got[0].nodes, (std::vector<uint16_t>{1, 2, 2, 5}));
  EXPECT_EQ(got[0].header.length, 0u);
  EXPECT_EQ(got[0].header.daten, static_cast<uint32_t>(kClock));
  const std::string bytes = read_bytes(dir_ / "P100.NET");
  // A 24-byte header and four nodes of 2 bytes each, with no text: 32 bytes.
  EXPECT_EQ(bytes.size(), 24u + 8u);
  // Addressed to user 1 of every listed node: a BBS keeps a message to user 0 as no one's.
  EXPECT_EQ(bytes.substr(2, 2), std::string("\x01\x00", 2));
}

TEST_F(PacketTest, ManyNodeMessagesAreNotCutAndCanGoToASubset) {
  set_nodes({1, 2, 5});
  // All zeros decodes as a packet with no nodes and no text, so the next one starts at byte 24.
  // This shows that a hand-over appends to P100.NET instead of replacing it.
  const std::string earlier(24, '\0');  // a header-only packet left from an earlier run
  write_bytes(dir_ / "P100.NET", earlier);
  const std::string long_text(200, 'x');
  run_.messenger.send_ssm_all(long_text);
  // 300 and 65535 are not in the node table: a subset is sent as given, not matched against the
  // table. Both also need the high byte of a node number.
  const std::vector<uint16_t> subset = {5, 300, 65535};
  run_.messenger.send_ssm_all(
      "\x03"
      "2Thanks",
      &subset);
  auto got = packets();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].offset, 0u);
  EXPECT_EQ(got[1].offset, 24u);
  EXPECT_EQ(got[1].text, long_text);
  EXPECT_EQ(got[1].header.length, 200u);
  EXPECT_EQ(got[1].nodes, (std::vector<uint16_t>{1, 2, 5}));
  EXPECT_EQ(got[1].header.touser, 1);
  EXPECT_EQ(got[2].header.main_type, 15);
  EXPECT_EQ(got[2].header.touser, 1);
  EXPECT_EQ(got[2].header.list_len, 3);
  EXPECT_EQ(got[2].nodes, (std::vector<uint16_t>{5, 300, 65535}));
  EXPECT_EQ(got[2].text,
            "\x03"
            "2Thanks");
}

TEST_F(PacketTest, SsmGuardWritesNothing) {
  // The arguments are user, node, text and network index. Users 0 and 65535 and node 0 are the
  // guarded addresses, and tell_host() keeps the node rule too.
  run_.messenger.ssm(0, 5, "to nobody", 0);
  run_.messenger.ssm(65535, 5, "to nobody", 0);
  run_.messenger.ssm(1, 0, "to nowhere", 0);
  run_.messenger.tell_host(1, 0, "to nowhere");
  EXPECT_FALSE(fs::exists(dir_ / "P100.NET"));
  EXPECT_EQ(log(), "");
}

// The node goes in tosys and list_len stays 0, unlike the many-node messages. Exactly 80 bytes
// pass uncut; the 81st, the "b", is dropped.
TEST_F(PacketTest, SsmIsOnePacketWithoutListCutAt80Bytes) {
  const std::string s80(80, 'a');
  run_.messenger.ssm(1, 5, s80, 0);
  run_.messenger.ssm(3, 6, s80 + "b", 0);
  run_.messenger.tell_host(1, 5, "Bad sub");
  run_.messenger.tell_host(1, 5, std::string(71, 'c') + "dddddddddd");
  auto got = packets();
  ASSERT_EQ(got.size(), 4u);
  const net_header_rec& h = got[1].header;
  EXPECT_EQ(h.tosys, 6);
  EXPECT_EQ(h.touser, 3);
  EXPECT_EQ(h.fromsys, 7);
  EXPECT_EQ(h.fromuser, 1);
  EXPECT_EQ(h.main_type, 15);
  EXPECT_EQ(h.minor_type, 0);
  EXPECT_EQ(h.list_len, 0);
  EXPECT_EQ(h.daten, static_cast<uint32_t>(kClock));
  EXPECT_EQ(h.length, 80u);
  EXPECT_EQ(h.method, 0);
  EXPECT_EQ(got[0].text, s80);
  EXPECT_EQ(got[1].text, s80);
  EXPECT_EQ(got[2].text, "WWIVNET: Bad sub");
  EXPECT_EQ(got[2].header.length, 16u);
  // The prefix takes 9 of the 80 bytes.
  EXPECT_EQ(got[3].text, "WWIVNET: " + std::string(71, 'c'));
}

TEST_F(PacketTest, SsmOverAnotherNetworkGoesToItsDirectoryWithItsNodeNumber) {
  fs::create_directories(dir_ / "other");
  write_bytes(dir_ / "other" / "BBSLIST.NET", "");  // an upper-case directory
  // This becomes index 1, the last argument of ssm() below. The path ends in a slash because file
  // names are joined straight onto it.
  run_.config.networks.push_back({0, "IceNET", (dir_ / "other").string() + "/", 42});
  run_.messenger.ssm(1, 3, "hello", 1);
  // packets() would not do here: it reads the first network's P100.NET, and a missing file reads
  // as empty and decodes as no packets.
  ASSERT_TRUE(run_.outbox.hand_over());
  EXPECT_FALSE(fs::exists(dir_ / "P100.NET"));
  std::vector<Packet> got;
  std::string error;
  ASSERT_TRUE(decode_packets(read_bytes(dir_ / "other" / "P100.NET"), &got, &error)) << error;
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].header.fromsys, 42);
  EXPECT_EQ(got[0].header.tosys, 3);
  EXPECT_EQ(got[0].text, "hello");
}

TEST_F(PacketTest, FailedHandOverIsLoggedAndKeepsThePackets) {
  set_nodes({1, 2, 5});
  // A directory of that name makes opening the file for appending fail, whatever rights the test
  // runs with.
  fs::create_directories(dir_ / "P100.NET");  // cannot be appended to
  run_.messenger.ssm(1, 5, "lost", 0);
  run_.messenger.send_ssm_all("lost too");
  EXPECT_FALSE(run_.outbox.hand_over());
  // The failure is logged once for the file, not once for each of the two packets.
  EXPECT_EQ(log(), "Cannot write " + run_.config.net_dir + "P100.NET!\r\n");
  // The semaphore file must be gone after a failure as well, or it would stand in the way of the
  // next hand-over.
  EXPECT_FALSE(fs::exists(dir_ / "network1.bsy"));
  fs::remove(dir_ / "P100.NET");
  EXPECT_EQ(packets().size(), 2u);  // still gathered, in order, for a later hand-over
}

TEST_F(PacketTest, OnlyTheStartedHeaderWithItsOwnLengthIsDelivered) {
  set_nodes({1, 2, 5});
  // A text that is itself a well-formed packet, with no header started in front of it.
  std::string forged;
  net_header_rec h;
  h.main_type = 15;
  h.encode_to(&forged);
  EXPECT_FALSE(run_.messenger.finish_packet(forged));
  // A packet is begun with its types and text length, then finished with a text of exactly that
  // length. Here 5 bytes are promised and 3 given, so it is refused.
  run_.messenger.write_main_header(15, 0, 5);
  EXPECT_FALSE(run_.messenger.finish_packet("abc"));  // the header promised 5 bytes
  EXPECT_FALSE(fs::exists(dir_ / "P100.NET"));
  // Both refusals, the missing header and the wrong length, log the same line.
  const std::string line = "A packet whose text does not fit its header was not sent.\r\n";
  EXPECT_EQ(log(), line + line);
}

TEST(DecodePackets, NamesTheOffsetOfATruncatedPacket) {
  std::string good;
  net_header_rec h;
  h.main_type = 20;
  h.list_len = 3;
  h.length = 1;
  h.encode_to(&good);
  good += node_bytes({1, 2, 5}) + "!";
  ASSERT_EQ(good.size(), 31u);

  // Gives a header alone, so that each case can promise more than its tail holds. The errors name
  // byte 31, where the broken packet starts, not the place where the bytes run out.
  auto header = [](uint16_t list_len, uint32_t length) {
    net_header_rec x;
    x.list_len = list_len;
    x.length = length;
    std::string s;
    x.encode_to(&s);
    return s;
  };
  const struct {
    std::string tail;
    const char* error;
  } cases[] = {
      {std::string(10, '\0'), "truncated packet at byte 31: header needs 24 bytes, 10 remain"},
      {header(3, 0) + "ab",
       "truncated packet at byte 31: header says 3 node numbers, 2 bytes remain"},
      {header(0, 200) + std::string(12, 't'),
       "truncated packet at byte 31: header says 200 text bytes, 12 remain"},
      {header(0, 0xffffffffu),
       "truncated packet at byte 31: header says 4294967295 text bytes, 0 remain"},
  };
  // The last case guards the length check against wrapping: the text would start at byte 55, and
  // 55 + 4294967295 in 32 bits is 54, which would seem to fit.
  for (const auto& c : cases) {
    std::vector<Packet> got;
    std::string error;
    EXPECT_FALSE(decode_packets(good + c.tail, &got, &error));
    EXPECT_EQ(error, c.error);
    ASSERT_EQ(got.size(), 1u);  // the packets in front are still given
    EXPECT_EQ(got[0].text, "!");
  }
  std::vector<Packet> got;
  std::string error;
  // No bytes at all is a valid, empty packet file, not a truncated header.
  EXPECT_TRUE(decode_packets("", &got, &error));
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace qm
