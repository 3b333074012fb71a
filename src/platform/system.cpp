// Linux implementation of clock, memory, environment and processes (stub, being written).
#include "platform/system.h"

#include <cstdlib>

namespace qm::platform {

int64_t now() { return 0; }
void set_fixed_clock(int64_t) {}
void clear_fixed_clock() {}
DateTime local_time(int64_t) { return {}; }
uint32_t free_memory() { return 0; }
const char* get_env(const char* name) { return std::getenv(name); }
std::vector<std::string> environment() { return {}; }
int run_program(const std::vector<std::string>&) { return -1; }
void exit_process(int status) { std::exit(status); }

}  // namespace qm::platform
