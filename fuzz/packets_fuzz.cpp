// Fuzzes the packet decoder that the inspector and the tests rely on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "netout/packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<qm::Packet> packets;
  std::string error;
  qm::decode_packets(std::string_view(reinterpret_cast<const char*>(data), size), &packets, &error);
  return 0;
}
