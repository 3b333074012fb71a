// Fuzzes a BBSLIST file: the node loader and the coordinator mark.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "include/globals.h"
#include "inputs/config.h"
#include "inputs/node_list.h"
#include "platform/file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::select_network();
  std::string file(reinterpret_cast<const char*>(data), size);
  qm::fuzz::put_file("NET/BBSLIST.NET", file);
  qm::fuzz::put_file("NET/NODEHEAD.DAT", "", true);
  qm::get_nodes(qm::net_file("BBSLIST.NET"), 1);
  for (const auto& line : qm::platform::split_dos_text(file)) {
    bool is_node = false;
    qm::coordinator_mark(line.text, &is_node);
  }
  uint64_t head = 0;
  qm::platform::file_size(qm::net_file("NODEHEAD.DAT"), &head);
  if (head != 2u * static_cast<uint64_t>(qm::nr_num)) __builtin_trap();
  return 0;
}
