// Packets (stub, being written).
#include "netout/packets.h"

namespace qm {

void write_main_header(uint16_t, uint16_t, uint32_t, uint16_t) {}
bool finish_packet(std::string_view) { return false; }
bool deliver_packet(const std::string&, std::string_view) { return false; }
bool decode_packets(std::string_view, std::vector<Packet>*, std::string*) { return false; }

}  // namespace qm
