// The fault reporter: the one place that turns what the checks found into what the
// sysop reads in the log and the hosts read in their messages.
#include "analysis/fault_report.h"

#include <cstring>
#include <string>

#include "analysis/record_analysis.h"
#include "include/ascii.h"
#include "include/globals.h"
#include "netout/ssm.h"
#include "run/log.h"

namespace qm {

namespace {

bool holds(int32_t mask, uint32_t bit) {
  return (static_cast<uint32_t>(mask) & bit) != 0;
}

std::string text_of(const Fault& f) {
  const subs_inf_rec& r = infr[f.record];
  const std::string type(type_of(r));
  switch (f.kind) {
    case FaultKind::kInvalidNode:
      return "@" + std::to_string(r.node) + " is not a valid " + net_name + " node!";
    case FaultKind::kDuplicateType:
      return "Duplicate SubType " + type + " found with @" + std::to_string(r.node) + " & @" +
             std::to_string(infr[f.partner].node) + ".";
    case FaultKind::kDuplicateDesc: {
      const std::string_view other = type_of(infr[f.partner]);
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
int hosts_of(const Fault& f, uint16_t hosts[2]) {
  switch (f.kind) {
    case FaultKind::kInvalidNode:
    case FaultKind::kUnreportedPairs:
      return 0;
    case FaultKind::kDuplicateType:
      hosts[0] = infr[f.partner].node;
      hosts[1] = infr[f.record].node;
      return 2;
    default:
      hosts[0] = infr[f.record].node;
      return 1;
  }
}

}  // namespace

bool ssm_day_test() {
  return ssm_day == 0 || (ssm_day == today && day != 0) || (ssm_day == slst_day && automode >= 0);
}

std::string omission_note() {
  return std::string(std::strlen(net_name) + 2, ' ') +
         "This sub was omitted from the current SUBS.LST";
}

void report_faults(const Faults& faults) {
  if (faults.empty()) return;
  const bool ssm_today = ssm_day_test();
  const std::string note = omission_note();
  for (const Fault& f : faults) {
    uint16_t hosts[2];
    const int host_count = hosts_of(f, hosts);
    const bool logged = holds(error_to_log, f.bit);
    const bool sent = host_count > 0 && holds(error_ssm, f.bit) && ssm_today;
    if (!logged && !sent) continue;
    const bool omitted = holds(reject, f.bit);
    const std::string message = text_of(f);
    for (int n = 0; n < f.times; ++n) {
      if (logged) log_text(0, message);
      if (!sent) continue;
      for (int h = 0; h < host_count; ++h)
        ssm1(1, hosts[h], message);
      if (!omitted) continue;
      for (int h = 0; h < host_count; ++h)
        ssm(1, hosts[h], note, net_num, SsmKind::kFault);
    }
  }
}

}  // namespace qm
