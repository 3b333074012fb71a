// Fuzzes QUILMARK.CMD lines: code expansion and the splitting into arguments.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "include/globals.h"
#include "netout/command_file.h"

// Traps when a non-empty expansion splits into no arguments; an empty expansion may give none.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initialiser runs once per process, so later inputs reuse the network selected for
  // the first.
  static bool once = (qm::fuzz::select_network(), true);
  (void)once;
  std::string line(reinterpret_cast<const char*>(data), size);
  std::string expanded = qm::cmd_in(qm::g_config, line);
  auto args = qm::split_command(expanded);
  if (args.empty() && !expanded.empty()) __builtin_trap();
  return 0;
}
