// Short system messages: one line to one user at one node, with or without the network's
// name in front, and one message to every node or to a subset of them.
#include "netout/ssm.h"

#include <string>

#include "include/globals.h"
#include "include/quilmark.h"
#include "include/records.h"
#include "netout/packets.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace qm {

// Never ends the run on a failure: exit_me itself sends an SSM.
void ssm(uint16_t un, uint16_t sy, std::string_view s, int net_numb, SsmKind kind) {
  if (un == 0 || un == 65535 || sy == 0) return;
  if (net_numb < 0 || static_cast<size_t>(net_numb) >= g_config.networks.size()) return;
  if (s.size() > static_cast<size_t>(kMaxSsmText)) s = s.substr(0, kMaxSsmText);

  net_header_rec h;
  h.tosys = sy;
  h.touser = un;
  h.fromsys = g_config.networks[net_numb].sysnum;
  h.fromuser = 1;
  h.main_type = 15;
  h.daten = static_cast<uint32_t>(platform::now());
  h.length = static_cast<uint32_t>(s.size());

  std::string packet;
  h.encode_to(&packet);
  packet += s;
  deliver_packet(net_numb == g_config.net_index
                     ? g_config.net_dir
                     : platform::map_dir(g_config.networks[net_numb].dir),
                 packet);
  run_summary().ssm_to(kind, sy);
}

void ssm1(uint16_t un, uint16_t sy, std::string_view s) {
  std::string text = g_config.net_name;
  text += ": ";
  text += s;
  ssm(un, sy, text, g_config.net_index, SsmKind::kFault);
}

void send_ssm_all(std::string_view s3, const std::vector<uint16_t>* subset, SsmKind kind) {
  const size_t nodes = write_main_header(15, 0, static_cast<uint32_t>(s3.size()), subset);
  if (finish_packet(s3)) run_summary().ssm_to_list(kind, nodes);
}

}  // namespace qm
