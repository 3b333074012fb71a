// Fuzzes config.json and networks.json through the whole configuration load, and the
// network selection over what they hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "inputs/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::Input input;
  auto parts = qm::fuzz::split_parts(data, size, 3);
  qm::platform::MemoryFileSystem& disk = input.disk();
  disk.put("data/networks.json", parts[1]);
  const std::string net_name =
      std::string(parts[2].substr(0, 24)).c_str();  // as a command line gives it

  // An empty first part stands for a good config.json, so that networks.json is reached
  // whatever the other parts hold; one load an input.
  disk.put("config.json",
           parts[0].empty()
               ? R"({"config": {"gfilesdir": "gfiles", "datadir": "data", "sysopname": "S"}})"
               : parts[0]);
  std::string why;
  qm::get_config(input.run().io, net_name, &input.run().config, &why);
  return 0;
}
