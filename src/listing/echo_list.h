// subs.na: the list in the echo-list form that FTN tools read, a line a sub.
#pragma once

#include <string>

#include "listing/export_model.h"

namespace qm {

// The type starts a line, padded to this many columns; a blank and the description
// follow, so every description starts in the same column.
inline constexpr size_t kEchoTypeColumns = 8;

// Every sub the list shows, except in its deleted section, once and in list order:
// "GENCHAT  General chat" with CR LF (a sub without a description: its type alone). Bytes stay
// CP437, as in SUBS.LST; control characters, which would end or garble a line for the tools, become
// '?'.
std::string echo_list(const ExportedList& list);

}  // namespace qm
