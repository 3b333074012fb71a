// Packet decoding: a P100.NET image split into its packets, each checked against what
// its header promises.
#include "netout/packets.h"

#include <cinttypes>
#include <cstdio>

#include "include/coding.h"

namespace qm {

namespace {

// "truncated packet at byte 31: " and what is missing.
std::string truncated(size_t offset, const char* fmt, uint64_t want, size_t have) {
  // `fmt` must take a 64-bit number first and a size_t second, matching `want` and `have`.
  char detail[96];
  std::snprintf(detail, sizeof detail, fmt, want, have);
  char buf[160];
  std::snprintf(buf, sizeof buf, "truncated packet at byte %zu: %s", offset, detail);
  return buf;
}

}  // namespace

size_t packet_end(const Packet& p) {
  // Each node number takes two bytes: with 3 nodes and a length of 10, the end lies 16 bytes after
  // the header.
  return p.offset + net_header_rec::kSize + size_t{p.header.list_len} * 2 + p.header.length;
}

bool decode_packets(std::string_view bytes, std::vector<Packet>* packets, std::string* error) {
  packets->clear();
  size_t pos = 0;
  // An empty image is valid and gives no packets. Each turn moves pos past at least a header, so
  // the loop ends.
  while (pos < bytes.size()) {
    const size_t remain = bytes.size() - pos;
    if (remain < net_header_rec::kSize) {
      *error = truncated(pos, "header needs %" PRIu64 " bytes, %zu remain", net_header_rec::kSize,
                         remain);
      // On failure the packets decoded so far stay in `packets`; repair_p100 relies on that to
      // find the last whole one.
      return false;
    }
    Packet p;
    p.offset = pos;
    p.header = net_header_rec::decode(bytes.data() + pos);
    size_t at = pos + net_header_rec::kSize;
    const uint64_t list_bytes = uint64_t{p.header.list_len} * 2;
    // `at` never exceeds the size here, so the subtraction cannot wrap; comparing against what
    // remains also avoids overflow from a huge promised length.
    if (bytes.size() - at < list_bytes) {
      *error = truncated(pos, "header says %" PRIu64 " node numbers, %zu bytes remain",
                         p.header.list_len, bytes.size() - at);
      return false;
    }
    p.nodes.reserve(p.header.list_len);
    for (uint16_t i = 0; i < p.header.list_len; ++i) {
      p.nodes.push_back(decode_fixed16(bytes.data() + at));
      at += 2;
    }
    if (bytes.size() - at < p.header.length) {
      *error = truncated(pos, "header says %" PRIu64 " text bytes, %zu remain", p.header.length,
                         bytes.size() - at);
      return false;
    }
    p.text.assign(bytes.substr(at, p.header.length));
    pos = at + p.header.length;
    // Added only once header, list and text are all present, so a cut packet never gets in.
    packets->push_back(std::move(p));
  }
  return true;
}

}  // namespace qm
