// BBS names from the node lines of the BBSLIST files.
#include "inputs/node_names.h"

#include <algorithm>
#include <string>
#include <vector>

#include "include/ascii.h"
#include "inputs/node_list.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"

namespace qm {

namespace {

// The order the node list loads its files in: BBSLIST.NET (-1), then the numbered ones;
// other names (BBSLIST.BAK) are no part of it.
bool list_order(std::string_view name, long* order) {
  const std::string_view ext = name.substr(name.find('.') + 1);
  if (equal_ignoring_case(ext, "NET")) {
    *order = -1;
    return true;
  }
  if (ext.empty() || ext.size() > 5) return false;
  long n = 0;
  for (char c : ext) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *order = n;
  return true;
}

}  // namespace

std::string_view bbslist_name(std::string_view line) {
  if (bbslist_node(line) < 0) return {};
  const size_t open = line.find('"');
  const size_t close = line.rfind('"');
  if (open == std::string_view::npos || close == open) return {};
  return line.substr(open + 1, close - open - 1);
}

NodeNames read_node_names(const RunIo& io, const Config& config) {
  std::vector<std::pair<long, std::string>> files;
  for (const platform::DirEntry& e : io.fs.find_files(config.net_dir, "BBSLIST.*")) {
    long order = 0;
    if (list_order(e.name, &order)) files.emplace_back(order, config.net_dir + e.name);
  }
  std::sort(files.begin(), files.end());

  NodeNames names;
  platform::TextLineReader reader(kBbslistLine);
  platform::TextLineView line;
  for (const auto& [order, path] : files) {
    if (!io.fs.open_lines(path, &reader)) continue;
    while (reader.next(&line)) {
      const std::string_view name = bbslist_name(line.text);
      if (name.empty()) continue;
      names.try_emplace(static_cast<uint16_t>(bbslist_node(line.text)), name);
    }
  }
  return names;
}

}  // namespace qm
