// The sub information records (stub, being written).
#include "inputs/subs_info.h"

namespace qm {

InfrFields parse_infr_data(std::string_view) { return {}; }
bool same_sub(std::string_view a, std::string_view b) { return a == b; }
int fill_infr(int) { return 0; }

}  // namespace qm
