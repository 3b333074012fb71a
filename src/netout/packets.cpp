// Packet assembly: the header and node list, the text behind them, and delivery of each
// finished packet, whole, to the run's outbox.
#include "netout/packets.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "include/coding.h"
#include "include/globals.h"
#include "inputs/config.h"
#include "netout/outbox.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "platform/log.h"

namespace qm {

namespace {

constexpr size_t kMaxListEntries = 0xffff;  // list_len is 16 bits

// Header and node list of the packet being assembled.
std::string g_started;

// "truncated packet at byte 31: " and what is missing.
std::string truncated(size_t offset, const char* fmt, uint64_t want, size_t have) {
  char detail[96];
  std::snprintf(detail, sizeof detail, fmt, want, have);
  char buf[160];
  std::snprintf(buf, sizeof buf, "truncated packet at byte %zu: %s", offset, detail);
  return buf;
}

}  // namespace

size_t write_main_header(uint16_t main, uint16_t minor, uint32_t length,
                         const std::vector<uint16_t>* subset) {
  // list_len is what the list really holds: a receiver has nothing but list_len to find
  // where the text begins.
  size_t entries = subset != nullptr ? subset->size()
                                     : static_cast<size_t>(std::max<int>(g_tables.node_count, 0));
  if (entries > kMaxListEntries) entries = kMaxListEntries;
  std::string list(entries * 2, '\0');
  for (size_t i = 0; i < entries; ++i)
    encode_fixed16(&list[2 * i], subset != nullptr ? (*subset)[i] : g_tables.nodes[i].node);

  net_header_rec h;
  // A message to many nodes is meant for each node's sysop; a receiving BBS keeps a
  // message to user 0 as no one's.
  h.touser = main == 15 ? 1 : 0;
  h.fromsys = g_config.own_node();
  h.fromuser = 1;
  h.main_type = main;
  h.minor_type = minor;
  h.list_len = static_cast<uint16_t>(entries);
  h.daten = main == 9 ? kSubListDaten : static_cast<uint32_t>(platform::now());
  h.length = length;

  g_started.clear();
  g_started.reserve(net_header_rec::kSize + list.size());
  h.encode_to(&g_started);
  g_started += list;
  return entries;
}

bool finish_packet(std::string_view text) {
  // Deliver only the header just started with exactly its text: a header that was never
  // started (the text alone could pass for a packet) or a length that disagrees would
  // garble every packet after it.
  std::string header = std::move(g_started);
  g_started.clear();
  if (header.empty() || net_header_rec::decode(header.data()).length != text.size()) {
    log_text(0, "A packet whose text does not fit its header was not sent.");
    return false;
  }
  // The text, often a whole list, goes straight after its header into the outbox.
  deliver_packet(g_config.net_dir, header, text);
  return true;
}

void deliver_packet(const std::string& dir, std::string_view packet, std::string_view text) {
  queue_packet(dir, packet, text);
}

size_t packet_end(const Packet& p) {
  return p.offset + net_header_rec::kSize + size_t{p.header.list_len} * 2 + p.header.length;
}

bool decode_packets(std::string_view bytes, std::vector<Packet>* packets, std::string* error) {
  packets->clear();
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t remain = bytes.size() - pos;
    if (remain < net_header_rec::kSize) {
      *error = truncated(pos, "header needs %" PRIu64 " bytes, %zu remain", net_header_rec::kSize,
                         remain);
      return false;
    }
    Packet p;
    p.offset = pos;
    p.header = net_header_rec::decode(bytes.data() + pos);
    size_t at = pos + net_header_rec::kSize;
    const uint64_t list_bytes = uint64_t{p.header.list_len} * 2;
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
    packets->push_back(std::move(p));
  }
  return true;
}

}  // namespace qm
