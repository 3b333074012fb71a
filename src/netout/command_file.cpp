// The command file runner (stub, being written).
#include "netout/command_file.h"

namespace qm {

void do_commands() {}
std::string cmd_in(std::string_view s) { return std::string(s); }
std::vector<std::string> split_command(std::string_view) { return {}; }
int do_it(std::string_view) { return -1; }

}  // namespace qm
