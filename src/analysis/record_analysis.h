// The record checks: duplicate types and descriptions, categories, missing descriptions,
// and the vulgarity check, with their marks, counters, log lines and SSMs.
#pragma once

namespace qm {

// Whether an error SSM may go out today (/SSM with the schedule values).
bool ssm_day_test();

void analyze_infr(int i);

}  // namespace qm
