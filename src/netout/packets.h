// WWIV network packets: assembly, delivery to the outbox, and decoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "include/records.h"

namespace qm {

// Starts a packet to every node of the node table, or to the nodes of `subset`: its
// header and node list are held until finish_packet. Returns the number of nodes in the
// list.
size_t write_main_header(uint16_t main, uint16_t minor, uint32_t length,
                         const std::vector<uint16_t>* subset = nullptr);

// Puts `text` behind the header started and gathers the whole packet for P100.NET of the
// selected network. False when the packet could not be assembled (nothing is gathered).
bool finish_packet(std::string_view text);

// Gathers one whole packet (`packet`, then `text`) for the P100.NET of the network
// directory `dir`; the run hands its packets over in one step at the end.
void deliver_packet(const std::string& dir, std::string_view packet, std::string_view text = {});

struct Packet {
  size_t offset = 0;  // where it starts in the file
  net_header_rec header;
  std::vector<uint16_t> nodes;
  std::string text;
};

// Where the bytes after a decoded packet begin.
size_t packet_end(const Packet& p);

// Splits a P100.NET image into packets; false with a message naming the byte offset
// when the file is truncated or inconsistent.
bool decode_packets(std::string_view bytes, std::vector<Packet>* packets, std::string* error);

}  // namespace qm
