// Fuzzes config.json and networks.json through the whole configuration load, and the
// network selection over what they hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "include/globals.h"
#include "inputs/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::select_network();
  auto parts = qm::fuzz::split_parts(data, size, 3);
  std::filesystem::create_directories(qm::fuzz::scratch() + "data");
  qm::fuzz::put_file("data/networks.json", parts[1]);

  // First config.json as given, then one that leads to the fuzzed networks.json.
  qm::fuzz::put_file("config.json", parts[0]);
  qm::reset_globals();
  qm::get_config(parts[2].substr(0, 24).c_str(), &qm::g_config);

  qm::fuzz::put_file("config.json",
                     R"({"config": {"gfilesdir": "gfiles", "datadir": "data", "sysopname": "S"}})");
  qm::reset_globals();
  qm::get_config(parts[2].substr(0, 24).c_str(), &qm::g_config);
  return 0;
}
