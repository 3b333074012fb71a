// The node list: every node line of the BBSLIST files into `nr`, which is also the
// destination list of packets to every node, and, when asked, the sysop's NODELIST.TXT.
#include "inputs/node_list.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "include/ascii.h"
#include "include/globals.h"
#include "include/quilmark.h"
#include "include/run_summary.h"
#include "inputs/config.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/system.h"
#include "run/exit.h"

namespace qm {

namespace {

// Below this much free memory the node table is not worth starting.
constexpr uint32_t kNodeMemory = 16000;

}  // namespace

long bbslist_node(const std::string& line) {
  if (line.empty() || line[0] != '@') return -1;
  // The "@" stands for a leading 0, so no sign or blank can follow it: only the
  // digits right after it count, kept to 16 bits as they accumulate.
  uint16_t node = 0;
  for (size_t i = 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    node = static_cast<uint16_t>(node * 10 + (line[i] - '0'));
  }
  return node;
}

void get_nodes(platform::FileSystem& fs, const std::string& fn, int nodelist) {
  if (platform::free_memory() < kNodeMemory) {
    log_it(1, "Not enough memory for noderec.");
    run_summary().set_cause("not enough memory for the node table");
    exit_me(kExitMemory, 1);
  }

  std::vector<uint16_t> nodes;
  auto take = [&](uint16_t node) {
    // Stop before anything of this file is stored: every later step relies on the
    // table and NODELIST.TXT holding the same nodes.
    if (nodes.size() >= static_cast<size_t>(kMaxNodes - g_tables.node_count)) {
      log_it(0, "Too many nodes in BBSLIST.* files (limit 4000).");
      run_summary().set_cause("too many nodes in the BBSLIST files of " + g_config.net_dir +
                              " (limit 4000)");
      exit_me(kExitMemory, 1);
    }
    nodes.push_back(node);
  };
  // The search for the coordinator read the file already, moments ago, by the name its
  // directory search gave: the same directory, the name the same whatever its case.
  const Config::BbslistNodes* kept = nullptr;
  for (const Config::BbslistNodes& k : g_config.bbslist_nodes) {
    if (equal_ignoring_case(k.path, fn)) kept = &k;
  }
  if (kept != nullptr) {
    for (uint16_t node : kept->nodes)
      take(node);
  } else {
    platform::TextLineReader reader(kBbslistLine);
    platform::TextLine line;
    if (fs.open_lines(fn, &reader)) {
      while (reader.next(&line)) {
        const long node = bbslist_node(line.text);
        if (node >= 0) take(static_cast<uint16_t>(node));
      }
    }
  }

  if (nodelist != 0) {
    // "@%u\n", each number written without a string of its own.
    std::string text;
    text.reserve(nodes.size() * 8);
    for (uint16_t node : nodes) {
      char digits[8];
      char* end = std::to_chars(digits, digits + sizeof digits, node).ptr;
      text += '@';
      text.append(digits, static_cast<size_t>(end - digits));
      text += '\n';
    }
    const std::string list_path = net_file("NODELIST.TXT");
    if (!fs.append_text(list_path, text)) log_it(0, "Cannot write %s!", list_path.c_str());
  }

  for (uint16_t node : nodes) {
    g_tables.nodes[g_tables.node_count].node = node;
    g_tables.nodes[g_tables.node_count].checked = 0;
    ++g_tables.node_count;
  }
}

}  // namespace qm
