// Fuzzes config.json and networks.json through the whole configuration load, and the
// network selection over what they hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "include/globals.h"
#include "inputs/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qm::fuzz::Input input;
  auto parts = qm::fuzz::split_parts(data, size, 3);
  qm::platform::MemoryFileSystem& disk = qm::fuzz::disk();
  disk.put("data/networks.json", parts[1]);
  const std::string net_name = parts[2].substr(0, 24).c_str();  // as a command line gives it

  // First config.json as given, then one that leads to the fuzzed networks.json.
  disk.put("config.json", parts[0]);
  qm::get_config(disk, net_name, &qm::g_config);

  disk.put("config.json",
           R"({"config": {"gfilesdir": "gfiles", "datadir": "data", "sysopname": "S"}})");
  qm::get_config(disk, net_name, &qm::g_config);
  return 0;
}
