// The sub information records: SUBS.INF and VSUBS.INF into `infr`, marked added and
// deleted against SUB_.INF and VSUB_.INF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk.h"

namespace qm {

// The fields other than the option letters are views into the line that was split.
struct InfrFields {
  std::string opt;        // option letters, in the order R T N A G
  std::string_view desc;  // at most 60 characters
  std::string_view type;
  std::string_view scat;   // the category part
  std::string_view snode;  // the host token
};

// Splits one line (without its line end) into its fields, which point into `s`. Only the
// first 98 characters of a line count.
InfrFields parse_infr_data(std::string_view s);

// Two lines are the same sub when their first 13 characters agree; a line shorter than
// that matches only an identical line.
bool same_sub(std::string_view a, std::string_view b);

// Loads the records; the result is their number. `mode` is the /G setting.
int fill_infr(platform::FileSystem& fs, int mode);

}  // namespace qm
