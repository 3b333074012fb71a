// SSMs (stub, being written).
#include "netout/ssm.h"

namespace qm {

void ssm(uint16_t, uint16_t, std::string_view, int) {}
void ssm1(uint16_t, uint16_t, std::string_view) {}
void send_ssm_all(std::string_view, uint16_t) {}

}  // namespace qm
