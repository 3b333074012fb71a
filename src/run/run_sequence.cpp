// The run sequence (stub, being written).
#include "run/run_sequence.h"

#include "run/log.h"

namespace qm {

const char* compile_date() { return __DATE__ ", " __TIME__; }

void run_quilmark(int, char**, char**) { exit_me(0, 0); }

}  // namespace qm
