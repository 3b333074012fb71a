// The checks written as the plain walk over every pair of records and every node, with
// the word list read again for each record: the reference the indexed code must match.
#pragma once

namespace qm::analysis_test {

int oracle_invalid_nodes(int i);
// `ssm_today`: whether fault SSMs go out.
void oracle_analyze_infr(int i, bool ssm_today);
void oracle_count_subs_per_node(int infr_db);

}  // namespace qm::analysis_test
