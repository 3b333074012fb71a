// Category sections (stub, being written).
#include "listing/category_body.h"

namespace qm {

void body(int, const std::string&, int, int, int) {}

}  // namespace qm
