// The checks written as the plain walk over every pair of records and every node, with
// the word list read again for each record: the reference the indexed code must match.
// Each works on the state of `run` and tells through its log and messenger.
#pragma once

namespace qm {
class TestRun;
}

namespace qm::analysis_test {

int oracle_invalid_nodes(TestRun& run, int i);
// `ssm_today`: whether fault SSMs go out.
void oracle_analyze_infr(TestRun& run, int i, bool ssm_today);
void oracle_count_subs_per_node(TestRun& run, int infr_db);

}  // namespace qm::analysis_test
