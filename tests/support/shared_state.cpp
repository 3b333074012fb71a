// Storage and start values of the shared state values.
#include "support/shared_state.h"

#include "platform/file_system.h"

namespace qm {

Options g_options;
Config g_config;
Tables g_tables;

void reset_shared_state() {
  // A run decides afresh which of two case variants of a file it uses.
  platform::forget_case_variants();
  g_options = Options{};
  g_config = Config{};
  for (noderec& n : g_tables.nodes)
    n = noderec{};
  for (subs_inf_rec& r : g_tables.records)
    r = subs_inf_rec{};
  g_tables.node_count = 0;
  ++g_tables.records_generation;
  g_tables.categories = CategoryTable{};
  g_tables.counters = Counters{};
  g_tables.bbslist_nodes.clear();
}

}  // namespace qm
