// The record checks (stub, being written).
#include "analysis/record_analysis.h"

namespace qm {

bool ssm_day_test() { return false; }
void analyze_infr(int) {}

}  // namespace qm
