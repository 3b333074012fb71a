// Fuzzes the loading of SUBS.INF, SUB_.INF, VSUBS.INF and VSUB_.INF as whole files.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "inputs/subs_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::Input input;
  qm::TestRun& run = input.run();
  auto parts = qm::fuzz::split_parts(data, size, 5);
  qm::platform::MemoryFileSystem& disk = input.disk();
  disk.put("NET/SUBS.INF", parts[0]);
  // An empty part stands for a missing file.
  const char* const optional[] = {"NET/SUB_.INF", "NET/VSUBS.INF", "NET/VSUB_.INF"};
  for (int i = 0; i < 3; ++i) {
    if (!parts[i + 1].empty()) disk.put(optional[i], parts[i + 1]);
  }
  const auto changes = static_cast<qm::ChangeSections>(parts[4].empty() ? 0 : parts[4][0] & 3);
  std::string why;
  qm::RecordsLoaded loaded;
  const qm::InputStatus status =
      qm::load_records(run.io, run.config, changes, &run.tables, &loaded, &why);
  // A refusal comes with its cause: too many records, or a file that is no text.
  if (status != qm::InputStatus::kRead && why.empty()) __builtin_trap();
  const int n = status == qm::InputStatus::kRead ? loaded.count : 0;
  if (n > qm::kMaxRecords || loaded.previous_gone > loaded.previous) __builtin_trap();
  for (int i = 0; i < n; ++i) {
    const qm::subs_inf_rec& r = run.tables.records[i];
    if (r.desc[60] != '\0' || r.type[7] != '\0' || r.options[5] != '\0') __builtin_trap();
  }
  return 0;
}
