// WWIV network packets: assembly in MAINHEAD.DAT, delivery to P100.NET, and decoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "include/records.h"

namespace qm {

// Starts a packet to every node (nlen 0, NODEHEAD.DAT) or to the nlen nodes of
// SUBNODEH.DAT: MAINHEAD.DAT holds the header and the node list afterwards. Returns the
// number of nodes in the list.
size_t write_main_header(uint16_t main, uint16_t minor, uint32_t length, uint16_t nlen);

// Appends `text` to MAINHEAD.DAT and the whole packet to P100.NET of the selected
// network. False when the packet could not be delivered (P100.NET is then unchanged).
bool finish_packet(std::string_view text);

// Appends one whole packet to the P100.NET of the network directory `dir`.
bool deliver_packet(const std::string& dir, std::string_view packet);

struct Packet {
  size_t offset = 0;  // where it starts in the file
  net_header_rec header;
  std::vector<uint16_t> nodes;
  std::string text;
};

// Splits a P100.NET image into packets; false with a message naming the byte offset
// when the file is truncated or inconsistent.
bool decode_packets(std::string_view bytes, std::vector<Packet>* packets, std::string* error);

}  // namespace qm
