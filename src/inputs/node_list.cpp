// The node list: every node line of the BBSLIST files into the node table, which is also the
// destination list of packets to every node, and, when asked, the sysop's NODELIST.TXT.
#include "inputs/node_list.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "include/ascii.h"
#include "include/quilmark.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "platform/text_input.h"

namespace qm {

namespace {

// Below this much free memory the node table is not worth starting.
constexpr uint32_t kNodeMemory = 16000;

}  // namespace

long bbslist_node(std::string_view line) {
  if (line.empty() || line[0] != '@') return -1;
  // The "@" stands for a leading 0, so no sign or blank can follow it: only the
  // digits right after it count, kept to 16 bits as they accumulate.
  uint16_t node = 0;
  for (size_t i = 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    node = static_cast<uint16_t>(node * 10 + (line[i] - '0'));
  }
  return node;
}

InputStatus read_bbslist(const RunIo& io, const Config& config, const std::string& fn,
                         bool write_node_list, Tables* tables, std::string* error) {
  if (io.system.free_memory() < kNodeMemory) {
    io.log.line(Log::Memory::kShown, "Not enough memory for noderec.");
    *error = "not enough memory for the node table";
    return InputStatus::kNoRoom;
  }

  std::vector<uint16_t> nodes;
  auto take = [&](uint16_t node) {
    // Stop before anything of this file is stored: every later step relies on the
    // table and NODELIST.TXT holding the same nodes.
    if (nodes.size() >= static_cast<size_t>(kMaxNodes - tables->node_count)) {
      io.log.line("Too many nodes in BBSLIST.* files (limit 4000).");
      *error = "too many nodes in the BBSLIST files of " + config.net_dir + " (limit 4000)";
      return false;
    }
    nodes.push_back(node);
    return true;
  };
  // The search for the coordinator read the file already, moments ago, by the name its
  // directory search gave: the same directory, the name the same whatever its case.
  const BbslistNodes* kept = nullptr;
  for (const BbslistNodes& k : tables->bbslist_nodes) {
    if (equal_ignoring_case(k.path, fn)) kept = &k;
  }
  if (kept != nullptr) {
    for (uint16_t node : kept->nodes)
      if (!take(node)) return InputStatus::kNoRoom;
  } else {
    // A file the search for the coordinator did not keep, having read it whole already:
    // its dropped Ctrl-Z bytes were told then.
    platform::TextLineReader reader(kBbslistLine);
    platform::TextLineView line;
    if (std::string why; !io.fs.open_lines(fn, &reader, &why)) {
      *error = cannot_read(io.log, fn, why);
      return InputStatus::kUnreadable;
    }
    while (reader.next(&line)) {
      const long node = bbslist_node(line.text);
      if (node >= 0 && !take(static_cast<uint16_t>(node))) return InputStatus::kNoRoom;
    }
    if (reader.failed()) {
      *error = cannot_read(io.log, fn, reader.failure());
      return InputStatus::kUnreadable;
    }
  }

  if (write_node_list) {
    // "@%u" lines of DOS text, laid out in place: "@65535\r\n" is the longest.
    std::string text(nodes.size() * 8, '\0');
    char* p = text.data();
    for (uint16_t node : nodes) {
      *p++ = '@';
      p = std::to_chars(p, p + 5, node).ptr;
      *p++ = '\r';
      *p++ = '\n';
    }
    text.resize(static_cast<size_t>(p - text.data()));
    const std::string list_path = config.net_file("NODELIST.TXT");
    if (!io.fs.append_file(list_path, text)) io.log.line("Cannot write %s!", list_path.c_str());
  }

  for (uint16_t node : nodes) {
    tables->nodes[tables->node_count] = noderec{node, 0};
    ++tables->node_count;
  }
  return InputStatus::kRead;
}

}  // namespace qm
