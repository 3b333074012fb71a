// Fuzzes the SUBS.INF line splitter and the same-sub test.
#include <cstddef>
#include <cstdint>
#include <string>

#include "inputs/subs_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  qm::SubLineFields f = qm::parse_sub_line(line);
  if (f.desc.size() > 60) __builtin_trap();
  qm::same_sub(line, f.type);
  return 0;
}
