// The check an update makes before it publishes: a list that would lose most of the
// network's subs at once is far likelier a broken input (a cut SUBS.INF, a node list that
// lost its nodes) than the network's real change, so it is held back.
#pragma once

#include <string>

#include "include/options.h"
#include "include/tables.h"
#include "inputs/subs_info.h"

namespace qm {

// What the new list would drop, in the words the run logs and prints; empty when it is an
// ordinary change, or the first list (no previous copy). Held back: more than half of a
// previous copy of at least 10 subs deleted, or listed fewer than half as many as it
// held; more than half of at least 10 records naming a host that is not in the node list.
std::string list_collapse(const RecordsLoaded& loaded, const Options& options,
                          const Tables& tables);

}  // namespace qm
