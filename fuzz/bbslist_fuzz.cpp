// Fuzzes a BBSLIST file: the coordinator scan, the node loader and the BBS names, against
// the file's lines taken whole, and the names as the export escapes them. The network is
// the one every input's run selects, in NET/.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "inputs/config.h"
#include "inputs/node_list.h"
#include "inputs/node_names.h"
#include "listing/export_html.h"
#include "listing/export_json.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::Input input;
  qm::platform::MemoryFileSystem& disk = input.disk();
  qm::TestRun& run = input.run();
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  disk.put("NET/BBSLIST.NET", file);
  std::string why;
  if (!qm::find_coordinator(run.io, &run.config, &run.tables, &why)) {
    // Refused, with its cause, only as no text.
    if (why.find("is not a text file") == std::string::npos) __builtin_trap();
    return 0;
  }
  const bool loaded = qm::read_bbslist(run.io, run.config, run.config.net_file("BBSLIST.NET"), 1,
                                       &run.tables, &why) == qm::InputStatus::kRead;

  // The lines as a whole-file split sees them, after a byte-order mark, each cut where the
  // readers cut a BBSLIST line.
  int node_lines = 0;
  unsigned coordinator = 0;
  qm::NodeNames first_names;
  for (const qm::platform::TextLine& line :
       qm::platform::split_dos_text(file.substr(qm::platform::bom_length(file)))) {
    bool is_node = false;
    const unsigned mark =
        qm::coordinator_mark(std::string_view(line.text).substr(0, qm::kBbslistLine), &is_node);
    if (coordinator == 0) coordinator = mark;
    node_lines += is_node ? 1 : 0;
    const std::string_view kept = std::string_view(line.text).substr(0, qm::kBbslistLine);
    const std::string_view name = qm::bbslist_name(kept);
    if (!name.empty()) first_names.try_emplace(static_cast<uint16_t>(qm::bbslist_node(kept)), name);
  }
  // Each node keeps the first name its lines give; escaped, no name can end a JSON string
  // early, hold a raw control character, or open markup.
  const qm::NodeNames names = qm::read_node_names(run.io, run.config);
  if (names != first_names) __builtin_trap();
  for (const auto& [node, name] : names) {
    const std::string json = qm::json_string(name);
    for (size_t i = 0; i < json.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(json[i]);
      if (c < 0x20 || c == 0x7f ||
          (c == '"' && i != 0 && i + 1 != json.size() && json[i - 1] != '\\')) {
        __builtin_trap();
      }
    }
    std::string html;
    qm::append_html_text(&html, name);
    if (html.find_first_of("<>\"'") != std::string::npos) __builtin_trap();
  }
  // More nodes than the table holds are refused whole; anything else is loaded.
  if (!loaded) {
    if (node_lines <= qm::kMaxNodes || run.tables.node_count != 0) __builtin_trap();
    return 0;
  }
  // The table is the destination list of packets to every node: every node line, once.
  if (run.tables.node_count != node_lines) __builtin_trap();
  if (run.config.coordinator != coordinator) __builtin_trap();
  return 0;
}
