// The category table (stub, being written).
#include "inputs/categories.h"

namespace qm {

int valid_cat(int) { return 0; }

}  // namespace qm
