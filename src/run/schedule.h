// The auto-update schedule: is this run an update run (/D day of month, /A age)?
#pragma once

#include <cstdint>

#include "include/configuration.h"
#include "include/options.h"
#include "include/run_io.h"

namespace qm {

// Whether this run publishes the list.
enum class Update : int16_t { kNotDue, kDue, kMadeToday };

struct Schedule {
  Update update = Update::kNotDue;
  bool updates() const { return update == Update::kDue; }
  int16_t today = 0;     // day of the month, when the schedule was looked at
  int16_t list_age = 0;  // days from SUBS.LST to QUILMARK.LOG, under /A
  bool made_up = false;  // an update still due from an earlier day, made now
};

// Decides whether this is an update run and logs the outcome. An update run sends
// error SSMs every day with the default mask and the usage notice: `options` changes so.
// Under /D an update that is still due (see below) is made whatever the day.
Schedule decide_schedule(const RunIo& io, const Config& config, Options* options);

// The record, in the network directory, that an update day came under /D and no update
// has completed since: a night that rolled back, was held back or was killed is made up
// by the next run. (Under /A the list's age does that.) Written at the start of such an
// update run, keeping the date of the first; removed when an update completes.
inline constexpr char kUpdateDue[] = "QUILMARK.DUE";
void record_update_due(const RunIo& io, const Config& config);
void clear_update_due(const RunIo& io, const Config& config);

// Whether an error SSM may go out today (/SSM with the schedule).
bool error_ssm_today(const Options& options, const Schedule& schedule);

}  // namespace qm
