// Short system messages to one user at one node, or to many nodes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "include/run_summary.h"

namespace qm {

// `kind` is what the run summary counts a delivered message as.
void ssm(uint16_t un, uint16_t sy, std::string_view s, int net_numb,
         SsmKind kind = SsmKind::kWarning);
// With the network's name in front: a record's fault, to its host.
void ssm1(uint16_t un, uint16_t sy, std::string_view s);
// To every node, or to the nodes of `subset`.
void send_ssm_all(std::string_view s3, const std::vector<uint16_t>* subset = nullptr,
                  SsmKind kind = SsmKind::kAnnouncement);

}  // namespace qm
