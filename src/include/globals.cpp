// Storage and start values of the shared state values.
#include "include/globals.h"

#include "platform/file_system.h"

namespace qm {

Options g_options;
Config g_config;
Tables g_tables;

void reset_globals() {
  // A run decides afresh which of two case variants of a file it uses.
  platform::forget_case_variants();
  g_options = Options{};
  g_config = Config{};
  // Static storage starts out as the tables are reset to. Clearing them at the first reset
  // would fault in all of their 440 KB for a run that may use a few pages of it.
  static bool tables_written = false;
  if (tables_written) {
    for (noderec& n : g_tables.nodes)
      n = noderec{};
    for (subs_inf_rec& r : g_tables.records)
      r = subs_inf_rec{};
  }
  tables_written = true;
  g_tables.node_count = 0;
  ++g_tables.records_generation;
  g_tables.categories = CategoryTable{};
  g_tables.counters = Counters{};
}

}  // namespace qm
