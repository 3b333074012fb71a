// Fuzzes a BBSLIST file: the coordinator scan and the node loader, against the file's
// lines taken whole. The network is the one the shared set-up selects, in NET/.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "inputs/config.h"
#include "inputs/node_list.h"
#include "platform/file_system.h"
#include "support/shared_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qm::fuzz::Input input;
  qm::platform::MemoryFileSystem& disk = qm::fuzz::disk();
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  disk.put("NET/BBSLIST.NET", file);
  std::string why;
  if (!qm::find_coordinator(disk, &qm::g_config, &qm::g_tables, &why)) {
    // Refused, with its cause, only as no text.
    if (why.find("is not a text file") == std::string::npos) __builtin_trap();
    return 0;
  }
  const bool loaded = qm::get_nodes(disk, qm::g_config, qm::g_config.net_file("BBSLIST.NET"), 1,
                                    &qm::g_tables, &why) == qm::InputStatus::kRead;

  // The lines as a whole-file split sees them, after a byte-order mark, each cut where the
  // readers cut a BBSLIST line.
  int node_lines = 0;
  unsigned coordinator = 0;
  for (const qm::platform::TextLine& line :
       qm::platform::split_dos_text(file.substr(qm::platform::bom_length(file)))) {
    bool is_node = false;
    const unsigned mark =
        qm::coordinator_mark(std::string_view(line.text).substr(0, qm::kBbslistLine), &is_node);
    if (coordinator == 0) coordinator = mark;
    node_lines += is_node ? 1 : 0;
  }
  // More nodes than the table holds are refused whole; anything else is loaded.
  if (!loaded) {
    if (node_lines <= qm::kMaxNodes || qm::g_tables.node_count != 0) __builtin_trap();
    return 0;
  }
  // The table is the destination list of packets to every node: every node line, once.
  if (qm::g_tables.node_count != node_lines) __builtin_trap();
  if (qm::g_config.coordinator != coordinator) __builtin_trap();
  return 0;
}
