// The collapse check of an update: at the limits of each of its three rules.
#include "analysis/list_collapse.h"

#include <gtest/gtest.h>

#include "include/quilmark.h"
#include "include/tables.h"

namespace qm {
namespace {

struct Case {
  const char* name;
  int previous, gone;  // lines of the previous copy, and of them the subs gone
  int current, unknown_hosts, omitted;
  const char* held;  // what the check says; "" for an ordinary change
};

TEST(ListCollapse, HoldsBackOnlyWhatDropsMoreThanHalfOfAtLeastTen) {
  const Case cases[] = {
      {"an ordinary change", 20, 3, 20, 1, 0, ""},
      {"half deleted", 10, 5, 10, 0, 0, ""},
      {"more than half deleted", 10, 6, 10, 0, 0, "6 of 10 subs of the last list would be deleted"},
      {"nine subs may all go", 9, 9, 1, 0, 0, ""},
      {"half as many listed", 20, 0, 10, 0, 0, ""},
      {"fewer than half listed", 20, 0, 12, 0, 3,
       "the new list would list 9 subs, the last one held 20"},
      {"half of the hosts unknown", 10, 0, 10, 5, 0, ""},
      {"most hosts unknown", 10, 0, 10, 6, 0,
       "6 of 10 subs name a host that is not in the node list"},
      {"most of nine hosts unknown", 10, 0, 9, 9, 0, ""},
      {"a first list loses nothing", 0, 0, 12, 12, 12, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tables tables;  // each case starts from empty tables
    Options options;
    options.reject_mask = static_cast<int32_t>(kFaultNoDesc);
    RecordsLoaded loaded;
    loaded.has_previous = c.previous > 0;
    loaded.previous = c.previous;
    loaded.previous_gone = c.gone;
    loaded.current = c.current;
    // The current records, then those of the deleted subs, which count for none of it.
    for (int k = 0; k < c.current + c.gone; ++k) {
      subs_inf_rec& r = tables.records[k];
      r = subs_inf_rec{};
      r.state = k < c.current ? RecordState::kUnchanged : RecordState::kDeleted;
      if (k < c.unknown_hosts) r.reject |= kFaultInvalidNode;
      if (k >= c.current - c.omitted && k < c.current) r.reject |= kFaultNoDesc;
    }
    loaded.count = c.current + c.gone;
    EXPECT_EQ(list_collapse(loaded, options, tables), c.held);
  }
}

}  // namespace
}  // namespace qm
