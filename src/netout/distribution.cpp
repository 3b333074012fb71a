// Update distribution (stub, being written).
#include "netout/distribution.h"

namespace qm {

void update(int, int, int, int, int) {}
void send_updates(int, int) {}
void send_update_file(const std::string&, uint32_t) {}
void send_ping() {}

}  // namespace qm
