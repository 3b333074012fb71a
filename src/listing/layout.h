// Text layout helpers of the list and the log: centring, fill lines and title bars.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// `s` with leading blanks that centre it on 78 columns (colour codes take no room).
std::string center(std::string_view s);

// Appends `c` max - 1 times to `s`, then a line feed when `cr` is not 0.
void append_rule(int max, std::string_view c, int cr, std::string* s);

// Replaces `s` with a 76-column title bar around `titlec`, filled with `c`.
void title(std::string_view c, std::string_view titlec, int cr, std::string* s);

}  // namespace qm
