// The auto-update schedule: is this run an update run (/D day of month, /A age)?
#pragma once

#include "run/switches.h"

namespace qm {

// Sets rv->match, `today` and `slst_day`; on a match also `ssm_day`, `error_ssm`
// and rv->nc_ssm. Logs the outcome.
void decide_schedule(RunValues* rv);

}  // namespace qm
