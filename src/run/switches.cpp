// The switch parser (stub, being written).
#include "run/switches.h"

namespace qm {

int16_t read_number(const char*) { return 0; }
void parse_switches(const std::vector<std::string>&, RunValues*, std::string*) {}

}  // namespace qm
