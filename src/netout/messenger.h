// Short system messages to one user at one node, and packets to many nodes: the run's
// one way of making packets, which it gathers in the outbox.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "include/configuration.h"
#include "include/run_io.h"
#include "include/run_summary.h"
#include "include/tables.h"
#include "netout/outbox.h"

namespace qm {

class Messenger {
 public:
  // Packets go from this BBS in `config`'s network, to the nodes of `tables`, into
  // `outbox`; what is made is counted in `summary`.
  Messenger(const RunIo& io, const Config& config, const Tables& tables, Outbox* outbox,
            RunSummary* summary);

  // One line to user `user` at node `node` of network number `network`. `kind` is what
  // the run summary counts a delivered message as.
  void ssm(uint16_t user, uint16_t node, std::string_view text, int network,
           SsmKind kind = SsmKind::kWarning);
  // With the network's name in front: a record's fault, to its host.
  void tell_host(uint16_t user, uint16_t node, std::string_view text);
  // To every node, or to the nodes of `subset`.
  void send_ssm_all(std::string_view text, const std::vector<uint16_t>* subset = nullptr,
                    SsmKind kind = SsmKind::kAnnouncement);

  // Starts a packet to every node of the node table, or to the nodes of `subset`: its
  // header and node list are held until finish_packet. Returns the number of nodes in the
  // list.
  size_t write_main_header(uint16_t main, uint16_t minor, uint32_t length,
                           const std::vector<uint16_t>* subset = nullptr);
  // Puts `text` behind the header started and gathers the whole packet for P100.NET of the
  // selected network. False when the packet could not be assembled (nothing is gathered).
  bool finish_packet(std::string_view text);
  // The same for a list's text, which is moved into the outbox rather than copied.
  bool finish_list_packet(std::string text);

  const Config& config() const { return config_; }
  Outbox& outbox() { return *outbox_; }
  RunSummary& summary() { return *summary_; }

 private:
  // The nodes a packet's list holds: those of `subset`, or of the node table, up to what
  // list_len can count.
  size_t list_entries(const std::vector<uint16_t>* subset) const;
  // Takes the started header into `header`; false (logged) when none was started or its
  // length is not `text_size`.
  bool take_started(size_t text_size, std::string* header);

  RunIo io_;
  const Config& config_;
  const Tables& tables_;
  Outbox* outbox_;
  RunSummary* summary_;
  std::string started_;  // header and node list of the packet being assembled
};

}  // namespace qm
