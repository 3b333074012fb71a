// Fuzzes QUILMARK.CMD lines: code expansion and the splitting into arguments.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "netout/command_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::Input input;
  std::string line(reinterpret_cast<const char*>(data), size);
  std::string expanded = qm::expand_command(input.run().io, input.run().config, line);
  auto args = qm::split_command(expanded);
  if (args.empty() && !expanded.empty()) __builtin_trap();
  return 0;
}
