// Fuzzes a BBSLIST file: the node loader, and the coordinator scan of the configuration
// load, against the file's lines taken whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "inputs/config.h"
#include "inputs/node_list.h"
#include "platform/file_system.h"
#include "support/shared_state.h"

namespace {

// A CONFIG.DAT whose data directory is DATA\, and a NETWORKS.DAT with FUZZNET in NET\.
const std::string& config_dat() {
  static const std::string bytes = [] {
    std::string raw(qm::configrec::kSize, '\0');
    raw.replace(qm::configrec::kDatadirOffset, 5, "DATA\\");
    return raw;
  }();
  return bytes;
}
const std::string& networks_dat() {
  static const std::string bytes = [] {
    std::string rec(qm::net_networks_rec::kSize, '\0');
    rec.replace(1, 7, "FUZZNET");
    rec.replace(17, 4, "NET\\");
    rec[86] = 1;
    return rec;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qm::fuzz::Input input;
  qm::platform::MemoryFileSystem& disk = qm::fuzz::disk();
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  disk.put("CONFIG.DAT", config_dat());
  disk.put("DATA/NETWORKS.DAT", networks_dat());
  disk.put("NET/BBSLIST.NET", file);
  std::string why;
  if (!qm::get_config(disk, "FUZZNET", &qm::g_config, &why)) __builtin_trap();
  qm::find_coordinator(disk, &qm::g_config, &qm::g_tables);
  const bool loaded = qm::get_nodes(disk, qm::g_config, qm::g_config.net_file("BBSLIST.NET"), 1,
                                    &qm::g_tables, &why);

  // The lines as a whole-file read sees them: after a byte-order mark, up to a Ctrl-Z,
  // each without its CR LF and cut where the readers cut a BBSLIST line.
  std::string_view text = file.substr(qm::platform::bom_length(file));
  text = text.substr(0, text.find('\x1a'));
  int node_lines = 0;
  unsigned coordinator = 0;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    bool is_node = false;
    const unsigned mark = qm::coordinator_mark(line.substr(0, qm::kBbslistLine), &is_node);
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
