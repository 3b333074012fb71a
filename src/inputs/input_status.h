// How the reading of one of the network's inputs ended, for the run to turn into an
// errorlevel: read, too large for the tables or the memory, or there but not readable as
// text.
#pragma once

namespace qm {

enum class InputStatus { kRead, kNoRoom, kUnreadable };

}  // namespace qm
