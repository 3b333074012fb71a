// The fault reporter: what the record checks found, told as log lines, SSMs to the hosts
// and omission notes, in the order it was found.
#pragma once

#include <string>
#include <string_view>

#include "analysis/faults.h"
#include "include/configuration.h"
#include "include/options.h"
#include "include/tables.h"
#include "netout/messenger.h"

namespace qm {

class Log;

// The note sent after a fault SSM when the fault leaves the sub out of the list; its
// blanks line it up under the text that follows the network-name prefix of tell_host.
std::string omission_note(std::string_view net_name);

// Tells each fault about the records it names: the log line when /R holds its
// bit; when /E holds it and `ssm_today` (an SSM day), the message to #1 at each of its hosts
// in turn (for a duplicate type the later record's host first) and, when /O holds it
// too, the omission note to each of them in the same order. Unknown hosts and unreported
// pairs are only logged.
void report_faults(Log& log, const Faults& faults, const Options& options, const Config& config,
                   const Tables& tables, Messenger* messenger, bool ssm_today);

}  // namespace qm
