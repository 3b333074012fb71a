// File rotation: work lists become published lists, published lists become backups.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/configuration.h"
#include "include/run_io.h"
#include "include/run_summary.h"
#include "include/tables.h"

namespace qm {

// Writes `staged`, a work name nobody reads, as a byte copy of the first `length` bytes of
// `in`; true when the copy is complete. A copy that fails, or of a file that holds fewer
// bytes, is removed: no part of one stays.
bool stage_copy(const RunIo& io, const std::string& in, const std::string& staged, uint64_t length);

// What an update's rotation moves, fixed before anything moves, so that a run stopped
// halfway can be completed by the next one from a record of it.
struct RotationPlan {
  bool subs_inf = false;     // SUBS.INF's copy is staged, to become SUB_.INF
  bool vsubs_inf = false;    // VSUBS.INF's copy is staged, to become VSUB_.INF
  std::vector<int> backups;  // SUBS.n to become SUB_.n (0 is SUBS.LST)
  std::vector<int> publish;  // SUBS_.n to become SUBS.n
};

// Logs the backup, finds what moves and stages the copies of SUBS.INF and VSUBS.INF
// under names of their own, each of the bytes `read` says the records came from (a file
// not read is not copied); nothing visible changes. False when a copy failed (logged, and
// the cause told to `summary`; nothing stays staged).
bool plan_rotation(const RunIo& io, const Config& config, const SubsInfBytes& read,
                   RunSummary* summary, RotationPlan* plan);
// Moves the files as planned, telling `summary` what was published: SUBS.INF keeps only
// the bytes beyond those SUB_.INF now holds. A step already done is skipped, so it may be
// repeated. False when SUBS.INF could not be cut (logged, a failed write): the plan must
// then be finished by the next run.
bool finish_rotation(const RunIo& io, const Config& config, RunSummary* summary,
                     const RotationPlan& plan);
// Removes the staged copies (an update rolled back).
void drop_rotation(const RunIo& io, const Config& config, const RotationPlan& plan);

// The lists published once `plan` is done, in sending order: the name each will have
// and the file that holds its bytes now.
struct PlannedList {
  int number;  // 0 for SUBS.LST, n for SUBS.n
  std::string name;
  std::string source;
};
std::vector<PlannedList> lists_after(const RunIo& io, const Config& config,
                                     const RotationPlan& plan);

// Gives the work list SUBS_.LST today's date (a night that only writes the node list).
void update_subs_list_date(const RunIo& io, const Config& config);

}  // namespace qm
