// Short system messages: one line to one user at one node, with or without the network's
// name in front, and one packet to every node or to a subset of them.
#include "netout/messenger.h"

#include <algorithm>
#include <string>

#include "include/coding.h"
#include "include/quilmark.h"
#include "include/records.h"
#include "include/run_io.h"
#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"

namespace qm {

namespace {

constexpr size_t kMaxListEntries = 0xffff;  // list_len is 16 bits

}  // namespace

Messenger::Messenger(const RunIo& io, const Config& config, const Tables& tables, Outbox* outbox,
                     RunSummary* summary)
    : io_(io), config_(config), tables_(tables), outbox_(outbox), summary_(summary) {}

// Never ends the run on a failure: the run's end itself sends an SSM.
void Messenger::ssm(uint16_t un, uint16_t sy, std::string_view s, int net_numb, SsmKind kind) {
  if (un == 0 || un == 65535 || sy == 0) return;
  if (net_numb < 0 || static_cast<size_t>(net_numb) >= config_.networks.size()) return;
  if (s.size() > static_cast<size_t>(kMaxSsmText)) s = s.substr(0, kMaxSsmText);

  net_header_rec h;
  h.tosys = sy;
  h.touser = un;
  h.fromsys = config_.networks[net_numb].sysnum;
  h.fromuser = 1;
  h.main_type = 15;
  h.daten = static_cast<uint32_t>(io_.system.now());
  h.length = static_cast<uint32_t>(s.size());

  // Every fault can bring one: header and text go into the outbox without a string of
  // their own.
  char header[net_header_rec::kSize];
  h.encode(header);
  const bool own = net_numb == config_.net_index;
  const std::string dir = own ? config_.net_dir : platform::map_dir(config_.networks[net_numb].dir);
  outbox_->queue(dir, std::string_view(header, sizeof header), s);
  summary_->ssm_to(kind, sy, own ? "" : dir);
}

void Messenger::tell_host(uint16_t un, uint16_t sy, std::string_view s) {
  std::string text;
  text.reserve(config_.net_name.size() + 2 + s.size());
  text += config_.net_name;
  text += ": ";
  text += s;
  ssm(un, sy, text, config_.net_index, SsmKind::kFault);
}

void Messenger::send_ssm_all(std::string_view s3, const std::vector<uint16_t>* subset,
                             SsmKind kind) {
  const size_t nodes = write_main_header(15, 0, static_cast<uint32_t>(s3.size()), subset);
  if (finish_packet(s3)) summary_->ssm_to_list(kind, nodes);
}

size_t Messenger::write_main_header(uint16_t main, uint16_t minor, uint32_t length,
                                    const std::vector<uint16_t>* subset) {
  // list_len is what the list really holds: a receiver has nothing but list_len to find
  // where the text begins.
  const size_t entries = list_entries(subset);

  net_header_rec h;
  // A message to many nodes is meant for each node's sysop; a receiving BBS keeps a
  // message to user 0 as no one's.
  h.touser = main == 15 ? 1 : 0;
  h.fromsys = config_.own_node();
  h.fromuser = 1;
  h.main_type = main;
  h.minor_type = minor;
  h.list_len = static_cast<uint16_t>(entries);
  h.daten = main == 9 ? kSubListDaten : static_cast<uint32_t>(io_.system.now());
  h.length = length;

  // The header and the node list are laid out in place, the list straight after it.
  started_.assign(net_header_rec::kSize + 2 * entries, '\0');
  h.encode(started_.data());
  char* list = started_.data() + net_header_rec::kSize;
  for (size_t i = 0; i < entries; ++i)
    encode_fixed16(list + 2 * i, subset != nullptr ? (*subset)[i] : tables_.nodes[i].node);
  return entries;
}

size_t Messenger::list_entries(const std::vector<uint16_t>* subset) const {
  const size_t entries = subset != nullptr
                             ? subset->size()
                             : static_cast<size_t>(std::max<int>(tables_.node_count, 0));
  return std::min<size_t>(entries, kMaxListEntries);
}

bool Messenger::take_started(size_t text_size, std::string* header) {
  // Deliver only the header just started with exactly its text: a header that was never
  // started (the text alone could pass for a packet) or a length that disagrees would
  // garble every packet after it.
  *header = std::move(started_);
  started_.clear();
  if (header->empty() || net_header_rec::decode(header->data()).length != text_size) {
    io_.log.text("A packet whose text does not fit its header was not sent.");
    return false;
  }
  return true;
}

bool Messenger::finish_packet(std::string_view text) {
  std::string header;
  if (!take_started(text.size(), &header)) return false;
  outbox_->queue(config_.net_dir, header, text);
  return true;
}

bool Messenger::finish_list_packet(std::string text) {
  std::string header;
  if (!take_started(text.size(), &header)) return false;
  outbox_->queue_moved(config_.net_dir, header, std::move(text));
  return true;
}

}  // namespace qm
