// Hosting report (stub, being written).
#include "listing/hosting_report.h"

namespace qm {

void report(int) {}

}  // namespace qm
