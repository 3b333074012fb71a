// The auto-update schedule: is this run an update run (/D day of month, /A age)?
#pragma once

#include <cstdint>

#include "include/configuration.h"
#include "include/options.h"

namespace qm {

struct Schedule {
  int16_t match = 0;     // 1 update run, 0 not due, -1 already updated today
  int16_t today = 0;     // day of the month, when the schedule was looked at
  int16_t list_age = 0;  // days from SUBS.LST to QUILMARK.LOG, under /A
};

// Decides whether this is an update run and logs the outcome. An update run sends
// error SSMs every day with the default mask and the usage notice: `options` changes so.
Schedule decide_schedule(const Config& config, Options* options);

// Whether an error SSM may go out today (/SSM with the schedule).
bool error_ssm_today(const Options& options, const Schedule& schedule);

}  // namespace qm
