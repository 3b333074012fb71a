// The bytes of a packet the tests put in a P100.NET themselves: one of an earlier night
// that the network software has not taken yet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "include/records.h"

namespace qm::testing {

// An SSM from user 1 at node 1 to user 1 at node `to`.
inline std::string ssm_packet_bytes(uint16_t to, std::string_view text) {
  net_header_rec h;
  h.tosys = to;
  h.touser = 1;
  h.fromsys = 1;
  h.fromuser = 1;
  h.main_type = 15;
  h.length = static_cast<uint32_t>(text.size());
  std::string bytes;
  h.encode_to(&bytes);
  return bytes.append(text);
}

}  // namespace qm::testing
