// The auto-update schedule (stub, being written).
#include "run/schedule.h"

namespace qm {

void decide_schedule(RunValues*) {}

}  // namespace qm
