// Fuzzes CONFIG.DAT and NETWORKS.DAT of any length, and the network selection.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "inputs/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::Input input;
  qm::TestRun& run = input.run();
  auto parts = qm::fuzz::split_parts(data, size, 3);
  // CONFIG.DAT's datadir points at DATA\ so NETWORKS.DAT is found; the fuzzer may
  // overwrite it with whatever the first part holds.
  std::string config(5660, '\0');
  std::string datadir = "DATA\\";
  config.replace(204, datadir.size(), datadir);
  config.replace(0, std::min(parts[0].size(), config.size()), parts[0].substr(0, config.size()));
  input.disk().put("CONFIG.DAT", config);
  input.disk().put("DATA/NETWORKS.DAT", parts[1]);
  std::string why;
  if (qm::get_config(run.io, std::string(parts[2].substr(0, 24)).c_str(), &run.config, &why))
    qm::find_coordinator(run.io, &run.config, &run.tables, &why);
  return 0;
}
