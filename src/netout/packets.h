// WWIV network packets as P100.NET holds them: decoding, for the checks of the run's own
// output and for quilmark-pkt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "include/records.h"

namespace qm {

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
