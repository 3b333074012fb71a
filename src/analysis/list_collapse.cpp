// The collapse check of an update: counts of the previous copy, the new list and the
// records of unknown hosts, compared.
#include "analysis/list_collapse.h"

#include <cstdint>

#include "include/quilmark.h"

namespace qm {

namespace {

constexpr int kFewest = 10;  // below this many, every change is an ordinary one

std::string of(int part, int whole, const char* what) {
  return std::to_string(part) + " of " + std::to_string(whole) + " " + what;
}

}  // namespace

std::string list_collapse(const RecordsLoaded& loaded, const Options& options,
                          const Tables& tables) {
  if (!loaded.has_previous) return "";
  int current = 0, unknown_hosts = 0, listed = 0;
  const uint32_t omitted = static_cast<uint32_t>(options.reject_mask);
  for (int k = 0; k < loaded.count && k < kMaxRecords; ++k) {
    const subs_inf_rec& r = tables.records[k];
    if (r.state == RecordState::kDeleted) continue;
    ++current;
    if ((r.reject & kFaultInvalidNode) != 0) ++unknown_hosts;
    if ((r.reject & omitted) == 0) ++listed;
  }
  const int previous = loaded.previous;
  if (previous >= kFewest && loaded.previous_gone * 2 > previous) {
    return of(loaded.previous_gone, previous, "subs of the last list would be deleted");
  }
  if (previous >= kFewest && listed * 2 < previous) {
    return "the new list would list " + std::to_string(listed) + " subs, the last one held " +
           std::to_string(previous);
  }
  if (current >= kFewest && unknown_hosts * 2 > current) {
    return of(unknown_hosts, current, "subs name a host that is not in the node list");
  }
  return "";
}

}  // namespace qm
