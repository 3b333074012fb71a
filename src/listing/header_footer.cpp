// Header and footer (stub, being written).
#include "listing/header_footer.h"

namespace qm {

void header() {}
void footer() {}

}  // namespace qm
