// The record checks: duplicate types and descriptions, categories, missing descriptions,
// and the vulgarity check, with their marks, counters, log lines and SSMs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "include/records.h"

namespace qm {

// A record's type and description as text (each ends at its NUL or its field's end).
std::string_view type_of(const subs_inf_rec& r);
std::string_view desc_of(const subs_inf_rec& r);

// Whether an error SSM may go out today (/SSM with the schedule values).
bool ssm_day_test();

// The note sent after a fault SSM when the fault leaves the sub out of the list; its
// blanks line it up under the text that follows the network-name prefix of ssm1.
std::string omission_note();

// Reports one fault of kind `bit`: the log line when /R holds the bit; when /E holds it
// and today is an SSM day, the message to #1 at each of `hosts` in turn and, when /O
// holds it too, the omission note to each of them in the same order.
void report_fault(uint32_t bit, std::string_view message, std::initializer_list<uint16_t> hosts);

// Checks the first `i` records of infr.
void analyze_infr(int i);

}  // namespace qm
