// File rotation (stub, being written).
#include "listing/rotation.h"

namespace qm {

bool copyfile(const std::string&, const std::string&) { return false; }
void rename_files() {}
void update_subs_list_date() {}

}  // namespace qm
