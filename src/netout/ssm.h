// Short system messages to one user at one node, or to many nodes.
#pragma once

#include <cstdint>
#include <string_view>

namespace qm {

void ssm(uint16_t un, uint16_t sy, std::string_view s, int net_numb);
void ssm1(uint16_t un, uint16_t sy, std::string_view s);
void send_ssm_all(std::string_view s3, uint16_t nlen);

}  // namespace qm
