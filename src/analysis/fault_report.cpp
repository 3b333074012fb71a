// The fault reporter: the one place that turns what the checks found into what the
// sysop reads in the log and the hosts read in their messages.
#include "analysis/fault_report.h"

#include <cstring>
#include <string>

#include "analysis/record_analysis.h"
#include "include/ascii.h"
#include "netout/messenger.h"
#include "platform/log.h"

namespace qm {

namespace {

// The masks are signed, so they are converted before the AND; mask 5 holds bit 4 but not bit 2.
bool holds(int32_t mask, uint32_t bit) {
  return (static_cast<uint32_t>(mask) & bit) != 0;
}

// Builds the text when it is told, from the records the fault indexes. Only the two duplicate
// kinds may read `partner`: the other kinds leave it at -1, which is no index into the table.
std::string text_of(const Fault& f, const Config& config, const Tables& tables) {
  const subs_inf_rec& r = tables.records[f.record];
  const std::string type(type_of(r));
  switch (f.kind) {
    case FaultKind::kInvalidNode:
      return "@" + std::to_string(r.node) + " is not a valid " + config.net_name + " node!";
    case FaultKind::kDuplicateType:
      return "Duplicate SubType " + type + " found with @" + std::to_string(r.node) + " & @" +
             std::to_string(tables.records[f.partner].node) + ".";
    case FaultKind::kDuplicateDesc: {
      const std::string_view other = type_of(tables.records[f.partner]);
      // Types are compared ignoring case, as the checks group them, so a pair that differs only in
      // case gets the text that names the type once.
      if (equal_ignoring_case(type, other)) {
        return "Sub type " + type + " has a duplicate description.";
      }
      return "Sub type " + type + " has the same description as type " + std::string(other) + ".";
    }
    case FaultKind::kUnreportedPairs:
      return "Further duplicates of type " + type + " are not reported.";
    case FaultKind::kMissingCategory:
      return "Auto-Info(#) missing for SubType " + type + "!!";
    case FaultKind::kInvalidCategory:
      return "Auto-Info(#) invalid for SubType " + type + "!!";
    case FaultKind::kMissingDesc:
      return "Description missing (Opt O) for SubType " + type + "!!";
    case FaultKind::kVulgar:
      return "Vulgarity was detected in type " + type + " hosted by @" + std::to_string(r.node) +
             ".";
  }
  return {};
}

// The hosts a fault's message goes to, in order; none for the faults only logged.
int hosts_of(const Fault& f, const Tables& tables, uint16_t hosts[2]) {
  switch (f.kind) {
    case FaultKind::kInvalidNode:
    case FaultKind::kUnreportedPairs:
      return 0;
    // The two hosts differ, since the type check passes over pairs at one host; neither is told
    // twice for one fault.
    case FaultKind::kDuplicateType:
      hosts[0] = tables.records[f.partner].node;
      hosts[1] = tables.records[f.record].node;
      return 2;
    // A duplicate description is told only to the host of the record the walk was on, not to the
    // partner's.
    default:
      hosts[0] = tables.records[f.record].node;
      return 1;
  }
}

}  // namespace

// Two blanks more than the name's length: "FUZZNET" gives 9 blanks before the text.
std::string omission_note(std::string_view net_name) {
  return std::string(net_name.size() + 2, ' ') + "This sub was omitted from the current SUBS.LST";
}

void report_faults(Log& log, const Faults& faults, const Options& options, const Config& config,
                   const Tables& tables, Messenger* messenger, bool ssm_today) {
  if (faults.empty()) return;
  const std::string note = omission_note(config.net_name);
  for (const Fault& f : faults) {
    uint16_t hosts[2];
    const int host_count = hosts_of(f, tables, hosts);
    const bool logged = holds(options.log_mask, f.bit);
    // Without hosts nothing is sent, and `hosts` is then unset and must not be read.
    const bool sent = host_count > 0 && holds(options.ssm_mask, f.bit) && ssm_today;
    // Faults that nobody is told of are dropped before any text is built.
    if (!logged && !sent) continue;
    const bool omitted = holds(options.reject_mask, f.bit);
    const std::string message = text_of(f, config, tables);
    // A record with three listed words found has `times` 3: three log lines, and three messages if
    // sent.
    for (int n = 0; n < f.times; ++n) {
      if (logged) log.text(message);
      if (!sent) continue;
      for (int h = 0; h < host_count; ++h)
        messenger->tell_host(1, hosts[h], message);
      // The note says only "This sub", so it goes out only behind a message that names the sub.
      // The second loop starts after every host has the message, which gives the order message,
      // message, note, note for two hosts.
      if (!omitted) continue;
      for (int h = 0; h < host_count; ++h)
        messenger->ssm(1, hosts[h], note, config.net_index, SsmKind::kFault);
    }
  }
}

}  // namespace qm
