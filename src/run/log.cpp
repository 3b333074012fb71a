// QUILMARK.LOG and the exit (stub, being written).
#include "run/log.h"

#include "platform/system.h"

namespace qm {

bool open_log(std::string*) { return true; }
void log_it(int, const char*, ...) {}
void log_text(int, std::string_view) {}
std::string date() { return ""; }
std::string times() { return ""; }
int get_day(int) { return 1; }
void del_files() {}
std::string exit_line(int64_t, int) { return ""; }
void exit_me(int val, int) { platform::exit_process(val); }

}  // namespace qm
