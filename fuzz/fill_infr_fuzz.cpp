// Fuzzes the loading of SUBS.INF, SUB_.INF, VSUBS.INF and VSUB_.INF as whole files.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "include/globals.h"
#include "inputs/subs_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::select_network();
  auto parts = qm::fuzz::split_parts(data, size, 5);
  qm::fuzz::put_file("NET/SUBS.INF", parts[0]);
  qm::fuzz::put_file("NET/SUB_.INF", parts[1], true);
  qm::fuzz::put_file("NET/VSUBS.INF", parts[2], true);
  qm::fuzz::put_file("NET/VSUB_.INF", parts[3], true);
  int mode = parts[4].empty() ? 0 : parts[4][0] & 3;
  int n = qm::fill_infr(mode);
  if (n < 0 || n > qm::kMaxRecords) __builtin_trap();
  for (int i = 0; i < n; ++i) {
    const qm::subs_inf_rec& r = qm::g_tables.records[i];
    if (r.desc[60] != '\0' || r.type[7] != '\0' || r.options[5] != '\0') __builtin_trap();
  }
  return 0;
}
