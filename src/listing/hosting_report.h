// The hosting report: who hosts subs and who does not, NO_HOST.NMM and the kudo SSMs.
#pragma once

#include "include/configuration.h"
#include "include/options.h"
#include "include/run_io.h"
#include "include/tables.h"
#include "listing/list_files.h"
#include "netout/messenger.h"

namespace qm {

// Appends the report to SUBS_.LST (as /H asks) and counts the listed subs into the
// tables' counters; with `kudos` (/S) the hosts get their SSMs through `messenger`. False when the
// list could not be written (logged).
bool report(const RunIo& io, const Options& options, const Config& config, Tables* tables,
            bool kudos, Messenger* messenger, ListFiles* lists);

}  // namespace qm
