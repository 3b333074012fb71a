// The sub information records: SUBS.INF and VSUBS.INF into the record table, marked added and
// deleted against SUB_.INF and VSUB_.INF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "include/configuration.h"
#include "include/options.h"
#include "include/run_io.h"
#include "include/tables.h"
#include "inputs/input_status.h"

namespace qm {

// The fields other than the option letters are views into the line that was split.
struct SubLineFields {
  std::string opt;        // option letters, in the order R T N A G
  std::string_view desc;  // at most 60 characters
  std::string_view type;
  std::string_view scat;   // the category part
  std::string_view snode;  // the host token
};

// Splits one line (without its line end) into its fields, which point into `s`. Only the
// first 98 characters of a line count.
SubLineFields parse_sub_line(std::string_view s);

// Two lines are the same sub when their first 13 characters agree; a line shorter than
// that matches only an identical line.
bool same_sub(std::string_view a, std::string_view b);

// What a load found besides the records, for the checks an update makes before it
// publishes.
struct RecordsLoaded {
  int count = 0;              // records in the table, those of deleted subs included
  int current = 0;            // of them, the lines of SUBS.INF and VSUBS.INF
  bool has_previous = false;  // SUB_.INF or VSUB_.INF is there
  int previous = 0;           // lines of SUB_.INF and VSUB_.INF
  int previous_gone = 0;      // of those, subs the current files no longer hold
};

// Loads the records of the network's SUBS.INF and VSUBS.INF into `tables`. `mode` is the
// /G setting, and tables->subs_inf_bytes gets the bytes the records came from. kNoRoom when they do
// not fit, kUnreadable when a file that is there cannot be read as text (both logged; `error` says
// why, for the run's end).
InputStatus load_records(const RunIo& io, const Config& config, ChangeSections changes,
                         Tables* tables, RecordsLoaded* loaded, std::string* error);

}  // namespace qm
