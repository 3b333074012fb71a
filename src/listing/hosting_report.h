// The hosting report: who hosts subs and who does not, NO_HOST.NMM and the kudo SSMs.
#pragma once

namespace qm {

void report(int ssm_out);

}  // namespace qm
