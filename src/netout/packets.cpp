// Packet assembly: the header and node list in MAINHEAD.DAT, the text behind them, and
// delivery of each finished packet, whole, to the run's outbox.
#include "netout/packets.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "include/coding.h"
#include "include/globals.h"
#include "inputs/config.h"
#include "netout/outbox.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "run/log.h"

namespace qm {

namespace {

constexpr size_t kMaxListEntries = 0xffff;  // list_len is 16 bits

// Header and node list of the packet being assembled, as written to MAINHEAD.DAT.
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

size_t write_main_header(uint16_t main, uint16_t minor, uint32_t length, uint16_t nlen) {
  // The list comes from the file, and list_len is what the file really holds: a
  // receiver has nothing but list_len to find where the text begins.
  std::string list;
  if (!platform::read_file(net_file(nlen == 0 ? "NODEHEAD.DAT" : "SUBNODEH.DAT"), &list)) {
    list.clear();
  }
  size_t entries = list.size() / 2;
  if (entries > kMaxListEntries) entries = kMaxListEntries;
  list.resize(entries * 2);

  net_header_rec h;
  // A message to many nodes is meant for each node's sysop; a receiving BBS keeps a
  // message to user 0 as no one's.
  h.touser = main == 15 ? 1 : 0;
  h.fromsys = own_node();
  h.fromuser = 1;
  h.main_type = main;
  h.minor_type = minor;
  h.list_len = static_cast<uint16_t>(entries);
  h.daten = main == 9 ? kSubListDaten : static_cast<uint32_t>(platform::now());
  h.length = length;

  std::string packet;
  h.encode_to(&packet);
  packet += list;
  const std::string work = net_file("MAINHEAD.DAT");
  platform::remove_file(work);
  g_started = platform::write_file(work, packet) ? packet : std::string();
  return entries;
}

bool finish_packet(std::string_view text) {
  const std::string work = net_file("MAINHEAD.DAT");
  std::string packet;
  if (!platform::append_file(work, text) || !platform::read_file(work, &packet)) {
    log_it(0, "Cannot write %s!", work.c_str());
    return false;
  }
  // Deliver only the header just started with exactly its text: a header that was never
  // written (the text alone could pass for a packet) or a length that disagrees would
  // garble every packet after it.
  const std::string started = std::move(g_started);
  g_started.clear();
  if (started.empty() || packet.size() != started.size() + text.size() ||
      packet.compare(0, started.size(), started) != 0 ||
      net_header_rec::decode(started.data()).length != text.size()) {
    log_it(0, "Cannot write %s!", work.c_str());
    return false;
  }
  deliver_packet(net_dir, packet);
  return true;
}

void deliver_packet(const std::string& dir, std::string_view packet) {
  queue_packet(dir, packet);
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
