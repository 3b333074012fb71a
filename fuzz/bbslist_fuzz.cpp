// Fuzzes a BBSLIST file: the node loader and the coordinator mark.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "include/globals.h"
#include "inputs/config.h"
#include "inputs/node_list.h"
#include "platform/file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::select_network();
  std::string file(reinterpret_cast<const char*>(data), size);
  qm::fuzz::put_file("NET/BBSLIST.NET", file);
  qm::get_nodes(qm::net_file("BBSLIST.NET"), 1);
  int node_lines = 0;
  const std::string_view text = std::string_view(file).substr(qm::platform::bom_length(file));
  for (const auto& line : qm::platform::split_dos_text(text)) {
    bool is_node = false;
    qm::coordinator_mark(line.text, &is_node);
    node_lines += is_node ? 1 : 0;
  }
  // The table is the destination list of packets to every node: every node line, once.
  if (qm::g_tables.node_count != node_lines) __builtin_trap();
  return 0;
}
